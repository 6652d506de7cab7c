/*
 * Builds a sound bank in memory. Each add call appends an entry in its final byte form, and Build
 * copies those bytes behind a four-byte tag and a count. Build changes nothing, so more entries
 * can be added after it.
 */
#include "tools/sound_bank/sound_bank_writer.h"

namespace Kit::SoundBank {

namespace {

// Least significant byte first on any host: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// The length takes one byte, hence the limit of 255. The entry is counted here, so a caller must
// append its body after success.
bool CBankWriter::AddName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  m_entries.push_back(static_cast<uint8_t>(name.size()));
  m_entries.insert(m_entries.end(), name.begin(), name.end());
  ++m_added;
  return true;
}

bool CBankWriter::AddPcm(const std::string& name, PcmFormat format, uint8_t channels, uint32_t rate,
                         const std::vector<uint8_t>& samples) {
  if (!AddName(name)) return false;
  // The byte after the name tells the layouts apart: 0 for PCM, 1 for MPEG.
  m_entries.push_back(0);
  m_entries.push_back(static_cast<uint8_t>(format));
  m_entries.push_back(channels);
  PutU32(m_entries, rate);
  PutU32(m_entries, static_cast<uint32_t>(samples.size()));
  m_entries.insert(m_entries.end(), samples.begin(), samples.end());
  return true;
}

bool CBankWriter::AddMpeg(const std::string& name, const std::vector<uint8_t>& file) {
  if (!AddName(name)) return false;
  m_entries.push_back(1);
  PutU32(m_entries, static_cast<uint32_t>(file.size()));
  m_entries.insert(m_entries.end(), file.begin(), file.end());
  return true;
}

std::vector<uint8_t> CBankWriter::Build() const {
  std::vector<uint8_t> out = {'K', 'S', 'B', '1'};
  // The separate flag lets SetCount(0) write a count of 0.
  PutU32(out, m_countSet ? m_count : m_added);
  out.insert(out.end(), m_entries.begin(), m_entries.end());
  return out;
}

}  // namespace Kit::SoundBank
