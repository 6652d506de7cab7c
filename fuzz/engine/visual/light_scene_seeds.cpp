/*
 * Builds starting inputs for the light-scene reader: a choice byte, then the same section written
 * in the byte order that its top bit asks for. The section holds two instances with one name, and
 * a seven-byte image ahead of a properly encoded one.
 */
#include <cstdint>
#include <vector>

#include "tools/light_scene/light_scene_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  LightScene::Section section;
  section.environments.resize(2);
  section.environments[1].variant = 1;
  LightScene::Parameter lamp;
  lamp.name = "lamp";
  lamp.variantMask = 3;
  lamp.wave = 2;
  section.parameters = {lamp};
  LightScene::Instance light;
  light.name = "a";
  section.instances = {light, light};
  LightScene::LightMapBlock block;
  block.maps.resize(1);
  block.maps[0].image = {'P', 'G', 'F', 0x37, 1, 2, 3};
  std::string error;
  LightScene::LightMap good;
  good.id = 2;
  LightScene::EncodeImage(LightScene::LightPoolPixels(4, {255, 128, 0}), 4, 4, 4, 0, good.image, error);
  block.maps.push_back(good);
  section.blocks = {LightScene::LightMapBlockBytes(block), LightScene::LightMapBlockBytes({})};

  std::vector<std::vector<uint8_t>> seeds;
  // The low four bits pick the variant, so 0x80 is variant 0 in the other byte order and 12 lies
  // outside 0 to 7.
  for (uint8_t variant : {0, 1, 0x80, 12}) {
    std::vector<uint8_t> seed = {variant};
    const std::vector<uint8_t> bytes = LightScene::LightSceneBytes(section, (variant & 0x80) != 0);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
  }
  seeds.push_back({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  return seeds;
}
