#include <mpg123.h>

#include <cstring>
#include <mutex>

#include "platform/fmodex/fmod.h"

namespace fmod_decoder {

uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool DecodeWav(const uint8_t* data, size_t size, FmodDecoded& out) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  uint16_t tag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  size_t offset = 12;
  while (offset + 8 <= size) {
    const uint8_t* chunk = data + offset;
    const uint32_t chunkSize = ReadU32(chunk + 4);
    const size_t body = offset + 8;
    if (chunkSize > size - body) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return false;
      tag = ReadU16(data + body);
      channels = ReadU16(data + body + 2);
      rate = ReadU32(data + body + 4);
      bits = ReadU16(data + body + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || channels < 1 || channels > 2 || rate < 1000 || rate > 192000) return false;
      const uint8_t* samples = data + body;
      uint32_t width = bits / 8;
      if (tag == 1 && bits == 8) {
        out.format = FMOD_SOUND_FORMAT_PCM8;
      } else if (tag == 1 && bits == 16) {
        out.format = FMOD_SOUND_FORMAT_PCM16;
      } else if (tag == 1 && bits == 24) {
        out.format = FMOD_SOUND_FORMAT_PCM24;
      } else if (tag == 1 && bits == 32) {
        out.format = FMOD_SOUND_FORMAT_PCM32;
      } else if (tag == 3 && bits == 32) {
        out.format = FMOD_SOUND_FORMAT_PCMFLOAT;
      } else {
        return false;
      }
      const size_t count = chunkSize / width / channels * channels;
      out.samples.resize(count);
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = samples + i * width;
        float value = 0.0f;
        switch (out.format) {
          case FMOD_SOUND_FORMAT_PCM8: value = (static_cast<int32_t>(s[0]) - 128) / 128.0f; break;
          case FMOD_SOUND_FORMAT_PCM16: value = static_cast<int16_t>(ReadU16(s)) / 32768.0f; break;
          case FMOD_SOUND_FORMAT_PCM24:
            value = static_cast<float>(static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24)) /
                                       2147483648.0);
            break;
          case FMOD_SOUND_FORMAT_PCM32: value = static_cast<float>(static_cast<int32_t>(ReadU32(s)) / 2147483648.0); break;
          default: {
            const uint32_t bitsValue = ReadU32(s);
            std::memcpy(&value, &bitsValue, 4);
            if (!(value == value)) value = 0.0f;
          }
        }
        out.samples[i] = value;
      }
      out.type = FMOD_SOUND_TYPE_WAV;
      out.channels = channels;
      out.frequency = static_cast<int32_t>(rate);
      return true;
    }
    offset = body + chunkSize + (chunkSize & 1);
  }
  return false;
}

bool DecodeMp3(const uint8_t* data, size_t size, FmodDecoded& out) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  int error = 0;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return false;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(handle);
  bool ok = false;
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
    mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
  if (mpg123_open_feed(handle) == MPG123_OK) {
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<float> block(4608);
    size_t done = 0;
    int result = mpg123_decode(handle, data, size, block.data(), block.size() * sizeof(float), &done);
    for (;;) {
      if (result == MPG123_NEW_FORMAT) {
        mpg123_getformat(handle, &rate, &channels, &encoding);
        // A stream that changes its format midway cannot be one sound.
        if (out.channels != 0 && (out.channels != channels || out.frequency != rate)) break;
        out.channels = channels;
        out.frequency = static_cast<int32_t>(rate);
      }
      out.samples.insert(out.samples.end(), block.begin(), block.begin() + static_cast<long>(done / sizeof(float)));
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
      result = mpg123_decode(handle, nullptr, 0, block.data(), block.size() * sizeof(float), &done);
    }
    if (result == MPG123_ERR || out.channels < 1 || out.channels > 2) {
      ok = false;
    } else {
      ok = !out.samples.empty();
    }
    if (ok) out.samples.resize(out.samples.size() / out.channels * out.channels);
  }
  mpg123_delete(handle);
  if (!ok) return false;
  out.type = FMOD_SOUND_TYPE_MPEG;
  out.format = FMOD_SOUND_FORMAT_PCM16;
  return true;
}

}  // namespace fmod_decoder

bool FmodDecode(const uint8_t* data, size_t size, FmodDecoded& decoded) {
  decoded = FmodDecoded();
  if (data == nullptr || size == 0) return false;
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return fmod_decoder::DecodeWav(data, size, decoded);
  if (fmod_decoder::DecodeMp3(data, size, decoded)) return true;
  decoded = FmodDecoded();
  return false;
}
