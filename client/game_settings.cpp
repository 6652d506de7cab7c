#include "client/game_settings.h"

#include <cstdio>

#include "client/registry_key.h"
#include "platform/win32/registry.h"

void ReadGameSettings(const std::string& applicationName, CGameOptionValues& options) {
  RegistryKey key;
  key.Open(applicationName + "\\gamesettings");
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    const uint32_t current = static_cast<uint32_t>(options.GetOptionValue(i));
    options.SetOptionValue(i, static_cast<int32_t>(key.ReadDword(kGameOptionNames[i], current)));
  }
  key.Close();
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
