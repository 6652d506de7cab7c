#pragma once
// The game's interface files on disk for the client's tests, made by the
// kit's writers: the demo's templates and text tables from their text
// sources, a small font under the four font names, empty post-effect
// sequences, the demo campaign's texts and rule tables and, when asked,
// short video clips.
// The files lie below <root>/bin_win32/, the data root of a game started in
// <root>.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/code_shared/ui/font_fixture.h"
#include "tools/cui/cui_source.h"
#include "tools/jff/jff_writer.h"
#include "tools/level_file/level_file_writer.h"
#include "tools/pfx/pfx_writer.h"
#include "tools/text_table/text_table_writer.h"
#include "tools/video/video_writer.h"
#include "tools/visual_level/visual_level_source.h"

namespace ui_fixture {

inline const std::filesystem::path kDemo = KST_DEMO_SOURCE;

struct Options {
  bool fonts = true;
  bool templates = true;
  bool tables = true;
  bool postfx = true;
  bool campaign = true;
  // Clips of this many frames at 10 a second for the intro and the menu;
  // 0 writes none.
  uint32_t videoFrames = 0;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline const char* const kTables[6] = {"main", "help", "mail", "equipment", "character", "quests"};
inline const char* const kFonts[4] = {"universe", "fixed", "courier", "verdana_bold"};
inline const char* const kVideos[7] = {"quorvane_intro", "sandrell_intro", "velbrook_intro", "amd",
                                       "kestrano_logo",  "story_intro",    "main_menu"};

inline void WriteInterface(const std::filesystem::path& root, const Options& options = {}) {
  const std::filesystem::path data = root / "bin_win32";
  const std::filesystem::path ui = data / "interface";
  std::filesystem::create_directories(ui);
  if (options.templates) {
    // The laptop's, the item screens' and the tutorial's templates follow the
    // others, as the demo's build joins them.
    Kit::CuiFile file;
    bool read = true;
    for (const char* source : {"interface.txt", "laptop.txt", "items.txt", "tutorial.txt"}) {
      Kit::CuiFile part;
      std::string error;
      read = read && Kit::ParseCuiSource(ReadText(kDemo / "interface" / source), part, error);
      Kit::AppendCui(file, std::move(part));
    }
    if (read) WriteBytes(ui / "interface.cui", Kit::WriteCui(file));
  }
  if (options.tables) {
    for (const char* name : kTables) {
      Kit::TextTable table;
      std::string error;
      if (Kit::ParseTextTableSource(ReadText(kDemo / "interface" / (std::string(name) + ".txt")), table, error))
        WriteBytes(ui / (std::string(name) + ".ctx"), Kit::TextTableBytes(table));
    }
  }
  if (options.fonts) {
    for (const char* name : kFonts) WriteBytes(ui / (std::string(name) + ".jff"), Kit::WriteJff(ui_test::SmallFont()));
  }
  if (options.postfx) {
    Kit::Pfx::Sequence sequence;
    sequence.duration = 1.0f;
    for (const char* name : {"fadein", "combat_hud"})
      WriteBytes(data / "postfx" / (std::string(name) + ".pfx"), Kit::Pfx::WriteSequence(sequence));
  }
  if (options.campaign) {
    std::filesystem::create_directories(data / "configs");
    for (const auto& entry : std::filesystem::directory_iterator(kDemo / "packages" / "configs")) {
      if (entry.path().filename().string().rfind("main_", 0) == 0)
        std::filesystem::copy_file(entry.path(), data / "configs" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The rule tables the game system reads at the campaign's start: the
    // campaign's templates and ground materials, no entity descriptions, and
    // the water, move-effect and ground-decal texts.
    Kit::VisualLevel::Source source;
    std::string error;
    if (Kit::VisualLevel::ParseSource(ReadText(kDemo / "world" / "main_visual.txt"), source, error)) {
      WriteBytes(data / "main.vtp", Kit::VisualLevel::WriteTemplatePack(source));
      WriteBytes(data / "configs" / "main.deg", Kit::VisualLevel::WriteGroundMaterialTable(source.terrain));
    }
    WriteBytes(data / "main.dsc", Kit::LevelFile::WriteDescriptions({}, {}));
    std::filesystem::create_directories(data / "configs" / "water");
    const std::filesystem::path world = kDemo / "world";
    const auto copy = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(world / "main_effects.txt", data / "configs" / "water" / "main_effects.txt", copy);
    std::filesystem::copy_file(world / "main_moveeffects.txt", data / "configs" / "main_moveeffects.txt", copy);
    std::filesystem::copy_file(world / "main_dynamicdecals.txt", data / "configs" / "main_dynamicdecals.txt", copy);
  }
  if (options.videoFrames > 0) {
    Kit::VideoClip clip;
    clip.frameCount = options.videoFrames;
    clip.pixel = [](uint32_t x, uint32_t y, uint32_t frame) { return Kit::TestPatternPixel(x, y, frame, 48); };
    std::string error;
    const std::vector<uint8_t> bytes = Kit::WriteVideoClip(clip, error);
    for (const char* name : kVideos) WriteBytes(data / "videos" / (std::string(name) + ".wmv"), bytes);
  }
}

// The process works in the folder for the life of the object.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder) : m_old(std::filesystem::current_path()) {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() { std::filesystem::current_path(m_old); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path m_old;
};

}  // namespace ui_fixture
