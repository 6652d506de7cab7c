/*
 * Draws an old-monitor effect over one rectangle: glitch patches, moving bars and a tiled frame on
 * the layer above them. Init sets the rectangle and restarts the clock, Update advances the clock
 * and ages or spawns patches, and Render turns both into draw calls. Bars and the frame's pulse
 * keep no state of their own: their place and alpha come from m_time at each draw, so without
 * Update they stand still.
 */
#include "client/interface/monitor_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/interface/desktop.h"
#include "code_shared/base/random_source.h"
#include "code_shared/display/texture.h"
#include "code_shared/ui/display.h"
#include "code_shared/ui/templates.h"

namespace monitor_frame {

constexpr int32_t kFrameColor = 10;
constexpr int32_t kBarColor = 11;
constexpr uint32_t kPatchColor = 0x78FFFFFFu;  // white, alpha 120
constexpr const char* kFrameTexture = "wmap_monitor";
constexpr const char* kBarTexture = "wmap_monitor_bar";
constexpr int32_t kScanlineHeight = 2;

// Clamps before narrowing, since a plain cast to a byte would wrap: 270 would become 14, where
// this gives 255.
uint8_t Saturate(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace monitor_frame

namespace Client::Interface {

void CMonitorFrame::Init(CDesktop* desktop, const CUIRect& frame, uint32_t barCount, float intensity, bool active) {
  m_desktop = desktop;
  m_frame = frame;
  // kBars has five entries and Render indexes it up to this count, so a larger request is cut to
  // 5.
  m_barCount = std::min<uint32_t>(barCount, 5);
  m_intensity = intensity;
  m_active = active;
  m_time = 0.0f;
  m_barsShown = true;
  m_patches.clear();
}

void CMonitorFrame::Update(float timeStep, const CUIRect& area) {
  m_time += timeStep;
  if (!m_active) return;
  for (Patch& patch : m_patches) patch.life -= timeStep;
  // The chance is one in six per call, not per second, so a higher update rate makes more patches.
  if (BaseRand() % 6 != 1) return;
  auto it = std::find_if(m_patches.begin(), m_patches.end(), [](const Patch& p) { return p.life < 0.0f; });
  Patch& patch = it != m_patches.end() ? *it : m_patches.emplace_back();
  patch.life = 1.0f + 0.025f * static_cast<float>(BaseRand() % 100);
  // The same fractions, 0 to 0.95, place the patch in the frame and its cut in the source area.
  // With fx at 0.5, a 220-wide frame gives left 100 and an 810-wide area gives sx 400.
  const float fx = static_cast<float>(BaseRand() % 20) * 0.05f;
  const float fy = static_cast<float>(BaseRand() % 20) * 0.05f;
  patch.left = fx * static_cast<float>(m_frame.Width() - 20);
  patch.top = fy * static_cast<float>(m_frame.Height() - 20);
  patch.right = patch.left + static_cast<float>(12 + 4 * (BaseRand() % 3));
  patch.bottom = patch.top + 8.0f;
  const auto sx = static_cast<int32_t>(fx * static_cast<float>(area.Width() - 10));
  const auto sy = static_cast<int32_t>(fy * static_cast<float>(area.Height() - 10));
  patch.source = CUIRect(sx + 2, sy - 2, sx + 10, sy + 4);
}

void CMonitorFrame::Render(CUIDisplay& display, uint8_t layer, CDspTexture* overlay) {
  const CUITemplates* templates = m_desktop != nullptr ? m_desktop->GetTemplates() : nullptr;
  const CUIColor base = templates != nullptr ? templates->GetColorGradient(monitor_frame::kBarColor).B : CUIColor();
  const int32_t width = m_frame.Width();
  const int32_t height = m_frame.Height();

  if (overlay != nullptr) {
    for (const Patch& patch : m_patches) {
      if (patch.life <= 0.0f) continue;
      // Clipping changes the target but not the source, so a patch cut by the frame's edge is
      // squeezed, not cropped.
      const int32_t l = std::max(0, static_cast<int32_t>(patch.left));
      const int32_t t = std::max(0, static_cast<int32_t>(patch.top));
      const int32_t r = std::min(width, static_cast<int32_t>(patch.right));
      const int32_t b = std::min(height, static_cast<int32_t>(patch.bottom));
      if (r <= l || b <= t) continue;
      display.DrawImage(overlay, CUIRect(m_frame.left + l, m_frame.top + t, m_frame.left + r, m_frame.top + b),
                        patch.source, CUIColor(monitor_frame::kPatchColor), 1, layer, CUIPoint{});
    }
  }

  CDspTexture* barTexture = m_desktop != nullptr ? m_desktop->FindTexture(monitor_frame::kBarTexture) : nullptr;
  // A zero height has to stay out of the loop: fmod by zero gives NaN, which has no integer value.
  if (m_barsShown && height > 0) {
    for (uint32_t i = 0; i < m_barCount; ++i) {
      const Bar& bar = kBars[i];
      const float s = std::sin(bar.pulseRate * m_time);
      // The sine is moved to 0..1, so alpha swings between 0 and alphaAmplitude times the
      // intensity: 0 to 77 for the first bar at intensity 1.
      const auto alpha = static_cast<int32_t>((0.5f * s + 0.5f) * bar.alphaAmplitude * m_intensity);
      // The place follows from the total time, wrapped by the height. For the first bar at time 2
      // in a 300-high frame, 177.5 + 315.5 = 493 wraps to 193. The fifth bar has a negative speed
      // and climbs.
      const float y = std::fmod(bar.speed * 5.0f * m_time + bar.start, static_cast<float>(height));
      const int32_t top = std::max(0, static_cast<int32_t>(y));
      const int32_t bottom = std::min(height, static_cast<int32_t>(y + bar.height));
      if (bottom <= top) continue;
      if (overlay != nullptr) {
        // The bar's relative height picks the overlay row, so halfway down a 768-row overlay is
        // row 384. The columns are the frame's own screen coordinates, moved right by 0 to 3
        // pixels.
        const int32_t row =
            static_cast<int32_t>(y / static_cast<float>(height) * static_cast<float>(overlay->GetInfo().height));
        const auto shift = static_cast<int32_t>((0.5f * s + 0.5f) * 3.1f);
        display.DrawImage(overlay,
                          CUIRect(m_frame.left, m_frame.top + top, m_frame.right,
                                  m_frame.top + std::min(height, top + monitor_frame::kScanlineHeight)),
                          CUIRect(m_frame.left + shift, row, m_frame.right + shift, row + 2),
                          CUIColor::FromArgb(monitor_frame::Saturate(alpha), 255, 255, 255), 1, layer, CUIPoint{});
      }
      const CUIColor color = CUIColor::FromArgb(
          monitor_frame::Saturate(alpha + 50), monitor_frame::Saturate(base.R() + bar.red),
          monitor_frame::Saturate(base.G() + bar.green), monitor_frame::Saturate(base.B() + bar.blue));
      const CUIRect source = barTexture != nullptr ? CUIRect(0, 0, static_cast<int32_t>(barTexture->GetInfo().width),
                                                             static_cast<int32_t>(barTexture->GetInfo().height))
                                                   : CUIRect(0, 0, 1, 1);
      display.DrawImage(barTexture, CUIRect(m_frame.left, m_frame.top + top, m_frame.right, m_frame.top + bottom),
                        source, color, 1, layer, CUIPoint{});
    }
  }
  RenderFrame(display, static_cast<uint8_t>(layer + 1));
}

void CMonitorFrame::RenderFrame(CUIDisplay& display, uint8_t layer) {
  CDspTexture* texture = m_desktop != nullptr ? m_desktop->FindTexture(monitor_frame::kFrameTexture) : nullptr;
  if (texture == nullptr) return;
  // The tile size is read once and kept, even across Init. A zero size must not get past here: the
  // loops below step by it and would never end.
  if (m_cellWidth <= 0 || m_cellHeight <= 0) {
    m_cellWidth = static_cast<int32_t>(texture->GetInfo().width);
    m_cellHeight = static_cast<int32_t>(texture->GetInfo().height);
    if (m_cellWidth <= 0 || m_cellHeight <= 0) return;
  }
  const CUITemplates* templates = m_desktop->GetTemplates();
  const CUIColor color = templates != nullptr ? templates->GetColorGradient(monitor_frame::kFrameColor).A : CUIColor();
  int32_t counter = 0;
  int32_t rowCounter = 0;
  // The counter takes an extra step after each row, which shifts the mirror pattern: with four
  // tiles across, the first rows start at 0, 5 and 10, so at mirror 0, 1 and 2.
  for (int32_t y = 0; y < m_frame.Height(); y += m_cellHeight, rowCounter += 5, ++counter) {
    const int32_t h = std::min(m_cellHeight, m_frame.Height() - y);
    for (int32_t x = 0; x < m_frame.Width(); x += m_cellWidth, ++counter) {
      const int32_t w = std::min(m_cellWidth, m_frame.Width() - x);
      CUIRect source(0, 0, w, h);
      const int32_t mirror = counter % 4;
      if (mirror == 1 || mirror == 2) std::swap(source.left, source.right);
      if (mirror == 2 || mirror == 3) std::swap(source.top, source.bottom);
      const float wave =
          0.5f * std::sin(static_cast<float>((x + y) % 3) * std::numbers::pi_v<float> + 2.0f * m_time) + 0.5f;
      // Alpha rises by 5 per row up to 25 and then starts over, and the pulse adds up to 20 at
      // intensity 1.
      const int32_t raise = rowCounter % 30 + static_cast<int32_t>(wave * 20.0f * m_intensity);
      CUIColor cell = color;
      cell.SetAlpha(monitor_frame::Saturate(color.A() + raise));
      display.DrawImage(texture, CUIRect(m_frame.left + x, m_frame.top + y, m_frame.left + x + w, m_frame.top + y + h),
                        source, cell, 1, layer, CUIPoint{});
    }
  }
}

}  // namespace Client::Interface
