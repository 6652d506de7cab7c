// The ground's sunlight baked into light maps: the share of the sun a
// point of the ground gets, the maps and placements a source gains, and the
// demo's crates and building shading the ground north-east of them.

#include "tools/visual_level/sun_light_bake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "engine/visual/light_map_codec.h"
#include "engine/visual/light_maps.h"
#include "engine/visual/light_scene.h"
#include "tools/light_scene/light_scene_writer.h"
#include "tests/tools/visual_level/demo_sources.h"

namespace sun_light_test {
namespace {

namespace VL = Kit::VisualLevel;
using Vec = std::array<float, 3>;
using Triangle = std::array<Vec, 3>;

using demo_sources::ReadText;

// A horizontal square of side 2 x half at height y, centred over (x, z).
std::vector<Triangle> Roof(float x, float y, float z, float half) {
  const Vec a{x - half, y, z - half}, b{x + half, y, z - half}, c{x + half, y, z + half}, d{x - half, y, z + half};
  return {{a, b, c}, {a, c, d}};
}

TEST(SunLightBake, TheShareOfTheSunIsTheUnstoppedRaysTimesTheCosine) {
  const Vec up{0.0f, 1.0f, 0.0f};
  const Vec overhead{0.0f, 1.0f, 0.0f};
  const float c = std::sqrt(0.5f);
  const Vec slanting{c, c, 0.0f};
  const struct {
    const char* what;
    Vec towardsSun;
    std::vector<Triangle> triangles;
    float share;
  } cases[] = {
      {"an open sky overhead", overhead, {}, 1.0f},
      {"an open sky at 45 degrees", slanting, {}, c},
      {"the sun below the horizon", {c, -c, 0.0f}, {}, 0.0f},
      {"a roof over the point", overhead, Roof(0, 5, 0, 3), 0.0f},
      {"a roof beside the point", overhead, Roof(10, 5, 0, 3), 1.0f},
      {"a roof below the point", overhead, Roof(0, -5, 0, 3), 1.0f},
      // The rays leave from the corners of a square of side 4 around the
      // point: a roof over x >= 0 stops the two on that side.
      {"a roof's edge over the point", overhead, Roof(3, 5, 0, 3), 0.5f},
      {"a roof on the side away from the slanting sun", slanting, Roof(-6, 5, 0, 3), c},
      {"a roof in the slanting sun's path", slanting, Roof(5, 5, 0, 3), 0.0f},
  };
  for (const auto& test : cases) {
    EXPECT_NEAR(VL::SunlitShare({0, 0, 0}, up, test.towardsSun, 4.0f, test.triangles), test.share, 1e-5f) << test.what;
  }
}

// A source of one 4 x 4 cell patch (20 x 20 units from (0, 0)), a sun
// straight down and one entity whose shadow model, a box 0.8 wide and 2
// high, is scaled 5 times over the patch's middle.
constexpr const char* kSource =
    "light-environment 0 1 0.2 0.2 0.2 0.8 0.4 0.2\n"
    "light-sun 0 0 -1 0\n"
    "texture g 4 808080 808080\n"
    "pattern g g g 1 0\n"
    "layermask 1 1 0\n"
    "patch 7 4 4 0 0 0 0 0 0 0\n"
    "template shadow 9 box_shadow\n"
    "  part default 0 models\\box.fknc\n"
    "end\n"
    "entity 3\n"
    "  templates -1 -1 -1 -1 9\n"
    "  position 10 0 10\n"
    "  scale 5\n"
    "end\n"
    "sunlightmaps 0 40 8 30 20 10\n";

VL::OccluderReader UnitBox(std::vector<std::string>* asked = nullptr) {
  return [asked](const std::string& asset, VL::Occluder& box, std::string&) {
    if (asked != nullptr) asked->push_back(asset);
    box.points = {{-0.4f, 0, -0.4f}, {0.4f, 0, -0.4f}, {0.4f, 0, 0.4f}, {-0.4f, 0, 0.4f},
                  {-0.4f, 2, -0.4f}, {0.4f, 2, -0.4f}, {0.4f, 2, 0.4f}, {-0.4f, 2, 0.4f}};
    box.indices = {4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3};
    return true;
  };
}

// The decoded texels of a light map, as the light-map workers read it.
std::vector<uint8_t> Decode(const Kit::LightScene::LightMap& map, uint32_t& width) {
  CLightMapImage image;
  if (!image.Decode(map.image.data(), static_cast<uint32_t>(map.image.size()))) return {};
  width = image.GetWidth();
  return std::vector<uint8_t>(image.GetBuffer(), image.GetBuffer() + image.GetSize());
}

TEST(SunLightBake, EveryPatchGetsItsSunlitMapAndTheSharedShadeMap) {
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(kSource, source, error)) << error;
  EXPECT_TRUE(source.lightMaps[0].maps.empty());
  std::vector<std::string> asked;
  ASSERT_TRUE(VL::BakeSunLight(source, UnitBox(&asked), error)) << error;
  EXPECT_EQ(asked, std::vector<std::string>{"models\\box.fknc"});

