#include "client/game_settings.h"

#include <cstdio>
#include <vector>

#include "client/display_settings.h"
#include "client/registry_key.h"
#include "platform/win32/registry.h"

namespace game_settings {

// What the options screen can set: the three quality switches are off or
// on, reflections have three modes, the volumes are percentages. The
// terrain's pages grow with its value, so a larger one would ask the video
// memory for more than any card holds before the first frame.
constexpr int32_t kOptionLow[CGameOptionValues::kOptionCount] = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kOptionHigh[CGameOptionValues::kOptionCount] = {1, 1, 1, 2, 100, 100, 100, 100};

}  // namespace game_settings

void ReadGameSettings(const std::string& applicationName, CGameOptionValues& options) {
  RegistryKey key;
  key.Open(applicationName + "\\gamesettings");
  std::vector<std::string> said;
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    const uint32_t current = static_cast<uint32_t>(options.GetOptionValue(i));
    auto value = static_cast<int32_t>(key.ReadDword(kGameOptionNames[i], current));
    CheckSettingRange("game", kGameOptionNames[i], value, game_settings::kOptionLow[i], game_settings::kOptionHigh[i],
                      kGameOptionDefaults[i], said);
    options.SetOptionValue(i, value);
  }
  key.Close();
  for (const std::string& line : said) std::fprintf(stderr, "settings: %s\n", line.c_str());
  if (!said.empty()) std::fflush(stderr);
}

bool WriteGameSettings(const std::string& applicationName, const CGameOptionValues& options) {
  RegistryKey key;
  key.Open(applicationName + "\\gamesettings");
  // Each value replaces the file whole, so the first failure leaves it as it
  // was; the rest would fail the same way.
  bool kept = key.IsOpen();
  for (int32_t i = 0; kept && i < CGameOptionValues::kOptionCount; ++i) {
    kept = key.WriteDword(kGameOptionNames[i], static_cast<uint32_t>(options.GetOptionValue(i)));
  }
  key.Close();
  if (!kept) {
    std::string file;
    std::string section;
    Win32RegistryLocation("Software\\Velbrook\\" + applicationName + "\\gamesettings", file, section);
    std::fprintf(stderr, "The game options could not be saved to \"%s\"; changes made in this game were not kept.\n",
                 file.c_str());
  }
  return kept;
}

uint32_t ReadDisableIntro(const std::string& applicationName) {
  RegistryKey key;
  key.Open(applicationName + "\\gamesettings");
  return key.ReadDword("disable_intro", 0);
}
