#include "client/display_settings.h"

#include "client/registry_key.h"

void ReadDisplaySettings(const std::string& applicationName, CGameDisplaySettings& settings, int32_t& adapter) {
  RegistryKey key;
  key.Open(applicationName + "\\display");
  adapter = static_cast<int32_t>(key.ReadDword("adapter", 0));
  settings.m_anisotropy = static_cast<int32_t>(key.ReadDword("anisotropy", 1));
  settings.m_multisampling = static_cast<int32_t>(key.ReadDword("multisampling", 1));
  settings.m_fullScreen = key.ReadDword("fullscreen", 0) == 1;
  uint32_t vsync = 0;
  settings.m_verticalSync = !key.QueryDword("vsynch", vsync) || vsync == 1;
  settings.m_width = static_cast<int32_t>(key.ReadDword("resolution_w", 1280));
  settings.m_height = static_cast<int32_t>(key.ReadDword("resolution_h", 720));
  settings.m_refreshRate = static_cast<int32_t>(key.ReadDword("refreshrate", 60));
  key.Close();
}
