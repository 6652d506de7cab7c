/*
 * Loads the player's display choices and then repairs them in place in stages, collecting a line
 * of text for the corrections it reports. The stored values are read first and held to fixed
 * ranges. A window is next fitted to the screen, and once the display exists the adapter and the
 * full-screen size are matched to what it offers. Width 0 passes through these stages as a mark
 * for the screen's size, and RunMainLoop replaces it with real numbers before the display is
 * asked.
 */
#include "client/display_settings.h"

#include <cstdlib>

#include "client/registry_key.h"

void ReadDisplaySettings(const std::string& applicationName, CGameDisplaySettings& settings, int32_t& adapter) {
  RegistryKey key;
  key.Open(applicationName + "\\display");
  // Stored numbers are unsigned, so a large one turns negative here: 4294967295 becomes -1, which
  // MatchDisplayOffer replaces with 0.
  adapter = static_cast<int32_t>(key.ReadDword("adapter", 0));
  // A missing value gives 1 here and on the next line, although the struct starts both at 0;
  // CheckDisplaySettings falls back to the same 1.
  settings.m_anisotropy = static_cast<int32_t>(key.ReadDword("anisotropy", 1));
  settings.m_multisampling = static_cast<int32_t>(key.ReadDword("multisampling", 1));
  settings.m_fullScreen = key.ReadDword("fullscreen", 0) == 1;
  // On when missing or exactly 1.
  settings.m_verticalSync = key.ReadDword("vsynch", 1) == 1;
  settings.m_width = static_cast<int32_t>(key.ReadDword("resolution_w", 1280));
  settings.m_height = static_cast<int32_t>(key.ReadDword("resolution_h", 720));
  settings.m_refreshRate = static_cast<int32_t>(key.ReadDword("refreshrate", 60));
  key.Close();
}

namespace display_settings {

constexpr int32_t kMinimumWidth = 320;
constexpr int32_t kMinimumHeight = 240;
constexpr int32_t kMaximumSize = 16384;

// The value as the settings file holds it (an unsigned 32-bit number).
std::string Stored(int32_t value) { return std::to_string(static_cast<uint32_t>(value)); }

void CheckRange(const char* name, int32_t& value, int32_t low, int32_t high, int32_t fallback,
                std::vector<std::string>& said) {
  CheckSettingRange("display", name, value, low, high, fallback, said);
}

}  // namespace display_settings

void CheckSettingRange(const char* kind, const char* name, int32_t& value, int32_t low, int32_t high, int32_t fallback,
                       std::vector<std::string>& said) {
  // Both ends belong to the range: a refresh rate of 1000 stays, 1001 becomes 60.
  if (value >= low && value <= high) return;
  // The line is built before the value is overwritten, so it still shows the number as stored.
  said.push_back(std::string(kind) + " setting \"" + name + "\" = " + display_settings::Stored(value) + " is outside " +
                 std::to_string(low) + ".." + std::to_string(high) + "; using " + std::to_string(fallback));
  value = fallback;
}

std::vector<std::string> CheckDisplaySettings(CGameDisplaySettings& settings, bool fullScreenPossible) {
  namespace ds = display_settings;
  std::vector<std::string> said;
  if (!fullScreenPossible) settings.m_fullScreen = false;
  // Width 0 alone decides, and the height is then not checked, because RunMainLoop overwrites both
  // with the screen's metrics.
  const bool screenSize = settings.m_width == 0;
  const bool sizeOk = screenSize || (settings.m_width >= ds::kMinimumWidth && settings.m_width <= ds::kMaximumSize &&
                                     settings.m_height >= ds::kMinimumHeight && settings.m_height <= ds::kMaximumSize);
  // Width and height fall back as a pair: 1920 x 100 becomes 1280 x 720, not 1920 x 720.
  if (!sizeOk) {
    said.push_back("display setting \"resolution_w\" x \"resolution_h\" = " + ds::Stored(settings.m_width) + " x " +
                   ds::Stored(settings.m_height) + " is outside " + std::to_string(ds::kMinimumWidth) + ".." +
                   std::to_string(ds::kMaximumSize) + " x " + std::to_string(ds::kMinimumHeight) + ".." +
                   std::to_string(ds::kMaximumSize) + "; using 1280 x 720");
    settings.m_width = 1280;
    settings.m_height = 720;
  }
  ds::CheckRange("multisampling", settings.m_multisampling, 0, 2, 1, said);
  ds::CheckRange("anisotropy", settings.m_anisotropy, 0, 16, 1, said);
  ds::CheckRange("refreshrate", settings.m_refreshRate, 1, 1000, 60, said);
  return said;
}