  const auto& maps = source.lightMaps[0].maps;
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].id, 40u);
  EXPECT_EQ(maps[1].id, 41u);
  EXPECT_FLOAT_EQ(maps[1].box[0], 0.0f);
  EXPECT_FLOAT_EQ(maps[1].box[5], 20.0f);
  const auto& terrain = source.terrain.terrain;
  ASSERT_EQ(terrain.lightMaps.sets.size(), 1u);
  ASSERT_EQ(terrain.lightMaps.sets[0].size(), 1u);
  ASSERT_TRUE(terrain.lightMaps.sets[0][0].has_value());
  EXPECT_EQ(terrain.lightMaps.sets[0][0]->idA, 41u);
  EXPECT_EQ(terrain.lightMaps.sets[0][0]->idB, 40u);
  EXPECT_EQ(terrain.patches[0].lightMaps, std::vector<uint32_t>{0});

  // The shade's map holds its colour (B, G, R bytes); the patch's the sun's
  // colour where the box does not stand (a corner) and nothing under it
  // (x and z 8 to 12; texel 3 covers 7.5 to 10, row 4 z 10 to 7.5).
  uint32_t width = 0;
  const std::vector<uint8_t> shade = Decode(maps[0], width);
  ASSERT_EQ(width, 4u);
  EXPECT_EQ(std::vector<uint8_t>(shade.begin(), shade.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
  const std::vector<uint8_t> sun = Decode(maps[1], width);
  ASSERT_EQ(width, 8u);
  const auto texel = [&](uint32_t x, uint32_t y) { return &sun[(size_t{y} * width + x) * 4]; };
  EXPECT_NEAR(texel(0, 0)[0], 0.2f * 255, 2);
  EXPECT_NEAR(texel(0, 0)[1], 0.4f * 255, 2);
  EXPECT_NEAR(texel(0, 0)[2], 0.8f * 255, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(texel(3, 4)[i], 0) << i;
}

// A night beside the day: the moon, faint and blue, falls southwards
// (towards -z, 45 degrees down); the shade gets less light too.
TEST(SunLightBake, ANightVariantGetsItsOwnMapsUnderTheSameIdsAndTheLevelHoldsTheChosenOne) {
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(std::string(kSource) + "light-environment 1 1 0.02 0.02 0.05 0.1 0.12 0.3\n"
                                                     "light-sun 1 0 -1 -1\n"
                                                     "sunlightmaps 1 40 8 4 5 12\n",
                              source, error))
      << error;
  ASSERT_TRUE(VL::BakeSunLight(source, UnitBox(), error)) << error;
  ASSERT_EQ(source.lightMaps.size(), 2u);
  const auto& day = source.lightMaps[0].maps;
  const auto& night = source.lightMaps[1].maps;
  ASSERT_EQ(day.size(), 2u);
  ASSERT_EQ(night.size(), 2u);
  EXPECT_EQ(night[0].id, 40u);
  EXPECT_EQ(night[1].id, 41u);
  // One placement for the patch: its ids name the chosen variant's maps.
  ASSERT_EQ(source.terrain.terrain.lightMaps.sets.size(), 1u);
  EXPECT_EQ(source.terrain.terrain.lightMaps.sets[0].size(), 1u);

  uint32_t width = 0;
  const std::vector<uint8_t> shade = Decode(night[0], width);
  ASSERT_EQ(width, 4u);
  EXPECT_EQ(std::vector<uint8_t>(shade.begin(), shade.begin() + 4), (std::vector<uint8_t>{12, 5, 4, 255}));
  // The moon's light at 45 degrees (cosine 0.71) reaches the ground beside
  // the box; the shadow of its top (8 to 12 across, 10 high) lies 10 units
  // south of it (z 0 to 2.5: texel (3, 7)), where the day's sun shone.
  const std::vector<uint8_t> moon = Decode(night[1], width);
  ASSERT_EQ(width, 8u);
  const auto texel = [&](uint32_t x, uint32_t y) { return &moon[(size_t{y} * width + x) * 4]; };
  EXPECT_NEAR(texel(3, 2)[0], 0.3f * 255 * 0.7071f, 3);
  EXPECT_NEAR(texel(3, 2)[2], 0.1f * 255 * 0.7071f, 3);
  EXPECT_NEAR(texel(3, 4)[0], 0.3f * 255 * 0.7071f, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(texel(3, 7)[i], 0) << i;
  const std::vector<uint8_t> sun = Decode(day[1], width);
  EXPECT_NEAR(sun[(size_t{7} * width + 3) * 4 + 2], 0.8f * 255, 2);
  // Written and read back: the level holds the variant its load asks for,
  // its environment and its maps under the shared ids.
  const std::vector<uint8_t> bytes = [&] {
    Kit::LightScene::Section lights = source.lights;
    for (const auto& block : source.lightMaps) lights.blocks.push_back(Kit::LightScene::LightMapBlockBytes(block));
    return Kit::LightScene::LightSceneBytes(lights);
  }();
  for (int32_t variant : {0, 1}) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    Visual::CLightScene scene(stream, variant);
    ASSERT_TRUE(scene.GetError().empty()) << scene.GetError();
    const auto& entries = scene.GetLightMaps(static_cast<uint32_t>(variant)).GetEntries();
    ASSERT_EQ(entries.size(), 2u) << variant;
    EXPECT_EQ(entries.begin()->first, 40);
    EXPECT_EQ(entries.rbegin()->first, 41);
    const auto& chosen = variant == 0 ? day[1] : night[1];
    EXPECT_EQ(entries.rbegin()->second.image, chosen.image) << variant;
    EXPECT_TRUE(scene.GetLightMaps(static_cast<uint32_t>(1 - variant)).GetEntries().empty()) << variant;
  }
}

TEST(SunLightBake, AShadowModelThatCannotBeReadIsNamed) {
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(kSource, source, error)) << error;
  const VL::OccluderReader missing = [](const std::string&, VL::Occluder&, std::string& why) {
    why = "it is not there";
    return false;
  };
  EXPECT_FALSE(VL::BakeSunLight(source, missing, error));
  EXPECT_EQ(error, "the shadow model models\\box.fknc of entity 3: it is not there");
  EXPECT_FALSE(VL::BakeSunLight(source, VL::ModelsUnder("/nonexistent"), error));
  EXPECT_NE(error.find("/nonexistent/models/box.fknc is missing"), std::string::npos) << error;
  const std::string junk = ::testing::TempDir() + "sun_light_junk";
  std::filesystem::create_directories(junk + "/models");
  std::ofstream(junk + "/models/box.fknc") << "not a model";
  EXPECT_FALSE(VL::BakeSunLight(source, VL::ModelsUnder(junk), error));
  EXPECT_NE(error.find("models/box.fknc: "), std::string::npos) << error;

  // No request, no maps and no models read.
  VL::Source plain;
  ASSERT_TRUE(VL::ParseSource(
      "texture g 4 808080 808080\npattern g g g 1 0\nlayermask 1 1 0\npatch 7 4 4 0 0 0 0 0 0 0\n", plain, error));
  EXPECT_TRUE(VL::BakeSunLight(plain, missing, error));
  EXPECT_TRUE(plain.terrain.terrain.patches[0].lightMaps.empty());
}

