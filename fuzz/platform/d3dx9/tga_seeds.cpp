#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  // Our writer makes uncompressed files; a small run-length, bottom-up,
  // colour-mapped file is added by hand.
  std::vector<uint8_t> mapped = {0, 1, 9, 0,   0, 2, 0, 24,  0, 0,    0, 0,    3, 0, 2,
                                 0, 8, 0, 255, 0, 0, 0, 255, 0, 0x82, 1, 0x02, 0, 1, 0};
  return {File(FileFormat::kTga, Pattern(fmt::kA8R8G8B8, 7, 5)), File(FileFormat::kTga, Pattern(fmt::kX8R8G8B8, 4, 4)),
          mapped};
}
