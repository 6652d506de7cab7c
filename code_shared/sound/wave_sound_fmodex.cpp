/*
 * Plays an open wave file through FMOD Ex by way of user callbacks. CreateSound gets a sample
 * format from MixerFormat, stores the reader in info.userdata and rewinds it; FMOD then pulls
 * bytes through ReadPcm and jumps through SeekPcm. Both callbacks work on the reader's single read
 * position, so two sounds must not share one reader.
 */
#include "code_shared/sound/wave_sound_fmodex.h"

#include <cstring>

#include "code_shared/sound/wave_file.h"

namespace SndWaveFMODEx {

namespace {

constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
// The sub-format GUID after its first two bytes (the tag it stands for).
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A short read still reports its byte count: with 1000 bytes left and 4096 asked, the mixer gets
// 1000 together with the end-of-file result.
FMOD_RESULT ReadPcm(void* userData, void* data, uint32_t dataLength, uint32_t* read) {
  auto* wave = static_cast<CSndWaveFile*>(userData);
  uint32_t count = 0;
  const bool ok = wave->Read(data, dataLength, count);
  if (read != nullptr) *read = count;
  if (!ok) return FMOD_ERR_FILE_BAD;
  return count < dataLength ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT SeekPcm(void* userData, uint32_t position) {
  auto* wave = static_cast<CSndWaveFile*>(userData);
  // Frame 1000 of 16-bit stereo is byte 4000. The product is taken in 64 bits and then capped,
  // because a wrapped 32-bit value would land at a wrong place inside the data.
  const uint64_t offset = static_cast<uint64_t>(position) * wave->GetBlockAlign();
  return wave->SeekData(offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset)) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

}  // namespace

// format is already written when the channel, rate and block checks run, so it counts only if the
// answer is true.
bool MixerFormat(const CSndWaveFile& wave, FMOD_SOUND_FORMAT& format, std::string& reason) {
  uint16_t tag = wave.GetFormatTag();
  const uint16_t bits = wave.GetBitsPerSample();
  const std::vector<uint8_t>& block = wave.GetFormat();
  if (tag == kTagExtensible) {
    // cbSize 22: valid bits, channel mask, then the sub-format GUID.
    if (block.size() < CSndWaveFile::kFormatHeaderSize + 22) {
      reason = "extensible format without its sub-format";
      return false;
    }
    // Skips 2 bytes of valid bits and 4 of channel mask, which puts the GUID at byte 24 of the
    // block.
    const uint8_t* guid = block.data() + CSndWaveFile::kFormatHeaderSize + 6;
    if (std::memcmp(guid + 2, kGuidTail, sizeof(kGuidTail)) != 0) {
      reason = "extensible format of an unknown sub-format";
      return false;
    }
    tag = static_cast<uint16_t>(guid[0] | (guid[1] << 8));
  }
  format = FMOD_SOUND_FORMAT_NONE;
  if (tag == CSndWaveFile::kTagPcm) {
    if (bits == 8) format = FMOD_SOUND_FORMAT_PCM8;
    if (bits == 16) format = FMOD_SOUND_FORMAT_PCM16;
    if (bits == 24) format = FMOD_SOUND_FORMAT_PCM24;
    if (bits == 32) format = FMOD_SOUND_FORMAT_PCM32;
  } else if (tag == kTagFloat && bits == 32) {
    format = FMOD_SOUND_FORMAT_PCMFLOAT;
  }
  if (format == FMOD_SOUND_FORMAT_NONE) {
    reason = "format " + std::to_string(tag) + " with " + std::to_string(bits) + " bits per sample is not supported";
    return false;
  }
  const uint16_t channels = wave.GetChannels();
  if (channels < 1 || channels > 2) {
    reason = std::to_string(channels) + " channels are not supported (1 or 2)";
    return false;
  }
  const uint32_t rate = wave.GetSamplesPerSecond();
  if (rate < 1000 || rate > 192000) {
    reason = "sample rate " + std::to_string(rate) + " is out of range";
    return false;
  }
  // bits is 8, 16, 24 or 32 by now, so the division is exact: 16-bit stereo needs 4.
  if (wave.GetBlockAlign() != channels * (bits / 8)) {
    reason = "block size does not match the channels and bits";
    return false;
  }
  return true;
}

FMOD::Sound* CreateSound(FMOD::System* system, CSndWaveFile& wave, FMOD_MODE mode, bool stream, std::string& reason) {
  FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
  if (!MixerFormat(wave, format, reason)) return nullptr;
  FMOD_CREATESOUNDEXINFO info;
  info.cbsize = sizeof(info);
  info.length = wave.GetDataSize();
  info.numchannels = wave.GetChannels();
  info.defaultfrequency = static_cast<int32_t>(wave.GetSamplesPerSecond());
  info.format = format;
  info.pcmreadcallback = ReadPcm;
  info.pcmsetposcallback = SeekPcm;
  info.userdata = &wave;
  // Has to precede creation, which already reads samples through ReadPcm.
  wave.Rewind();
  FMOD::Sound* sound = nullptr;
  // With FMOD_OPENUSER the samples come from the callbacks and the format from info. The memory
  // flags would make FMOD take the name argument, null here, for a data pointer.
  const FMOD_MODE user = (mode & ~(FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) | FMOD_OPENUSER;
  const FMOD_RESULT result =
      stream ? system->createStream(nullptr, user, &info, &sound) : system->createSound(nullptr, user, &info, &sound);
  if (result != FMOD_OK || sound == nullptr) {
    reason = "the mixer refused its samples";
    return nullptr;
  }
  return sound;
}

}  // namespace SndWaveFMODEx
