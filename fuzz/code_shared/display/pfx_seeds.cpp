#include <cstdint>
#include <vector>

#include "tools/pfx/pfx_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  namespace pfx = Kit::Pfx;
  pfx::Sequence events;
  events.duration = 2.0f;
  events.entries = {{pfx::kEventsCode,
                     pfx::WriteEventsPayload({{0.0f, 0, {1, 2, 3, 4}, {5, 6}, {"shot.wav", ""}},
                                              {0.5f, 12, {}, {}, {"", "x"}}}),
                     {{0.0f, 1.0f, 1, 2.0f, 0.3f, 2, 2.0f, 0.3f}, {1.0f, 1.0f, 0, 1.0f, 0.0f, 0, 1.0f, 0.0f}}}};
  pfx::ColorMatrix layered;
  layered.layersOn = true;
  const float color[4] = {1.0f, 0.9f, 0.8f, 0.5f};
  events.entries.push_back({pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(layered, 1), {}});
  events.entries.push_back({pfx::kColorMatrixCode, pfx::WriteColorMatrixPayload(pfx::ColorMatrix{}), {}});
  events.entries.push_back({pfx::kGammaRampCode, pfx::WriteGammaRampPayload(color, "ramp.dds"), {}});
  pfx::Sequence old = events;
  old.version = 1;
  return {pfx::WriteSequence(events), pfx::WriteSequence(old), pfx::WriteSequence(pfx::Sequence{})};
}
