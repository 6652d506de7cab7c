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

#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_codecs.h"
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

std::string GoldenPath() {
  std::string path = __FILE__;
  return path.substr(0, path.find_last_of('/')) + "/golden/fight_level.png";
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
  const std::string actual = ::testing::TempDir() + "fight_level_actual.png";
  if (drawn) VL::WritePixelsPng(actual, pixels, request.width, request.height);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(drawn) << error;

  std::ifstream in(GoldenPath(), std::ios::binary);
  const std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(golden.empty()) << "no golden image; review " << actual;
  d3dx9::Image image;
  d3dx9::ImageInfo info;
  ASSERT_EQ(d3dx9::DecodePng(golden.data(), golden.size(), &image, info), d3dx9::kOk);
  ASSERT_EQ(info.width, request.width);
  ASSERT_EQ(info.height, request.height);
  // Rasterisers differ a little at edges: a pixel may be off by 12 per
  // channel, and at most one in a hundred may differ by more.
  const auto* expected = reinterpret_cast<const uint32_t*>(image.Bytes().data());
  int far = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((pixels[i] >> shift) & 0xFF) - static_cast<int>((expected[i] >> shift) & 0xFF)) >
          12) {
        ++far;
        break;
      }
    }
  }
  EXPECT_LE(far, static_cast<int>(pixels.size() / 100)) << "see " << actual;
}

}  // namespace
