/*
 * Builds two terrain sections as starting inputs: one small terrain with patterns, textures,
 * masks, light maps, patches and decals, and one left at its defaults. Patches a and b name each
 * other as neighbours and both carry border entries, while line has a size of zero in one
 * direction.
 */
#include <cstdint>
#include <vector>

#include "tools/terrain_sections/terrain_section_writer.h"

using namespace Kit;
using namespace Kit::TerrainSections;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  Terrain t;
  t.patterns = {{0, 1, 0, 0.0f, 1.0f, 1.0f, "mud"}};
  t.textures = {std::string("grass"), std::nullopt};
  t.maskImages = {{1, 2, 3, 4}};
  t.maskPlacements = {{0, {1, 1, 0, 0}, 0, 0}};
  t.lightMaps.version = 4;
  t.lightMaps.sets = {{LightMapPlacement{}, std::nullopt}, {std::nullopt}};
  Patch a = FlatPatch(1, 2, 2, 100, 5.0f, 819.175f, {0, 0, 0});
  Patch b = FlatPatch(2, 2, 2, 200, 5.0f, 819.175f, {10, 0, 0});
  a.neighbours = {2};
  a.border[2] = {0, 0, 255, 0};
  a.border[4] = {0, 1, 255, 0};
  b.neighbours = {1};
  b.border[3] = {0, 1, 255, 0};
  b.flags = 4 | 16;
  Patch line = FlatPatch(3, 3, 0, 50, 5.0f, 819.175f, {0, 0, 20});
  t.patches = {a, b, line};
  t.decals.pairs = {{1, "road", "road_n"}};
  t.decals.templates = {{1, 0, 1, 4, 4, {0, 0, 1, 1}, 1}};
  // The seven decals share template 1 and sit 150 apart, from x = 0 to x = 900; the layer mask is
  // 2 for even i and 1 for odd.
  for (int i = 0; i < 7; ++i) {
    Decal d;
    d.templateId = 1;
    d.layerMask = i % 2 == 0 ? 2u : 1u;
    d.x = 150.0f * static_cast<float>(i);
    t.decals.decals.push_back(d);
  }
  LevelStream::CByteWriter out;
  WriteTerrain(out, t);
  seeds.push_back(out.TakeBytes());
  LevelStream::CByteWriter empty;
  WriteTerrain(empty, Terrain{});
  seeds.push_back(empty.TakeBytes());
  return seeds;
}
