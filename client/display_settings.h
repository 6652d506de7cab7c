#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// What the display offers for the chosen colour format: the adapters and the
// full-screen modes of the adapter in use.
struct CGameDisplayOffer {
  struct Mode {
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_refreshRate = 0;
  };
  int32_t m_adapterCount = 0;
  std::vector<Mode> m_modes;
};

// Settings from the file are outside input: each value outside what the
// game can use falls back to its default (the one a missing value gets),
// and each fallback is one line of text for standard error. Without a
// display (`fullScreenPossible` false) full screen is off, silently: the
// headless device has no screen to take over.
//   size       0 (the screen's) or 320..16384 x 240..16384, else 1280 x 720
//   multisampling 0..2, else 1; anisotropy 0..16, else 1
//   refresh    1..1000 Hz, else 60
std::vector<std::string> CheckDisplaySettings(CGameDisplaySettings& settings, bool fullScreenPossible);

// One value of the settings file against its range: outside it, the value
// becomes `fallback` and a line joins `said`
// ("<kind> setting "<name>" = <value as stored> is outside <low>..<high>; using <fallback>").
void CheckSettingRange(const char* kind, const char* name, int32_t& value, int32_t low, int32_t high, int32_t fallback,
                       std::vector<std::string>& said);

// A window larger than the screen cannot be placed (the cursor cannot be
// confined to it): in a window, a size beyond the screen's falls back to
// 1280 x 720 when that fits, else to the screen's own size (width 0). One
// line of text when it changes.
std::vector<std::string> FitWindowToScreen(CGameDisplaySettings& settings, int32_t screenWidth, int32_t screenHeight);

// Checks the adapter and the full-screen mode against what the display
// offers: an adapter it does not have becomes 0; a full-screen size it does
// not offer becomes the nearest one it does (full screen is off when it
// offers none). One line of text per change.
std::vector<std::string> MatchDisplayOffer(CGameDisplaySettings& settings, int32_t& adapter,
                                           const CGameDisplayOffer& offer);