// The demo's Old Mine: the crates and the building, through their shadow
// models, shade the ground north-east of them in the afternoon sun.
TEST(SunLightBake, TheDemoCratesAndBuildingShadeTheGround) {
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(ReadText(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt"), source, error)) << error;
  const VL::OccluderReader models = demo_sources::Models();
  ASSERT_TRUE(VL::BakeSunLight(source, models, error)) << error;
  // Patch 5 covers x and z from -75 to 75; its map is the fifth after the
  // shade's.
  const auto& maps = source.lightMaps[0].maps;
  const auto found = std::find_if(maps.begin(), maps.end(), [](const auto& map) { return map.id == 105u; });
  ASSERT_NE(found, maps.end());
  uint32_t width = 0;
  const std::vector<uint8_t> sun = Decode(*found, width);
  ASSERT_EQ(width, 64u);
  const auto red = [&](float x, float z) {
    const auto column = static_cast<uint32_t>((x + 75.0f) / 150.0f * 64.0f);
    const auto row = static_cast<uint32_t>((75.0f - z) / 150.0f * 64.0f);
    return sun[(size_t{row} * width + column) * 4 + 2];
  };
  // Where the ray towards the sun passes through the lower crate's top, and
  // through the building; the open ground south of both.
  EXPECT_EQ(red(70.0f, -11.2f), 0);
  EXPECT_EQ(red(50.0f, 10.0f), 0);
  EXPECT_GT(red(70.0f, -40.0f), 90);
}

}  // namespace
}  // namespace sun_light_test
