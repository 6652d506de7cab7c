/*
 * Encodes three starting images: an 8 by 8 picture with four channels at quality 0 and again at 4,
 * and an even 4 by 4 one with three channels.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/light_scene/light_scene_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::string error;
  for (uint32_t quality : {0u, 4u}) {
    std::vector<uint8_t> image;
    LightScene::EncodeImage(LightScene::LightPoolPixels(8, {255, 200, 100}), 8, 8, 4, quality, image, error);
    seeds.push_back(image);
  }
  std::vector<uint8_t> rgb;
  LightScene::EncodeImage(std::vector<uint8_t>(4 * 4 * 3, 90), 4, 4, 3, 0, rgb, error);
  seeds.push_back(rgb);
  return seeds;
}
