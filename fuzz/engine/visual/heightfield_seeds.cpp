/*
 * Writes three heightfields as starting inputs: a 4 by 2 grid with its eight heights, an empty
 * one, and a 2 by 2 grid given three heights instead of four.
 */
#include <cstdint>
#include <vector>

#include "tools/visual_sections/visual_section_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const VisualSections::Heightfield fields[] = {
      {4, 2, {-10.0f, 5.0f}, {8.0f, 2.0f}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 0, {0.0f, 0.0f}, {0.0f, 0.0f}, {}},
      {2, 2, {0.0f, 0.0f}, {1.0f, 1.0f}, {1, 2, 3}},
  };
  for (const auto& field : fields) {
    LevelStream::CByteWriter out;
    VisualSections::WriteHeightfield(out, field);
    seeds.push_back(out.TakeBytes());
  }
  return seeds;
}
