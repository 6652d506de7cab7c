#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Network {

// What the client hands to the online layer at start-up, copied by value.
// The layer itself consults only the application id; the other fields are
// the service account's and pass through unchanged.
struct CMainSettings {
  std::vector<uint64_t> values;
  uint64_t applicationId = 0;
  std::string name;
  std::array<std::u16string, 4> texts;
  std::string secondName;
  std::array<uint8_t, 160> block{};
  uint64_t value64 = 0;
  uint32_t flags = 0;
  std::array<uint8_t, 128> secondBlock{};
  uint8_t flagByte = 0;
  std::map<uint32_t, uint8_t> smallValues;
};

}  // namespace Network
