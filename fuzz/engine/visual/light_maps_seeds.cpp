/*
 * Writes one light-map block for each version from 1 to 4, then a block left at its defaults.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/light_scene/light_scene_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::string error;
  LightScene::LightMap map;
  map.id = 7;
  map.extra = {1, 2};
  LightScene::EncodeImage(LightScene::LightPoolPixels(8, {200, 100, 50}), 8, 8, 4, 0, map.image, error);
  for (uint8_t version = 1; version <= 4; ++version) {
    LightScene::LightMapBlock block;
    block.version = version;
    block.maps = {map, map};
    // Both maps are copies with id 7, so the second is renumbered to keep the ids distinct.
    block.maps[1].id = 8;
    seeds.push_back(LightScene::LightMapBlockBytes(block));
  }
  seeds.push_back(LightScene::LightMapBlockBytes({}));
  return seeds;
}
