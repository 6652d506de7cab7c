#include <string>

#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  // Our writer makes colour files; a grey one with a comment and a colour
  // one with a small sample range are added by hand.
  const std::string grey = "P5\n# made by hand\n3 2\n255\n\x01\x02\x03\x04\x05\x06";
  const std::string ranged = "P6 1 1 100 \x12\x34\x56";
  return {File(FileFormat::kPpm, Pattern(fmt::kX8R8G8B8, 7, 5)), File(FileFormat::kPpm, Pattern(fmt::kA8R8G8B8, 1, 3)),
          std::vector<uint8_t>(grey.begin(), grey.end()), std::vector<uint8_t>(ranged.begin(), ranged.end())};
}
