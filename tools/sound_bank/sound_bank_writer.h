#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of sound banks ("KSB1"): entries in the order added, each a name and
// either PCM of a given layout or a whole MPEG audio file.
namespace Kit::SoundBank {

// Sample formats, as the mixer numbers them.
enum class PcmFormat : uint8_t { kPcm8 = 1, kPcm16 = 2, kPcm24 = 3, kPcm32 = 4, kFloat = 5 };

class CBankWriter {
 public:
  // Names are 1 to 255 bytes; false (nothing added) otherwise.
  bool AddPcm(const std::string& name, PcmFormat format, uint8_t channels, uint32_t rate,
              const std::vector<uint8_t>& samples);
  bool AddMpeg(const std::string& name, const std::vector<uint8_t>& file);
  // The entry count to write instead of the true one (for readers' tests).
  void SetCount(uint32_t count) {
    m_count = count;
    m_countSet = true;
  }
  std::vector<uint8_t> Build() const;

 private:
  bool AddName(const std::string& name);

  std::vector<uint8_t> m_entries;
  uint32_t m_added = 0;
  uint32_t m_count = 0;
  bool m_countSet = false;
};

}  // namespace Kit::SoundBank
