/*
 * Encodes two JPEG files: 8x8 fills one block exactly, while 17x9 ends in partial blocks.
 */
#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  return {File(FileFormat::kJpg, Pattern(fmt::kX8R8G8B8, 17, 9)),
          File(FileFormat::kJpg, Pattern(fmt::kX8R8G8B8, 8, 8))};
}
