#pragma once
// The demo's sources as tests read them: a text whole, and the models as
// the level's templates name them, imported from their text sources on the
// way ("models\demo\NAME.fknc" is built from models/NAME.obj).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/scene_resource/model_import.h"
#include "tools/visual_level/sun_light_bake.h"

namespace demo_sources {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline Kit::VisualLevel::OccluderReader Models() {
  return [](const std::string& asset, Kit::VisualLevel::Occluder& occluder, std::string& why) {
    const std::string name = asset.substr(asset.rfind('\\') + 1, asset.rfind('.') - asset.rfind('\\') - 1);
    std::vector<uint8_t> bytes;
    if (!Kit::SceneResource::ImportModel(std::string(KST_DEMO_DIR) + "/models/" + name + ".obj", bytes, why))
      return false;
    const std::string path = ::testing::TempDir() + name + ".fknc";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Kit::VisualLevel::ModelsUnder(::testing::TempDir())(name + ".fknc", occluder, why);
  };
}

}  // namespace demo_sources
