#include <cstring>
#include <string>

#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  // Our writer makes little-endian colour files; a big-endian grey one is
  // added by hand.
  const std::string header = "Pf\n2 1\n1.0\n";
  std::vector<uint8_t> grey(header.begin(), header.end());
  for (const uint8_t byte : {0x3F, 0x80, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00}) grey.push_back(byte);
  return {File(FileFormat::kPfm, Pattern(fmt::kA32B32G32R32F, 5, 3)), grey};
}
