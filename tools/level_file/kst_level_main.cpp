// kst-level VISUAL_SOURCE LOGIC_SOURCE FOLDER LEVEL_FILE CAMPAIGN
//           [CAMPAIGN_SOURCE ...]: writes the game's level file
// FOLDER/levels/LEVEL_FILE (visual part, static entities and logic part in
// one stream) and the campaign's files its entities and effects come from:
// FOLDER/CAMPAIGN.vtp, FOLDER/CAMPAIGN.dsc, FOLDER/configs/CAMPAIGN.deg, the
// water texts and the ground textures. The campaign's other visual sources
// add their templates and ground materials to the campaign's pack and
// table. The ground's sunlight is baked with the shadow models already
// built in FOLDER. VISUAL_SOURCE may join several sources with "+": a
// level that adds its own models to another's ground, read as one source.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/level_file/level_file_build.h"
#include "tools/level_stream/level_stream_source.h"
#include "tools/visual_level/sun_light_bake.h"

namespace {

bool ReadText(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// The texts of the sources that `paths` joins with "+", one after another.
bool ReadJoinedTexts(const std::string& paths, std::string& text) {
  size_t begin = 0;
  while (begin <= paths.size()) {
    const size_t end = std::min(paths.find('+', begin), paths.size());
    std::string part;
    if (!ReadText(paths.substr(begin, end - begin).c_str(), part)) return false;
    text += part;
    text += '\n';
    begin = end + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: kst-level VISUAL_SOURCE LOGIC_SOURCE FOLDER LEVEL_FILE CAMPAIGN [CAMPAIGN_SOURCE ...]\n");
    return 2;
  }
  std::string visualText;
  std::string logicText;
  if (!ReadJoinedTexts(argv[1], visualText) || !ReadText(argv[2], logicText)) {
    std::fprintf(stderr, "kst-level: a source cannot be read\n");
    return 1;
  }
  Kit::VisualLevel::Source visual;
  Kit::LevelStream::LogicPart logic;
  std::string error;
  if (!Kit::VisualLevel::ParseSource(visualText, visual, error) ||
      !Kit::VisualLevel::BakeSunLight(visual, Kit::VisualLevel::ModelsUnder(argv[3]), error)) {
    std::fprintf(stderr, "kst-level: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string folder = std::filesystem::path(argv[2]).parent_path().string();
  if (!Kit::LevelStream::ParseLogicPartSource(logicText, logic, error, folder.empty() ? "." : folder)) {
    std::fprintf(stderr, "kst-level: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  std::vector<Kit::VisualLevel::Source> campaign(static_cast<size_t>(argc - 6));
  for (int i = 6; i < argc; ++i) {
    std::string text;
    if (!ReadText(argv[i], text) || !Kit::VisualLevel::ParseSource(text, campaign[static_cast<size_t>(i - 6)], error)) {
      std::fprintf(stderr, "kst-level: %s: %s\n", argv[i], error.empty() ? "cannot be read" : error.c_str());
      return 1;
    }
  }
  if (!Kit::LevelFile::AddCampaignSources(visual, campaign, error)) {
    std::fprintf(stderr, "kst-level: %s\n", error.c_str());
    return 1;
  }
  for (const auto& [name, bytes] : Kit::LevelFile::WriteLevelFiles(visual, logic, argv[4], argv[5])) {
    const std::filesystem::path path = std::filesystem::path(argv[3]) / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "kst-level: %s cannot be written\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
