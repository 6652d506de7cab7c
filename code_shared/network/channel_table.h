#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Network {

// The online layer's channels by number, each a flags byte and whether the
// channel exists. Flag bits 0 to 2 are the socket flags of the channel's
// sockets; bit 3 marks a match channel, whose messages wait for the match.
// Channel 255 is a peer's control socket and never a table entry.
class CChannelTable {
 public:
  static constexpr uint8_t kSocketFlags = 7;
  static constexpr uint8_t kMatchChannel = 8;
  static constexpr uint8_t kControlChannel = 255;

  struct CEntry {
    uint8_t flags = 0;
    bool present = false;
  };

  // The flags of an existing channel; nothing for others.
  std::optional<uint8_t> Find(uint8_t channel) const {
    if (channel >= m_entries.size() || !m_entries[channel].present) return std::nullopt;
    return m_entries[channel].flags;
  }
  // Adds or changes a channel; false for the control channel.
  bool Set(uint8_t channel, uint8_t flags) {
    if (channel == kControlChannel) return false;
    if (channel >= m_entries.size()) m_entries.resize(static_cast<size_t>(channel) + 1);
    m_entries[channel] = {flags, true};
    return true;
  }
  // Entries, present or not: at most 255.
  size_t GetCount() const { return m_entries.size(); }
  const CEntry& GetEntry(size_t index) const { return m_entries[index]; }

 private:
  std::vector<CEntry> m_entries;
};

}  // namespace Network