std::vector<std::string> FitWindowToScreen(CGameDisplaySettings& settings, int32_t screenWidth, int32_t screenHeight) {
  // A full-screen size is left for MatchDisplayOffer, and a screen size of zero or less gives
  // nothing to compare with.
  if (settings.m_fullScreen || settings.m_width == 0 || screenWidth <= 0 || screenHeight <= 0) return {};
  if (settings.m_width <= screenWidth && settings.m_height <= screenHeight) return {};
  // On a 1366 x 768 screen, 1920 x 1080 becomes 1280 x 720; on a 1024 x 768 screen it becomes 0 x
  // 0.
  const bool defaultFits = 1280 <= screenWidth && 720 <= screenHeight;
  const std::string size = std::to_string(settings.m_width) + " x " + std::to_string(settings.m_height);
  settings.m_width = defaultFits ? 1280 : 0;
  settings.m_height = defaultFits ? 720 : 0;
  return {"display setting \"resolution_w\" x \"resolution_h\" = " + size + " is larger than the screen (" +
          std::to_string(screenWidth) + " x " + std::to_string(screenHeight) + "); using " +
          (defaultFits ? std::string("1280 x 720") : std::string("the screen's size"))};
}

std::vector<std::string> MatchDisplayOffer(CGameDisplaySettings& settings, int32_t& adapter,
                                           const CGameDisplayOffer& offer) {
  std::vector<std::string> said;
  // With no adapters found, index 0 is reported as well and stays 0.
  if (adapter < 0 || adapter >= offer.m_adapterCount) {
    said.push_back("display setting \"adapter\" = " + display_settings::Stored(adapter) + " names no adapter (" +
                   std::to_string(offer.m_adapterCount) + " found); using 0");
    adapter = 0;
  }
  // A window needs no matching mode, so the modes matter just for a full-screen size.
  if (!settings.m_fullScreen || settings.m_width == 0) return said;
  const CGameDisplayOffer::Mode* nearest = nullptr;
  int64_t nearestDistance = 0;
  for (const CGameDisplayOffer::Mode& mode : offer.m_modes) {
    // The distance is the width difference plus the height difference, in 64 bits so that the
    // subtraction cannot overflow. For 1600 x 900, both 1280 x 720 and 1920 x 1080 are 320 + 180 =
    // 500 away.
    const int64_t distance = std::abs(static_cast<int64_t>(mode.m_width) - settings.m_width) +
                             std::abs(static_cast<int64_t>(mode.m_height) - settings.m_height);
    // Strictly less, so on a tie the mode listed first wins.
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = &mode;
      nearestDistance = distance;
    }
  }
  if (nearest == nullptr) {
    said.push_back("the display offers no full-screen mode; the game runs in a window");
    // The size is kept and becomes that of the window.
    settings.m_fullScreen = false;
  } else if (nearestDistance != 0) {
    said.push_back("the display offers no full-screen mode of " + std::to_string(settings.m_width) + " x " +
                   std::to_string(settings.m_height) + "; using " + std::to_string(nearest->m_width) + " x " +
                   std::to_string(nearest->m_height));
    settings.m_width = nearest->m_width;
    settings.m_height = nearest->m_height;
  }
  return said;
}
