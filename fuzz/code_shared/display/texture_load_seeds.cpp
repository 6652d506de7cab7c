/*
 * Generates small patterned images, wraps them as DDS or BMP files and puts two selector bytes in
 * front of each.
 */
#include <cstdint>
#include <vector>

#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  // Two leading bytes: requested type, level skip.
  auto seed = [](uint8_t type, uint8_t skip, std::vector<uint8_t> file) {
    file.insert(file.begin(), {type, skip});
    return file;
  };
  // The selector bytes are indices into the target's tables, not the values themselves: 3 as the
  // second byte picks a skip of 128. In 0x10 the low two bits pick type 0, while the set bit
  // changes the requested format from 26 to 0.
  return {
      seed(0, 0, File(FileFormat::kDds, Pattern(fmt::kDXT1, 5, 5, 1))),
      seed(0, 0, File(FileFormat::kDds, Pattern(fmt::kDXT5, 16, 8, 5))),
      seed(0, 0, File(FileFormat::kDds, Pattern(fmt::kA8R8G8B8, 8, 4, 4))),
      seed(1, 1, File(FileFormat::kDds, Pattern(fmt::kA8R8G8B8, 8, 8, 4, ResourceType::kCubeTexture))),
      seed(2, 0, File(FileFormat::kDds, Pattern(fmt::kDXT3, 8, 8, 1, ResourceType::kCubeTexture))),
      seed(3, 0, File(FileFormat::kDds, Pattern(fmt::kL8, 4, 4, 1, ResourceType::kVolumeTexture, 4))),
      seed(0, 3, File(FileFormat::kDds, Pattern(fmt::kR5G6B5, 3, 3, 2))),
      seed(0x10, 2, File(FileFormat::kBmp, Pattern(fmt::kX8R8G8B8, 8, 8))),
  };
}
