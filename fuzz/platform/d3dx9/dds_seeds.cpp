/*
 * Encodes eight DDS files across block-compressed, plain and floating-point formats, among them a
 * cube and a volume texture.
 */
#include "fuzz/platform/d3dx9/image_seed_kit.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  // The five levels of the 16x8 image end at 1x1, well below a 4x4 block.
  return {
      File(FileFormat::kDds, Pattern(fmt::kDXT1, 16, 8, 5)),
      File(FileFormat::kDds, Pattern(fmt::kDXT5, 5, 5, 3)),
      File(FileFormat::kDds, Pattern(fmt::kDXT3, 8, 8, 1, ResourceType::kCubeTexture)),
      File(FileFormat::kDds, Pattern(fmt::kA8R8G8B8, 8, 4, 4)),
      File(FileFormat::kDds, Pattern(fmt::kR5G6B5, 3, 3, 2)),
      File(FileFormat::kDds, Pattern(fmt::kL8, 4, 4, 1, ResourceType::kVolumeTexture, 4)),
      File(FileFormat::kDds, Pattern(fmt::kV8U8, 4, 2)),
      File(FileFormat::kDds, Pattern(fmt::kA16B16G16R16F, 2, 2, 2)),
  };
}
