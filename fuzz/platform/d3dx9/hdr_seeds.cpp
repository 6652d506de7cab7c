#include <string>

#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  // Our writer makes flat scan lines; a run-length one (a run and a literal
  // stretch per component) is added by hand.
  const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n";
  std::vector<uint8_t> rle(header.begin(), header.end());
  for (const uint8_t byte : {2, 2, 0, 8}) rle.push_back(byte);
  for (int component = 0; component < 4; ++component) {
    for (const uint8_t byte : {0x85, 0x40, 3, 1, 2, 3}) rle.push_back(byte);
  }
  return {File(FileFormat::kHdr, Pattern(fmt::kA32B32G32R32F, 9, 4)), rle};
}
