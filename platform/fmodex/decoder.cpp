/*
 * Turns MPEG data, files and PCM from callbacks into one kind of source that delivers interleaved
 * float frames. The open functions check their input and return null on failure; an MP3 source
 * reads its bytes through Mp3Input, which hides whether they come from memory or from file hooks.
 * Callers then seek and read by frame, and a read of 0 frames means the end or an error.
 * FmodReadWhole drains a source into one vector, and FmodDecode joins opening and draining for a
 * block in memory.
 */
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/fmodex/fmod.h"
#include "platform/fmodex/stream_source.h"

namespace fmod_decoder {

// The top byte is widened to unsigned before the shift, since a value of 128 or more would reach
// the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Every Open passes through here, possibly from several threads; call_once makes the others wait
// until the library is ready.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// Where an MP3 decoder reads its bytes: a memory block (borrowed or owned)
// or a file opened through the system's file hooks.
struct Mp3Input {
  // Read while `file` is null. It points either into `owned` or into the caller's block, which
  // then has to outlive the source.
  const uint8_t* data = nullptr;
  std::vector<uint8_t> owned;
  FmodFileHooks hooks;
  void* file = nullptr;
  void* fileUser = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;

  // Closes the file on every path, including the early returns of FmodOpenMp3File.
  ~Mp3Input() {
    if (file != nullptr && hooks.close != nullptr) hooks.close(file, fileUser);
  }

  // Reader for libmpg123: a positive count, 0 at the end, -1 on an error. position never exceeds
  // size, so `left` cannot wrap.
  static mpg123_ssize_t Read(void* handle, void* buffer, size_t count) {
    auto* input = static_cast<Mp3Input*>(handle);
    const uint32_t left = input->size - input->position;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, left));
    if (n == 0) return 0;
    if (input->file == nullptr) {
      std::memcpy(buffer, input->data + input->position, n);
      input->position += n;
      return static_cast<mpg123_ssize_t>(n);
    }
    uint32_t got = 0;
    const FMOD_RESULT result = input->hooks.read(input->file, buffer, n, &got, input->fileUser);
    if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF) return -1;
    // A hook that reports more than was asked for must not push position past size.
    got = std::min(got, n);
    input->position += got;
    return static_cast<mpg123_ssize_t>(got);
  }

  // With 1000 bytes, SEEK_END and -128 lead to 872. The end itself is a valid target. position
  // moves only after the hook has succeeded, so the two stay in step.
  static off_t Seek(void* handle, off_t offset, int whence) {
    auto* input = static_cast<Mp3Input*>(handle);
    int64_t target = offset;
    if (whence == SEEK_CUR) target += input->position;
    if (whence == SEEK_END) target += input->size;
    if (target < 0 || target > input->size) return -1;
    if (input->file != nullptr &&
        input->hooks.seek(input->file, static_cast<uint32_t>(target), input->fileUser) != FMOD_OK) {
      return -1;
    }
    input->position = static_cast<uint32_t>(target);
    return static_cast<off_t>(target);
  }
};

// MPEG audio through libmpg123, decoded as asked, float output.
class Mp3Source final : public FmodStreamSource {
 public:
  // The handle goes first, in the body, because its reader uses m_input, which is destroyed only
  // afterwards as a member.
  ~Mp3Source() override {
    if (m_handle != nullptr) mpg123_delete(m_handle);
  }

