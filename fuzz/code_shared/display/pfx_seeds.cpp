/*
 * Assembles one sequence with eleven entries covering seven effect kinds, then derives the seeds
 * from it. Payloads are encoded as each entry is added, and WriteSequence wraps the finished list.
 * The other two seeds are a copy with a different version number and a default sequence with no
 * entries added.
 */
#include <cstdint>
#include <vector>

#include "tools/pfx/pfx_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  namespace pfx = Kit::Pfx;
  pfx::Sequence events;
  events.duration = 2.0f;
  // This assignment replaces the whole list, so it has to come before the push_back calls. The
  // first event carries data and a file name, the second has empty lists and an empty string.
  events.entries = {
      {pfx::kEventsCode,
       pfx::WriteEventsPayload({{0.0f, 0, {1, 2, 3, 4}, {5, 6}, {"shot.wav", ""}}, {0.5f, 12, {}, {}, {"", "x"}}}),
       {{0.0f, 1.0f, 1, 2.0f, 0.3f, 2, 2.0f, 0.3f}, {1.0f, 1.0f, 0, 1.0f, 0.0f, 0, 1.0f, 0.0f}}}};
  pfx::ColorMatrix layered;
  layered.layersOn = true;
  const float color[4] = {1.0f, 0.9f, 0.8f, 0.5f};
  events.entries.push_back({pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(layered, 1), {}});
  // A default-constructed payload follows the filled one, as it does for blur and overlay, so the
  // reader meets both set and unset fields.
  events.entries.push_back({pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(pfx::ColorMatrix{}), {}});
  events.entries.push_back({pfx::kGammaRampCode, pfx::WriteGammaRampPayload(color, "ramp.dds"), {}});
  pfx::Blur blur;
  blur.width = 16;
  blur.height = 8;
  blur.passes = 2;
  blur.maskOn = true;
  blur.mask = "mask.dds";
  blur.directional = true;
  events.entries.push_back({pfx::kBlurCode, pfx::WriteBlurPayload(blur, 3), {}});
  events.entries.push_back({pfx::kBlurCode, pfx::WriteBlurPayload(pfx::Blur{}), {}});
  pfx::Glow glow;
  glow.width = 8;
  glow.height = 4;
  glow.threshold[0] = 0.5f;
  events.entries.push_back({pfx::kGlowCode, pfx::WriteGlowPayload(glow), {}});
  events.entries.push_back({pfx::kGlowCode, pfx::WriteGlowPayload(glow, 1), {}});
  pfx::Slide slide;
  slide.texture = "slide.dds";
  slide.from.fade = 0.3f;
  slide.to.fade = 0.3f;
  events.entries.push_back({pfx::kSlideShowCode, pfx::WriteSlideShowPayload({slide, slide}), {}});
  pfx::Overlay overlay;
  overlay.grid[0] = 4.0f;
  overlay.grid[1] = 2.0f;
  overlay.images[0] = "sparks.dds";
  overlay.images[1] = "warp.dds";
  overlay.secondImage = true;
  overlay.baseCount = 3;
  overlay.extraCount = 2;
  overlay.fade = 0.5f;
  overlay.travelTime = 1.0f;
  overlay.growthTime[0] = 2.0f;
  events.entries.push_back({pfx::kOverlayCode, pfx::WriteOverlayPayload(overlay), {}});
  events.entries.push_back({pfx::kOverlayCode, pfx::WriteOverlayPayload(pfx::Overlay{}, 1), {}});
  // Copied only after the last entry is in place. Setting version here changes the sequence alone:
  // the payload bytes were already encoded and stay identical in both seeds.
  pfx::Sequence old = events;
  old.version = 1;
  return {pfx::WriteSequence(events), pfx::WriteSequence(old), pfx::WriteSequence(pfx::Sequence{})};
}
