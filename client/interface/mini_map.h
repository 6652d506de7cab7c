#pragma once
// The bottom-left square of the combat HUD: the strategic map's satellite
// picture framed to the running level's sector, turning with the camera and
// showing the level's characters and marked points, or in the tutorial a
// picture of the level itself.

#include <cstdint>
#include <string>

#include "code_shared/ui/window.h"

class CUIWindowImageView;

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CDesktop;
class CStrategicMapSatellite;

class CMiniMap : public CUIWindow {
 public:
  // Level mode following the camera, no monitor bars, the outside darkened,
  // the level's characters and marked points, square and turning.
  static constexpr uint32_t kOptions = 0xC78;
  static constexpr uint32_t kNightOption = 0x200;
  static constexpr float kMapSize = 2880.0f;
  static constexpr int32_t kFrameImage = 180;
  static constexpr uint8_t kFrameLayer = 15;
  static constexpr uint32_t kFrameColor = 0xFF808080u;
  static constexpr const char* kFrameStyle = "hud_small";

  CMiniMap(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);

  // The level's sector on the world map (world-map units).
  void SetLevelBounds(float x0, float y0, float x1, float y1);
  // A level that has a picture of its own.
  void SetLevelBoundsWithImage(float x0, float y0, float x1, float y1, const std::string& image);
  void SetNight(bool night);
  void RenderToTexture();

  CStrategicMapSatellite* GetSatellite() const { return m_satellite; }
  CUIWindowImageView* GetFrame() const { return m_frame; }

 private:
  CStrategicMapSatellite* m_satellite = nullptr;
  CUIWindowImageView* m_frame = nullptr;
};

}  // namespace Client::Interface
