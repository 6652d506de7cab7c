// The demo fight level's visual part, built by the kit from its text source,
// drawn by the level viewer and compared with a reviewed golden image.

#include "tools/visual_level/level_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/code_shared/display/golden.h"
#include "tests/tools/visual_level/demo_sources.h"
#include "tools/scene_resource/model_import.h"
#include "tools/visual_level/sun_light_bake.h"
#include "tools/visual_level/visual_level_source.h"

namespace {

namespace VL = Kit::VisualLevel;

using demo_sources::ReadText;

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(VisualLevelSource, TheDemoSourceReadsAndDamagedLinesNameTheirLine) {
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(ReadText(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt"), source, error)) << error;
  ASSERT_EQ(source.templates.size(), 4u);
  EXPECT_EQ(source.templates[0].templates.size(), 7u);
  EXPECT_EQ(source.templates[1].kind, 3u);
  EXPECT_EQ(source.templates[2].kind, 4u);
  EXPECT_EQ(source.templates[3].kind, 2u);
  EXPECT_EQ(source.entities[2].templates[4], 4u);
  ASSERT_FALSE(source.sunLightMaps.empty());
  EXPECT_EQ(source.sunLightMaps[0].firstId, 100u);
  EXPECT_EQ(source.entities.size(), 10u);
  EXPECT_EQ(source.entities[9].templates[2], 40u);
  // The pond's mist, one bank by day and one by night.
  ASSERT_EQ(source.part.volumes.templates.size(), 2u);
  EXPECT_EQ(source.part.volumes.instances.size(), 2u);
  for (size_t variant = 0; variant < 2; ++variant) {
    EXPECT_EQ(source.part.volumes.templates[variant].typeCode, 0x5646u);
    EXPECT_EQ(source.part.volumes.templates[variant].layerMask, 1u << variant);
  }
  ASSERT_EQ(source.part.groups.records.size(), 4u);
  EXPECT_EQ(source.part.groups.records[3].patchIds, std::vector<uint32_t>{5});
  EXPECT_EQ(source.terrain.terrain.patches.size(), 9u);
  EXPECT_EQ(VL::WriteGroundTextures(source.terrain).size(), 9u);
  EXPECT_EQ(source.entities[2].templates[0], 2u);
  EXPECT_EQ(source.entities[2].templates[1], ~0u);
  // The day and the night: each its environment and its sunlight, the fire
  // in both, the door's lamp one for each, and the same eight pools of baked
  // light under the same ids.
  EXPECT_EQ(source.lights.instances.size(), 3u);
  ASSERT_EQ(source.lights.environments.size(), 2u);
  ASSERT_EQ(source.sunLightMaps.size(), 2u);
  ASSERT_EQ(source.lightMaps.size(), 2u);
  for (uint8_t variant = 0; variant < 2; ++variant) {
    EXPECT_EQ(source.lights.environments[variant].variant, variant);
    EXPECT_EQ(source.sunLightMaps[variant].variant, variant);
    ASSERT_EQ(source.lightMaps[variant].maps.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(source.lightMaps[variant].maps[i].id, i + 1);
  }
  uint32_t lit[2] = {0, 0};
  for (const auto& instance : source.lights.instances)
    for (uint32_t variant = 0; variant < 2; ++variant)
      if (source.lights.parameters[instance.parameter].variantMask & (1u << variant)) ++lit[variant];
  EXPECT_EQ(lit[0], 2u);
  EXPECT_EQ(lit[1], 2u);

  // The pond: one water kind and one surface of it, with the level's list.
  ASSERT_EQ(source.waterKinds.size(), 1u);
  EXPECT_EQ(source.waterKinds[0].text.lines.size(), 14u);
  ASSERT_EQ(source.part.water.records.size(), 1u);
  EXPECT_EQ(source.part.water.records[0].templateId, 1u);
  EXPECT_EQ(source.part.water.records[0].cellsA, 16u);
  const auto texts = VL::WriteWaterTexts(source, "fight");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].first, "configs/water/pond.txt");
  EXPECT_EQ(texts[1].first, "configs/water/fight.txt");
  EXPECT_EQ(texts[1].second, "1 \"pond\" \"pond.txt\"\n");

  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"template resource 1 a\n part default\nend\n", "line 2: "},
      {"template lights 1 a\nend\n", "line 1: "},
      {"entity 4\n templates 1 2 3\nend\n", "line 2: "},
      {"entity 4\n flags 300\nend\n", "line 2: "},
      {"end\n", "line 1: "},
      {"entity 4\n", "line 1: "},
      {"heightfield 2 2 0 0 1 1\nheights 1 2 3\n", "line 2: "},
      {"camera 1 2 3\n", "line 1: "},
      {"waterkind 1 pond\n Wave 1 2 x\nend\n", "line 2: "},
      {"waterkind 1 pond\n Wave 1\n", "line 2: "},
      {"waterkind 70000 pond\nend\n", "line 1: "},
      {"waterkind 1 ../pond\nend\n", "line 1: "},
      {"water 1 1 0 4 1 0 0 0\n", "line 1: "},
      {"water 1 1 4 256 1 0 0 0\n", "line 1: "},
      {"water 1 1 4 4 0 0 0 0\n", "line 1: "},
      {"group g 1 patches x\n", "line 1: "},
      {"texture ../up 4 ffffff ffffff\n", "line 1: "},
      {"texture a 4 ffffff\n", "line 1: "},
      {"pattern a b c 1 0\n", "line 1: "},
      {"layermask 2 2 1 2 3\n", "line 1: "},
      {"patch 1 40 40 0 0 0 0 0 0 0\n", "line 1: "},
      {"texture a 4 ffffff ffffff\npattern a a a 1 0\nlayermask 1 1 0\npatch 1 2 2 0 0 0 0 3 0 0\n", "line 4: "},
      {"volumefx mist smoke 0 1 1\nend\n", "line 1: "},
      {"volumefx mist fog 0 1 1\n vector 13 0 0 0\nend\n", "line 2: "},
      {"volumefx mist fog 0 1 1\n", "line 1: "},
      {"volume 1 mist 0 0\n", "line 1: "},
      {"light-state base 1 1 1 1 0 0\n", "line 1: "},
      {"light-parameter p 0 1 1 0 0\nlight a q 0 0 0 1 0\n", "line 2: "},
      {"light-environment 0 1 0 0 0 1 1 1\nlightmap 0 1 0 0 0 1 1 1 6 9 9 9\n", "line 2: "},
      {"lightmap 3 1 0 0 0 1 1 1 4 9 9 9\n", "line 1: "},
      {"sunlightmaps 0 100 6 9 9 9\n", "line 1: "},
      {"sunlightmaps 0 100 8 9 9\n", "line 1: "},
      {"sunlightmaps 0 100 8 9 9 9\nsunlightmaps 0 100 8 9 9 9\n", "line 2: "},
      {"sunlightmaps 0 100 8 9 9 9\nsunlightmaps 1 200 8 9 9 9\n", "line 2: "},
      {"sunlightmaps 0 100 8 9 9 9\nsunlightmaps 1 100 16 9 9 9\n", "line 2: "},
  };
  for (const auto& c : cases) {
    VL::Source damaged;
    EXPECT_FALSE(VL::ParseSource(c.text, damaged, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

// The demo's models and ground textures in a fresh folder, and the level's
// files (template pack, visual part, water texts) written by the kit from its
// text source with the ground's sunlight baked, as kst-visual writes them.
std::filesystem::path BuildDemoFolder(VL::Source& source, const std::string& tag) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kst_level_view_" + tag + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "models" / "demo");
  std::filesystem::create_directories(folder / "textures");
  for (const char* model : {"building", "building_roof", "building_shadow", "crate", "crate_shadow", "door_leaf",
                            "rifle", "lookout", "lookout_shadow", "ladder", "ladder_shadow"}) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Kit::SceneResource::ImportModel(std::string(KST_DEMO_DIR) + "/models/" + model + ".obj", bytes, error))
        << error;
    WriteFile(folder / "models" / "demo" / (std::string(model) + ".fknc"), bytes);
  }
  std::string error;
  EXPECT_TRUE(VL::ParseSource(ReadText(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt"), source, error));
  EXPECT_TRUE(VL::BakeSunLight(source, VL::ModelsUnder(folder.string()), error)) << error;
  WriteFile(folder / "fight.vtp", VL::WriteTemplatePack(source));
  WriteFile(folder / "fight.vis", VL::WriteVisualPart(source));
  std::filesystem::create_directories(folder / "configs");
  WriteFile(folder / "configs" / "fight.deg", VL::WriteGroundMaterialTable(source.terrain));
  for (const auto& [name, bytes] : VL::WriteGroundTextures(source.terrain))
    WriteFile(folder / "textures" / (name + ".dds"), bytes);
  for (const auto& [name, bytes] : VL::WriteSceneTextures(source.terrain))
    WriteFile(folder / "textures" / (name + ".dds"), bytes);
  for (const auto& [name, body] : VL::WriteWaterTexts(source, "fight")) {
    std::filesystem::create_directories((folder / name).parent_path());
    WriteFile(folder / name, std::vector<uint8_t>(body.begin(), body.end()));
  }
  return folder;
}

// A view of the demo level (160 x 120 unless given) from the eye towards the
// target; the published light maps too when asked for.
bool RenderDemoView(const std::string& tag, const std::array<float, 3>& eye, const std::array<float, 3>& target,
                    std::vector<uint32_t>& pixels, std::string& error, uint32_t width = 160, uint32_t height = 120,
                    std::vector<VL::PublishedLightMap>* lightMaps = nullptr) {
  VL::Source source;
  const std::filesystem::path folder = BuildDemoFolder(source, tag);
  VL::ViewRequest request;
  request.dataRoot = folder.string();
  request.level = "fight";
  request.width = width;
  request.height = height;
  request.eye = eye;
  request.target = target;
  const bool drawn = VL::RenderLevelView(source, request, pixels, error, lightMaps);
  std::filesystem::remove_all(folder);
  return drawn;
}

TEST(LevelViewGl, TheDemoFightLevelRendersLikeTheGoldenImage) {
  std::vector<uint32_t> pixels;
  std::string error;
  ASSERT_TRUE(RenderDemoView("", {90.0f, 50.0f, -110.0f}, {15.0f, 10.0f, -10.0f}, pixels, error)) << error;
  // Rasterisers differ a little at edges.
  golden_test::ExpectGolden("fight_level", pixels, 160, 120, 12);
}

TEST(LevelViewGl, TheDemoFightLevelsGroundFromAboveRendersLikeTheGoldenImage) {
  std::vector<uint32_t> pixels;
  std::string error;
  ASSERT_TRUE(RenderDemoView("ground_", {60.0f, 240.0f, -300.0f}, {0.0f, 0.0f, -40.0f}, pixels, error)) << error;
  golden_test::ExpectGolden("fight_level_terrain", pixels, 160, 120, 12);
}

// The pond west of the building, seen across the water towards the house.
TEST(LevelViewGl, TheDemoPondRendersLikeTheGoldenImage) {
  std::vector<uint32_t> pixels;
  std::string error;
  ASSERT_TRUE(RenderDemoView("pond_", {-150.0f, 70.0f, -270.0f}, {-70.0f, 0.0f, -90.0f}, pixels, error)) << error;
  golden_test::ExpectGolden("fight_pond", pixels, 160, 120, 12);
}

TEST(LevelViewGl, TheDemoLightsAndLightMapMatchTheirGoldenImage) {
  // The front of the building, where the lamp and the fire reach.
  constexpr uint32_t kWidth = 128;
  std::vector<uint32_t> pixels;
  std::vector<VL::PublishedLightMap> lightMaps;
  std::string error;
  ASSERT_TRUE(
      RenderDemoView("lights_", {80.0f, 40.0f, -100.0f}, {20.0f, 12.0f, -20.0f}, pixels, error, kWidth, 96, &lightMaps))
      << error;
  // The eight pools of light, the shade's map and the nine patches' sunlight.
  ASSERT_EQ(lightMaps.size(), 18u);
  const VL::PublishedLightMap& map = lightMaps[0];
  EXPECT_EQ(map.id, 1);
  EXPECT_EQ(lightMaps[7].width, 64u);
  ASSERT_EQ(map.width, 32u);
  ASSERT_EQ(map.height, 32u);
  // The pool's centre: the colour normalised, its brightness in alpha.
  const uint32_t centre = map.pixels[16 * 32 + 16];
  EXPECT_NEAR(static_cast<int>(centre >> 16 & 0xFF), 255, 8);
  EXPECT_NEAR(static_cast<int>(centre >> 24), 240, 24);

  // The light map, and its alpha as grey below it, set into the view's
  // top-left corner (the sky).
  for (uint32_t y = 0; y < map.height; ++y) {
    for (uint32_t x = 0; x < map.width; ++x) {
      const uint32_t texel = map.pixels[y * map.width + x];
      const uint32_t a = texel >> 24;
      pixels[y * kWidth + x] = 0xFF000000u | (texel & 0xFFFFFFu);
      pixels[(y + map.height) * kWidth + x] = 0xFF000000u | a << 16 | a << 8 | a;
    }
  }
  // Rasterisers differ a little at edges.
  golden_test::ExpectGolden("fight_lights", pixels, kWidth, 96, 12);
}

}  // namespace
