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
  ASSERT_EQ(source.templates.size(), 2u);
  EXPECT_EQ(source.templates[0].templates.size(), 3u);
  EXPECT_EQ(source.templates[1].kind, 2u);
  EXPECT_EQ(source.entities.size(), 6u);
  EXPECT_EQ(source.entities[5].templates[2], 40u);
  ASSERT_EQ(source.part.volumes.templates.size(), 1u);
  EXPECT_EQ(source.part.volumes.templates[0].typeCode, 0x5646u);
  EXPECT_EQ(source.part.volumes.instances.size(), 1u);
  EXPECT_EQ(source.part.groups.records.size(), 2u);
  EXPECT_EQ(source.entities[1].templates[0], 2u);
  EXPECT_EQ(source.entities[1].templates[1], ~0u);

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
      {"volumefx mist smoke 0 1 1\nend\n", "line 1: "},
      {"volumefx mist fog 0 1 1\n vector 13 0 0 0\nend\n", "line 2: "},
      {"volumefx mist fog 0 1 1\n", "line 1: "},
      {"volume 1 mist 0 0\n", "line 1: "},
  };
  for (const auto& c : cases) {
    VL::Source damaged;
    EXPECT_FALSE(VL::ParseSource(c.text, damaged, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

TEST(LevelViewGl, TheDemoFightLevelRendersLikeTheGoldenImage) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kst_level_view_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "models" / "demo");
  for (const char* model : {"building", "crate", "rifle"}) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Kit::SceneResource::ImportModel(std::string(KST_DEMO_DIR) + "/models/" + model + ".obj", bytes, error))
        << error;
    WriteFile(folder / "models" / "demo" / (std::string(model) + ".fknc"), bytes);
  }
  VL::Source source;
  std::string error;
  ASSERT_TRUE(VL::ParseSource(ReadText(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt"), source, error));
  WriteFile(folder / "fight.vtp", VL::WriteTemplatePack(source));
  WriteFile(folder / "fight.vis", VL::WriteVisualPart(source));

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

}  // namespace
