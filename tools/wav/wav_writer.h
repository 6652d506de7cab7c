#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of RIFF WAVE files for tests, fuzz seeds and the demo content. It
// writes well-formed files by default; the chunk-level calls make the
// malformed ones that readers must refuse.
namespace Kit::Wav {

struct Format {
  uint16_t tag = 1;  // 1 PCM
  uint16_t channels = 1;
  uint32_t sampleRate = 22050;
  uint16_t bitsPerSample = 16;
  // Written after the 16 PCM bytes as a 16-bit size and the bytes, for tags
  // other than PCM (or when forced).
  std::vector<uint8_t> extra;
  bool writeExtraSize = false;
};

// Chunk by chunk. Build() wraps them in "RIFF" ... "WAVE"; sizes are right
// unless overridden.
class CWavWriter {
 public:
  // The "fmt " chunk of a format.
  void AddFormat(const Format& format);
  void AddData(const std::vector<uint8_t>& samples) { AddChunk("data", samples); }
  // Any chunk; odd sizes are padded with one zero byte, as RIFF wants.
  void AddChunk(const std::string& id, const std::vector<uint8_t>& body);
  // A chunk header whose size field says `declaredSize` but whose body is
  // `body` (for sizes that lie).
  void AddChunkWithSize(const std::string& id, uint32_t declaredSize, const std::vector<uint8_t>& body);
  // The RIFF size field to write instead of the true one.
  void SetRiffSize(uint32_t size) {
    m_riffSize = size;
    m_riffSizeSet = true;
  }
  void SetFormType(const std::string& form) { m_form = form; }

  std::vector<uint8_t> Build() const;

 private:
  std::vector<uint8_t> m_chunks;
  std::string m_form = "WAVE";
  uint32_t m_riffSize = 0;
  bool m_riffSizeSet = false;
};

inline constexpr uint16_t kTagExtensible = 0xFFFE;

// The 22 extra bytes of the extensible format: valid bits, channel mask and
// the sub-format GUID of `subTag` (1 PCM, 3 float).
std::vector<uint8_t> ExtensibleExtra(uint16_t subTag, uint16_t validBits, uint32_t channelMask);
Format MakeFormat(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample);
// An extensible format of that sub-format.
Format Extensible(uint16_t subTag, uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample);
// Float samples: tag 3, or the extensible format of sub-format 3.
bool IsFloat(const Format& format);

// PCM of a sine tone, the same on every channel: 8-bit unsigned, 16, 24 or
// 32-bit signed, or 32-bit float (see IsFloat).
std::vector<uint8_t> MakeTone(const Format& format, float frequency, float seconds, float amplitude);

// A whole well-formed file: format chunk, then data.
std::vector<uint8_t> MakeWav(const Format& format, const std::vector<uint8_t>& samples);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace Kit::Wav
