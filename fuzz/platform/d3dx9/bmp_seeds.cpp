/*
 * Encodes two BMP files and two bare DIBs, each pair from an X8R8G8B8 and an A8R8G8B8 pattern.
 */
#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  return {File(FileFormat::kBmp, Pattern(fmt::kX8R8G8B8, 7, 5)), File(FileFormat::kBmp, Pattern(fmt::kA8R8G8B8, 4, 3)),
          File(FileFormat::kDib, Pattern(fmt::kX8R8G8B8, 3, 3)), File(FileFormat::kDib, Pattern(fmt::kA8R8G8B8, 2, 5))};
}
