#pragma once

#include <cstdint>
#include <string>

// The display settings the application hands to the display's device
// creation, with the application's start values.
struct CGameDisplaySettings {
  uint32_t m_colorFormat = 1;
  bool m_fullScreen = false;
  // Width 0 means the screen's size.
  int32_t m_width = 1280;
  int32_t m_height = 720;
  int32_t m_multisampling = 0;
  int32_t m_anisotropy = 0;
  int32_t m_refreshRate = 60;
  int16_t m_sizeLimitX = 768;
  int16_t m_sizeLimitY = 768;
  bool m_verticalSync = true;
};

// Reads the section "<application>\display" (written by the launcher) over
// the settings, in this order and by these rules:
//   "adapter"        adapter index, 0 when missing
//   "anisotropy"     1 when missing
//   "multisampling"  1 when missing
//   "fullscreen"     on only when exactly 1
//   "vsynch"         on when missing or exactly 1
//   "resolution_w"   1280 when missing
//   "resolution_h"   720 when missing (the height that goes with 1280)
//   "refreshrate"    60 when missing
void ReadDisplaySettings(const std::string& applicationName, CGameDisplaySettings& settings, int32_t& adapter);
