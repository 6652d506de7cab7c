#pragma once
// The look of an old monitor over a rectangle of the screen: a tiled frame
// texture with a slow brightness pulse, bars that scroll down through it and
// short-lived glitch patches cut from a screen-sized picture.

#include <cstdint>
#include <vector>

#include "code_shared/ui/color.h"

class CDspTexture;
class CUIDisplay;

namespace Client::Interface {

class CDesktop;

class CMonitorFrame {
 public:
  struct Bar {
    float height;
    float start;
    float speed;
    float alphaAmplitude;
    float pulseRate;
    uint8_t red, green, blue;
  };
  static constexpr Bar kBars[5] = {{5.0f, 315.5f, 17.75f, 77.0f, 2.5f, 20, 75, 70},
                                   {12.0f, 117.1f, 7.05f, 22.0f, 4.0f, 0, 65, 80},
                                   {23.0f, 300.4f, 8.2f, 10.0f, 1.4f, 40, 85, 0},
                                   {20.1f, 136.5f, 5.75f, 11.0f, 2.7f, 100, 100, 100},
                                   {44.5f, 4524.0f, -3.6f, 7.1f, 1.1f, 60, 100, 100}};
  struct Patch {
    float life = 0.0f;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    CUIRect source;
  };

  void Init(CDesktop* desktop, const CUIRect& frame, uint32_t barCount, float intensity, bool active);
  void SetBarsVisible(bool visible) { m_barsShown = visible; }
  void SetIntensity(float intensity) { m_intensity = intensity; }
  void Update(float timeStep, const CUIRect& sourceArea);
  void Render(CUIDisplay& display, uint8_t layer, CDspTexture* overlay);

  float GetTime() const { return m_time; }
  const std::vector<Patch>& GetPatches() const { return m_patches; }

 private:
  void RenderFrame(CUIDisplay& display, uint8_t layer);

  bool m_active = false;
  CDesktop* m_desktop = nullptr;
  CUIRect m_frame;
  float m_time = 0.0f;
  float m_intensity = 1.0f;
  bool m_barsShown = true;
  uint32_t m_barCount = 0;
  std::vector<Patch> m_patches;
  int32_t m_cellWidth = 0;
  int32_t m_cellHeight = 0;
};

}  // namespace Client::Interface
