// The interface state file of the user folder ("interface.dat"), hostile:
// read as the desktop reads it at start. A refused file leaves no button
// group behind; an accepted one keeps a hint the game has, and writes bytes
// that read again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/interface/button_groups.h"
#include "client/interface/desktop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Client::Interface::CButtonGroups;
  using Client::Interface::CDesktop;
  if (size > (1u << 20)) return 0;
  CButtonGroups groups(nullptr);
  uint32_t hint = 0;
  if (!CDesktop::ReadStateBytes(std::string(reinterpret_cast<const char*>(data), size), groups, hint)) {
    if (!groups.GetGroups().empty()) std::abort();
    return 0;
  }
  // The desktop's hint list has 25 entries.
  if (hint >= 25) std::abort();
  const std::string first = CDesktop::StateBytes(groups, hint);
  CButtonGroups again(nullptr);
  uint32_t hintAgain = 0;
  if (!CDesktop::ReadStateBytes(first, again, hintAgain) || hintAgain != hint ||
      CDesktop::StateBytes(again, hintAgain) != first) {
    std::abort();
  }
  return 0;
}
