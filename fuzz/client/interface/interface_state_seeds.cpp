/*
 * Produces starting inputs by running the desktop's own StateBytes on small sets of groups, so the
 * seeds follow the format its reader expects.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/interface/button_groups.h"
#include "client/interface/desktop.h"
#include "code_shared/ui/element.h"

// State files as the desktop writes them at exit: the hint counter and the
// button groups' tooltip times.
std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using Client::Interface::CButtonGroups;
  using Client::Interface::CDesktop;
  CUIWindowButtonElement button(CUIRect(0, 0, 10, 10), nullptr, 1, 0);
  const auto state = [&button](uint32_t hint, const std::vector<std::pair<std::string, float>>& times) {
    CButtonGroups groups(nullptr);
    for (const auto& [name, time] : times) {
      // Adding the button makes the group that FindGroup then looks up; one button serves all
      // names.
      groups.AddButton(name, &button);
      groups.FindGroup(name)->toolTipTime = time;
    }
    const std::string bytes = CDesktop::StateBytes(groups, hint);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  // Hints 0 and 24 are the two ends of the range the fuzz target accepts.
  std::vector<std::vector<uint8_t>> seeds = {
      state(0, {}),
      state(3, {{"GLOB_Options", 2.5f}, {"HUD_ButtonExit", 7.5f}}),
      state(24, {{"LAPTOP_Mail", 0.0f}}),
  };
  return seeds;
}
