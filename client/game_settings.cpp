#include "client/game_settings.h"

#include "client/registry_key.h"

void ReadGameSettings(const std::string& applicationName, CGameOptionValues& options) {
  RegistryKey key;
  key.Open(applicationName + "\\gamesettings");
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    const uint32_t current = static_cast<uint32_t>(options.GetOptionValue(i));
    options.SetOptionValue(i, static_cast<int32_t>(key.ReadDword(kGameOptionNames[i], current)));
  }
  key.Close();
}

void WriteGameSettings(const std::string& applicationName, const CGameOptionValues& options) {
  RegistryKey key;
  key.Open(applicationName + "\\gamesettings");
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    key.WriteDword(kGameOptionNames[i], static_cast<uint32_t>(options.GetOptionValue(i)));
  }
  key.Close();
}

uint32_t ReadDisableIntro(const std::string& applicationName) {
  RegistryKey key;
  key.Open(applicationName + "\\gamesettings");
  return key.ReadDword("disable_intro", 0);
}
