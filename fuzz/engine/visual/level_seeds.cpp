/*
 * Writes two visual parts as starting inputs: one left at its defaults, and one with a 2 by 2
 * heightfield, an ambient section and two groups.
 */
#include <cstdint>
#include <vector>

#include "tools/level_stream/ambient_section_writer.h"
#include "tools/visual_sections/visual_section_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  VisualSections::VisualPart empty;
  VisualSections::VisualPart full;
  full.heightfield = {2, 2, {-5.0f, -5.0f}, {10.0f, 10.0f}, {0, 1, 2, 3}};
  // The entry w1 refers to wind by name, so a change to that name has to be made in both lists.
  full.ambientSection =
      LevelStream::WriteAmbientSection({{"wind", 5.0f, true, 3, {{0, 0.5f, 1, 4, 1, 2, 0, 0, {{1.0f, "wind.wav"}}}}}},
                                       {{"w1", "wind", {1, 2, 3}, 1.0f, 3}});
  full.groups = {3, {{1, "building_a", {1, 2}, {3}, {{{4}, {}, {5}}}}, {2, "crates", {}, {}, {}}}};
  for (const auto* part : {&empty, &full}) {
    LevelStream::CByteWriter out;
    VisualSections::WriteVisualPart(out, *part);
    seeds.push_back(out.TakeBytes());
  }
  return seeds;
}
