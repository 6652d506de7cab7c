// kst-visual SOURCE FOLDER LEVEL: writes FOLDER/LEVEL.vtp (the template pack),
// FOLDER/LEVEL.vis (the level stream's visual part) and FOLDER/configs/LEVEL.deg
// (the ground materials) from a text source,
// the level's water texts below FOLDER/configs/water when it has water, and
// the terrain's textures as FOLDER/textures/NAME.dds. The ground's sunlight
// is baked with the shadow models already built in FOLDER.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/visual_level/sun_light_bake.h"
#include "tools/visual_level/visual_level_source.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kst-visual SOURCE FOLDER LEVEL\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kst-visual: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  Kit::VisualLevel::Source source;
  std::string error;
  if (!Kit::VisualLevel::ParseSource(text.str(), source, error) ||
      !Kit::VisualLevel::BakeSunLight(source, Kit::VisualLevel::ModelsUnder(argv[2]), error)) {
    std::fprintf(stderr, "kst-visual: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string base = std::string(argv[2]) + "/" + argv[3];
  if (!WriteFile(base + ".vtp", Kit::VisualLevel::WriteTemplatePack(source)) ||
      !WriteFile(base + ".vis", Kit::VisualLevel::WriteVisualPart(source))) {
    std::fprintf(stderr, "kst-visual: %s cannot be written\n", base.c_str());
    return 1;
  }
  {
    const std::string configs = std::string(argv[2]) + "/configs";
    std::error_code ignored;
    std::filesystem::create_directories(configs, ignored);
    if (!WriteFile(configs + "/" + argv[3] + ".deg", Kit::VisualLevel::WriteGroundMaterialTable(source.terrain))) {
      std::fprintf(stderr, "kst-visual: %s/%s.deg cannot be written\n", configs.c_str(), argv[3]);
      return 1;
    }
  }
  for (const auto& [name, body] : Kit::VisualLevel::WriteWaterTexts(source, argv[3])) {
    const std::string path = std::string(argv[2]) + "/" + name;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (!WriteFile(path, std::vector<uint8_t>(body.begin(), body.end()))) {
      std::fprintf(stderr, "kst-visual: %s cannot be written\n", path.c_str());
      return 1;
    }
  }
  auto textures = Kit::VisualLevel::WriteGroundTextures(source.terrain);
  for (auto& texture : Kit::VisualLevel::WriteSceneTextures(source.terrain)) textures.push_back(std::move(texture));
  const std::string folder = std::string(argv[2]) + "/textures";
  std::error_code ignored;
  if (!textures.empty()) std::filesystem::create_directories(folder, ignored);
  for (const auto& [name, bytes] : textures) {
    if (!WriteFile(folder + "/" + name + ".dds", bytes)) {
      std::fprintf(stderr, "kst-visual: %s/%s.dds cannot be written\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
