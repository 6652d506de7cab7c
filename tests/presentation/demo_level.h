#pragma once
// The demo campaign's files as the game reads them, written by the content
// kit from the sources in content/demo into a fresh folder: the models and
// effects, the Old Mine's level file with its campaign's template pack,
// entity descriptions, ground materials, water and scene textures, the rule
// texts and the sky. The folder holds "data\", the data root. The kit
// writes them once per test program; each test gets its own copy.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/effect/effect_writer.h"
#include "tools/level_file/level_file_build.h"
#include "tools/level_stream/level_stream_source.h"
#include "tools/scene_resource/model_import.h"
#include "tools/visual_level/sun_light_bake.h"
#include "tools/visual_level/visual_level_source.h"

namespace demo_level {

inline constexpr const char* kLevelFile = "Old_Mine.lvl";
inline constexpr const char* kCampaign = "main";
inline constexpr const char* kDataRoot = "data\\";

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The level's two sources, read and parsed, the ground's sunlight baked with
// the shadow models below the data root.
inline bool ReadSources(Kit::VisualLevel::Source& visual, Kit::LevelStream::LogicPart& logic,
                        const std::filesystem::path& data, std::string& error) {
  const std::string world = std::string(KST_DEMO_DIR) + "/world/";
  return Kit::VisualLevel::ParseSource(ReadText(world + "fight_visual.txt"), visual, error) &&
         Kit::VisualLevel::BakeSunLight(visual, Kit::VisualLevel::ModelsUnder(data.string()), error) &&
         Kit::LevelStream::ParseLogicPartSource(ReadText(world + "fight_logic.txt"), logic, error, world);
}

// Writes the demo's files below `data`; false with the reason when a source
// cannot be built. The level's sources, as read and baked, are kept.
inline bool WriteDemoData(const std::filesystem::path& data, Kit::VisualLevel::Source& visual,
                          Kit::LevelStream::LogicPart& logic, std::string& error) {
  const std::string demo = std::string(KST_DEMO_DIR) + "/";
  for (const char* model : {"building", "building_roof", "building_shadow", "crate", "crate_shadow", "door_leaf",
                            "rifle", "lookout", "lookout_shadow", "ladder", "ladder_shadow"}) {
    std::vector<uint8_t> bytes;
    if (!Kit::SceneResource::ImportModel(demo + "models/" + model + ".obj", bytes, error)) return false;
    WriteBytes(data / "models" / "demo" / (std::string(model) + ".fknc"), bytes);
  }
  std::vector<uint8_t> sky;
  if (!Kit::SceneResource::ImportModel(demo + "world/sky.obj", sky, error)) return false;
  WriteBytes(data / "environment" / "environment_sky_01.crf", sky);
  for (const char* effect : {"smoke", "explosion", "muzzle_flash", "bullet_impact"}) {
    Smx::EffectDescription description;
    if (!Kit::Effect::ParseEffectSource(ReadText(demo + "effects/" + effect + ".txt"), description, error))
      return false;
    WriteBytes(data / "effects" / (std::string(effect) + ".eft"), Kit::Effect::WriteEffect(description));
  }
  if (!ReadSources(visual, logic, data, error)) return false;
  for (const auto& [name, bytes] : Kit::LevelFile::WriteLevelFiles(visual, logic, kLevelFile, kCampaign))
    WriteBytes(data / name, bytes);
  const std::pair<const char*, const char*> texts[] = {{"main_effects.txt", "configs/water/main_effects.txt"},
                                                       {"main_moveeffects.txt", "configs/main_moveeffects.txt"},
                                                       {"main_dynamicdecals.txt", "configs/main_dynamicdecals.txt"}};
  for (const auto& [source, target] : texts) {
    const std::string text = ReadText(demo + "world/" + source);
    WriteBytes(data / target, std::vector<uint8_t>(text.begin(), text.end()));
  }
  return true;
}

// The demo's files, written once per test program into a folder of their
// own: every test copies them into its fresh folder, as baking the ground's
// sunlight is most of the writing and gives the same bytes each time.
class CDemoData {
 public:
  static const CDemoData& Get() {
    static const CDemoData data;
    return data;
  }
  CDemoData(const CDemoData&) = delete;
  CDemoData& operator=(const CDemoData&) = delete;
  ~CDemoData() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  const std::filesystem::path& Data() const { return m_data; }
  bool Built() const { return m_built; }
  const std::string& Error() const { return m_error; }
  const Kit::VisualLevel::Source& Visual() const { return m_visual; }
  const Kit::LevelStream::LogicPart& Logic() const { return m_logic; }

 private:
  CDemoData()
      : m_root(std::filesystem::temp_directory_path() / ("kst_demo_level_data_" + std::to_string(::getpid()))),
        m_data(m_root / "data") {
    std::filesystem::remove_all(m_root);
    m_built = WriteDemoData(m_data, m_visual, m_logic, m_error);
  }

  std::filesystem::path m_root;
  std::filesystem::path m_data;
  bool m_built = false;
  std::string m_error;
  Kit::VisualLevel::Source m_visual;
  Kit::LevelStream::LogicPart m_logic;
};

// The level's two sources as the demo's files were written from (parsed,
// the ground's sunlight baked).
inline bool DemoSources(Kit::VisualLevel::Source& visual, Kit::LevelStream::LogicPart& logic, std::string& error) {
  const CDemoData& data = CDemoData::Get();
  if (!data.Built()) {
    error = data.Error();
    return false;
  }
  visual = data.Visual();
  logic = data.Logic();
  return true;
}

class CDemoFolder {
 public:
  explicit CDemoFolder(const std::string& tag)
      : m_root(std::filesystem::temp_directory_path() / ("kst_demo_level_" + tag + std::to_string(::getpid()))) {
    std::filesystem::remove_all(m_root);
  }
  ~CDemoFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  CDemoFolder(const CDemoFolder&) = delete;
  CDemoFolder& operator=(const CDemoFolder&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  std::filesystem::path Data() const { return m_root / "data"; }

  // The demo's files copied into this folder, over any there before; false
  // with the reason when a source cannot be built or the copy fails.
  bool Build(std::string& error) {
    const CDemoData& data = CDemoData::Get();
    if (!data.Built()) {
      error = data.Error();
      return false;
    }
    std::error_code failed;
    std::filesystem::create_directories(m_root, failed);
    if (!failed)
      std::filesystem::copy(
          data.Data(), Data(),
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) {
      error = "copying the demo's files: " + failed.message();
      return false;
    }
    return true;
  }

 private:
  std::filesystem::path m_root;
};

}  // namespace demo_level