  bool Open(std::unique_ptr<Mp3Input> input) {
    InitOnce();
    m_input = std::move(input);
    int error = 0;
    m_handle = mpg123_new(nullptr, &error);
    if (m_handle == nullptr) return false;
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clearing the default formats and allowing just float at these rates makes the library
    // deliver float at the stream's own rate and channel count.
    mpg123_format_none(m_handle);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
      mpg123_format(m_handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_replace_reader_handle(m_handle, Mp3Input::Read, Mp3Input::Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(m_handle, m_input.get()) != MPG123_OK) {
      return false;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    // The frame index makes the length exact and seeks cheap; it reads frame
    // headers only.
    if (mpg123_scan(m_handle) != MPG123_OK) return false;
    if (mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (channels < 1 || channels > 2 || rate < 1) return false;
    const off_t length = mpg123_length(m_handle);
    // The length is in frames. A negative one means it could not be determined, and `frames` holds
    // no more than 32 bits.
    if (length <= 0 || length > static_cast<off_t>(UINT32_MAX)) return false;
    channelCount = channels;
    frequency = static_cast<int32_t>(rate);
    frames = static_cast<uint32_t>(length);
    return true;
  }

  bool Seek(uint32_t frame) override { return mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) >= 0; }

  // One call of the library can deliver less than was asked for, so this loops until the request
  // is full or the stream ends. 4096 stereo frames are 32768 bytes.
  uint32_t Read(float* out, uint32_t count) override {
    uint8_t* target = reinterpret_cast<uint8_t*>(out);
    const size_t want = static_cast<size_t>(count) * channelCount * sizeof(float);
    size_t filled = 0;
    while (filled < want) {
      size_t done = 0;
      const int result = mpg123_read(m_handle, target + filled, want - filled, &done);
      // Added before the result is looked at, since the last bytes can arrive together with the
      // end-of-stream code.
      filled += done;
      // The library also reports the format when nothing has changed, so this is no error and
      // reading goes on if the values match.
      if (result == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(m_handle, &rate, &channels, &encoding);
        // A stream that changes its format midway ends there.
        if (channels != channelCount || rate != frequency) break;
        continue;
      }
      if (result != MPG123_OK || done == 0) break;
    }
    const uint32_t got = static_cast<uint32_t>(filled / (channelCount * sizeof(float)));
    // NaN from a damaged frame would poison the whole mix.
    for (size_t i = 0; i < static_cast<size_t>(got) * channelCount; ++i) {
      // NaN is the one value that differs from itself.
      if (!(out[i] == out[i])) out[i] = 0.0f;
    }
    return got;
  }

 private:
  std::unique_ptr<Mp3Input> m_input;
  mpg123_handle* m_handle = nullptr;
};

// PCM handed out by the caller's read callback.
class UserSource final : public FmodStreamSource {
 public:
  // The caller must have checked channels and sample size, as this divides by their product. The
  // length is in bytes: 176400 bytes of 16-bit stereo are 44100 frames.
  UserSource(const FMOD_CREATESOUNDEXINFO& info, uint32_t bytesPerSample)
      : m_read(info.pcmreadcallback), m_setPosition(info.pcmsetposcallback), m_user(info.userdata),
        m_format(info.format), m_bytes(bytesPerSample) {
    channelCount = info.numchannels;
    frequency = info.defaultfrequency;
    frames = info.length / (bytesPerSample * static_cast<uint32_t>(info.numchannels));
  }

  // Without a position callback the source can only be read forwards, and each seek fails.
  bool Seek(uint32_t frame) override { return m_setPosition != nullptr && m_setPosition(m_user, frame) == FMOD_OK; }

  uint32_t Read(float* out, uint32_t count) override {
    const uint32_t frameBytes = m_bytes * static_cast<uint32_t>(channelCount);
    m_raw.resize(static_cast<size_t>(count) * frameBytes);
    uint32_t got = 0;
    const FMOD_RESULT result = m_read(m_user, m_raw.data(), static_cast<uint32_t>(m_raw.size()), &got);
    if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF) return 0;
    // The callback counts bytes. The number is limited to the space offered and rounded down to
    // whole frames: 10 bytes of 4-byte frames give 2.
    got = std::min(got, static_cast<uint32_t>(m_raw.size())) / frameBytes;
    FmodConvertPcm(m_format, m_raw.data(), static_cast<size_t>(got) * channelCount, out);
    return got;
  }

 private:
  FMOD_SOUND_PCMREADCALLBACK m_read;
  FMOD_SOUND_PCMSETPOSCALLBACK m_setPosition;
  void* m_user;
  FMOD_SOUND_FORMAT m_format;
  uint32_t m_bytes;
  std::vector<uint8_t> m_raw;
};

}  // namespace fmod_decoder

FmodStreamSource::~FmodStreamSource() = default;

// 0 marks a format that is not plain PCM, which FmodOpenUser takes as a reason to refuse.
uint32_t FmodBytesPerSample(FMOD_SOUND_FORMAT format) {
  switch (format) {
    case FMOD_SOUND_FORMAT_PCM8: return 1;
    case FMOD_SOUND_FORMAT_PCM16: return 2;
    case FMOD_SOUND_FORMAT_PCM24: return 3;
    case FMOD_SOUND_FORMAT_PCM32:
    case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
  }
}

