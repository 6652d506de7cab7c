#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"

// Writers of the sections of a level file's visual part, for tests, fuzz
// seeds and the demo content.
namespace Kit::VisualSections {

struct Heightfield {
  uint32_t columns = 0;
  uint32_t rows = 0;
  std::array<float, 2> origin{0.0f, 0.0f};
  std::array<float, 2> extent{0.0f, 0.0f};
  // Written with their own count, which a test may make disagree with
  // columns x rows.
  std::vector<float> heights;
};

void WriteHeightfield(LevelStream::CByteWriter& out, const Heightfield& section);

}  // namespace Kit::VisualSections
