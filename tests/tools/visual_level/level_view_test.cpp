// The demo fight level's visual part, built by the kit from its text source,
// drawn by the level viewer and compared with a reviewed golden image.

#include "tools/visual_level/level_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/code_shared/display/golden.h"
#include "tools/scene_resource/model_import.h"
#include "tools/visual_level/visual_level_source.h"

namespace {

namespace VL = Kit::VisualLevel;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(VisualLevelSource, TheDemoSourceReadsAndDamagedLinesNameTheirLine) {
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(ReadText(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt"), source, error)) << error;
  ASSERT_EQ(source.templates.size(), 1u);
  EXPECT_EQ(source.templates[0].templates.size(), 3u);
  EXPECT_EQ(source.entities.size(), 5u);
  EXPECT_EQ(source.part.groups.records.size(), 2u);
  EXPECT_EQ(source.entities[1].templates[0], 2u);
  EXPECT_EQ(source.entities[1].templates[1], ~0u);
  EXPECT_EQ(source.lights.instances.size(), 2u);
  ASSERT_EQ(source.lightMaps.size(), 1u);
  EXPECT_EQ(source.lightMaps[0].maps.size(), 8u);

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
      {"light-state base 1 1 1 1 0 0\n", "line 1: "},
      {"light-parameter p 0 1 1 0 0\nlight a q 0 0 0 1 0\n", "line 2: "},
      {"light-environment 0 1 0 0 0 1 1 1\nlightmap 0 1 0 0 0 1 1 1 6 9 9 9\n", "line 2: "},
      {"lightmap 3 1 0 0 0 1 1 1 4 9 9 9\n", "line 1: "},
  };
  for (const auto& c : cases) {
    VL::Source damaged;
    EXPECT_FALSE(VL::ParseSource(c.text, damaged, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

// The demo fight level's models, ".vtp" and visual part in a folder of
// their own, as the demo builder lays them out.
void BuildDemoFolder(const std::filesystem::path& folder, VL::Source& source) {
  std::filesystem::create_directories(folder / "models" / "demo");
  for (const char* model : {"building", "crate", "rifle"}) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Kit::SceneResource::ImportModel(std::string(KST_DEMO_DIR) + "/models/" + model + ".obj", bytes, error))
        << error;
    WriteFile(folder / "models" / "demo" / (std::string(model) + ".fknc"), bytes);
  }
  std::string error;
  ASSERT_TRUE(VL::ParseSource(ReadText(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt"), source, error));
  WriteFile(folder / "fight.vtp", VL::WriteTemplatePack(source));
  WriteFile(folder / "fight.vis", VL::WriteVisualPart(source));
}

TEST(LevelViewGl, TheDemoFightLevelRendersLikeTheGoldenImage) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kst_level_view_" + std::to_string(::getpid()));
  VL::Source source;
  std::string error;
  BuildDemoFolder(folder, source);
  if (HasFatalFailure()) return;

  VL::ViewRequest request;
  request.dataRoot = folder.string();
  request.level = "fight";
  request.width = 160;
  request.height = 120;
  request.eye = {9.0f, 5.0f, -11.0f};
  request.target = {1.5f, 1.0f, -1.0f};
  std::vector<uint32_t> pixels;
  const bool drawn = VL::RenderLevelView(source, request, pixels, error);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(drawn) << error;

  // Rasterisers differ a little at edges.
  golden_test::ExpectGolden("fight_level", pixels, request.width, request.height, 12);
}

TEST(LevelViewGl, TheDemoLightsAndLightMapMatchTheirGoldenImage) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kst_level_lights_" + std::to_string(::getpid()));
  VL::Source source;
  std::string error;
  BuildDemoFolder(folder, source);
  if (HasFatalFailure()) return;

  // The front of the building, where the lamp and the fire reach.
  VL::ViewRequest request;
  request.dataRoot = folder.string();
  request.level = "fight";
  request.width = 128;
  request.height = 96;
  request.eye = {8.0f, 4.0f, -10.0f};
  request.target = {2.0f, 1.2f, -2.0f};
  std::vector<uint32_t> pixels;
  std::vector<VL::PublishedLightMap> lightMaps;
  const bool drawn = VL::RenderLevelView(source, request, pixels, error, &lightMaps);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(drawn) << error;
  ASSERT_EQ(lightMaps.size(), 8u);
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
      pixels[y * request.width + x] = 0xFF000000u | (texel & 0xFFFFFFu);
      pixels[(y + map.height) * request.width + x] = 0xFF000000u | a << 16 | a << 8 | a;
    }
  }
  // Rasterisers differ a little at edges.
  golden_test::ExpectGolden("fight_lights", pixels, request.width, request.height, 12);
}

}  // namespace
