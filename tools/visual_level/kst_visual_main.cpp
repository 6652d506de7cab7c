// kst-visual SOURCE FOLDER LEVEL: writes FOLDER/LEVEL.vtp (the template pack),
// FOLDER/LEVEL.vis (the level stream's visual part) and FOLDER/configs/LEVEL.deg
// (the ground materials) from a text source,
// the level's water texts below FOLDER/configs/water when it has water, and
// the terrain's textures as FOLDER/textures/NAME.dds. The ground's sunlight
// is baked with the shadow models already built in FOLDER.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kit_files/kit_files.h"
#include "tools/visual_level/sun_light_bake.h"
#include "tools/visual_level/visual_level_source.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (Kit::WriteOutputFile(path, bytes, error)) return true;
  std::fprintf(stderr, "kst-visual: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kst-visual SOURCE FOLDER LEVEL\n");
    return 2;
  }
  std::string text;
  std::string error;
  if (!Kit::ReadInputFile(argv[1], text, error)) {
    std::fprintf(stderr, "kst-visual: %s\n", error.c_str());
    return 1;
  }
  Kit::VisualLevel::Source source;
  if (!Kit::VisualLevel::ParseSource(text, source, error) ||
      !Kit::VisualLevel::BakeSunLight(source, Kit::VisualLevel::ModelsUnder(argv[2]), error)) {
    std::fprintf(stderr, "kst-visual: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string base = std::string(argv[2]) + "/" + argv[3];
  if (!WriteFile(base + ".vtp", Kit::VisualLevel::WriteTemplatePack(source)) ||
      !WriteFile(base + ".vis", Kit::VisualLevel::WriteVisualPart(source))) {
    return 1;
  }
  {
    const std::string configs = std::string(argv[2]) + "/configs";
    std::error_code ignored;
    std::filesystem::create_directories(configs, ignored);
    if (!WriteFile(configs + "/" + argv[3] + ".deg", Kit::VisualLevel::WriteGroundMaterialTable(source.terrain)))
      return 1;
  }
  for (const auto& [name, body] : Kit::VisualLevel::WriteWaterTexts(source, argv[3])) {
    const std::string path = std::string(argv[2]) + "/" + name;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (!WriteFile(path, std::vector<uint8_t>(body.begin(), body.end()))) return 1;
  }
  auto textures = Kit::VisualLevel::WriteGroundTextures(source.terrain);
  for (auto& texture : Kit::VisualLevel::WriteSceneTextures(source.terrain)) textures.push_back(std::move(texture));
  const std::string folder = std::string(argv[2]) + "/textures";
  std::error_code ignored;
  if (!textures.empty()) std::filesystem::create_directories(folder, ignored);
  for (const auto& [name, bytes] : textures) {
    if (!WriteFile(folder + "/" + name + ".dds", bytes)) return 1;
  }
  return 0;
}