// count is in samples, not frames. Integer formats land between -1 and just below 1; float data
// passes without limiting, except that NaN becomes 0.
void FmodConvertPcm(FMOD_SOUND_FORMAT format, const uint8_t* bytes, size_t count, float* out) {
  using fmod_decoder::ReadU16;
  using fmod_decoder::ReadU32;
  for (size_t i = 0; i < count; ++i) {
    float value = 0.0f;
    switch (format) {
      case FMOD_SOUND_FORMAT_PCM8: value = (static_cast<int32_t>(bytes[i]) - 128) / 128.0f; break;
      case FMOD_SOUND_FORMAT_PCM16: value = static_cast<int16_t>(ReadU16(bytes + 2 * i)) / 32768.0f; break;
      case FMOD_SOUND_FORMAT_PCM24: {
        const uint8_t* s = bytes + 3 * i;
        // The three bytes fill the upper part of a 32-bit integer so that the sign bit falls into
        // place: 00 00 C0 becomes -1073741824, and dividing by 2147483648 gives -0.5.
        value = static_cast<float>(
            static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24)) / 2147483648.0);
        break;
      }
      case FMOD_SOUND_FORMAT_PCM32:
        value = static_cast<float>(static_cast<int32_t>(ReadU32(bytes + 4 * i)) / 2147483648.0);
        break;
      case FMOD_SOUND_FORMAT_PCMFLOAT: {
        const uint32_t bits = ReadU32(bytes + 4 * i);
        std::memcpy(&value, &bits, 4);
        if (!(value == value)) value = 0.0f;
        break;
      }
      default: break;
    }
    out[i] = value;
  }
}

// With copy false the block is only borrowed and must stay valid as long as the source lives.
std::unique_ptr<FmodStreamSource> FmodOpenMp3Memory(const uint8_t* data, uint32_t size, bool copy) {
  // RIFF files are the sound library's business (WAV reader), never guessed
  // at as MPEG: PCM bytes can hold a false frame sync.
  if (data == nullptr || size == 0 || (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)) return nullptr;
  auto input = std::make_unique<fmod_decoder::Mp3Input>();
  if (copy) {
    input->owned.assign(data, data + size);
    input->data = input->owned.data();
  } else {
    input->data = data;
  }
  input->size = size;
  auto source = std::make_unique<fmod_decoder::Mp3Source>();
  if (!source->Open(std::move(input))) return nullptr;
  return source;
}

std::unique_ptr<FmodStreamSource> FmodOpenMp3File(const FmodFileHooks& hooks, const char* name) {
  if (hooks.open == nullptr || hooks.read == nullptr || hooks.seek == nullptr || name == nullptr) return nullptr;
  auto input = std::make_unique<fmod_decoder::Mp3Input>();
  input->hooks = hooks;
  if (hooks.open(name, 0, &input->size, &input->file, &input->fileUser) != FMOD_OK) {
    // Whatever a failed open left here is no open file, and the destructor must not close it.
    input->file = nullptr;
    return nullptr;
  }
  uint8_t head[4] = {};
  uint32_t got = 0;
  hooks.read(input->file, head, 4, &got, input->fileUser);
  // Seeking back to 0 undoes the four-byte look ahead; Mp3Input starts at position 0 and relies on
  // the hook standing there too.
  if ((got == 4 && std::memcmp(head, "RIFF", 4) == 0) || hooks.seek(input->file, 0, input->fileUser) != FMOD_OK) {
    return nullptr;
  }
  auto source = std::make_unique<fmod_decoder::Mp3Source>();
  if (!source->Open(std::move(input))) return nullptr;
  return source;
}

std::unique_ptr<FmodStreamSource> FmodOpenUser(const FMOD_CREATESOUNDEXINFO& info) {
  const uint32_t bytes = FmodBytesPerSample(info.format);
  if (info.pcmreadcallback == nullptr || bytes == 0 || info.numchannels < 1 || info.numchannels > 2 ||
      info.defaultfrequency < 1) {
    return nullptr;
  }
  return std::make_unique<fmod_decoder::UserSource>(info, bytes);
}

// Reads from the source's current place, so a source already partly read gives only the rest. A
// source without a single frame counts as a failure.
bool FmodReadWhole(FmodStreamSource& source, std::vector<float>& samples) {
  samples.clear();
  constexpr uint32_t kBlock = 4096;
  std::vector<float> block(static_cast<size_t>(kBlock) * source.channelCount);
  for (;;) {
    const uint32_t got = source.Read(block.data(), kBlock);
    // A short block is not the end; only 0 frames are.
    if (got == 0) break;
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<long>(got) * source.channelCount);
  }
  return !samples.empty();
}

bool FmodDecode(const uint8_t* data, size_t size, FmodDecoded& decoded) {
  decoded = FmodDecoded();
  // Checked before the size is narrowed to 32 bits, where a larger one would be silently cut.
  if (size > UINT32_MAX) return false;
  // Borrowing is enough, because the source does not outlive this call.
  std::unique_ptr<FmodStreamSource> source = FmodOpenMp3Memory(data, static_cast<uint32_t>(size), false);
  if (source == nullptr || !FmodReadWhole(*source, decoded.samples)) {
    decoded = FmodDecoded();
    return false;
  }
  decoded.type = FMOD_SOUND_TYPE_MPEG;
  // The samples themselves are float; this field does not describe their layout in memory.
  decoded.format = FMOD_SOUND_FORMAT_PCM16;
  decoded.channels = source->channelCount;
  decoded.frequency = source->frequency;
  return true;
}
