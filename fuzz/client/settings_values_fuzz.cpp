// The settings file is edited by hand: whatever it holds, the game's readers
// (display values, game options, the intro switch) and the launcher's dialog
// read it without harm, and the game system applies the options read (a
// terrain quality it steps down from one by one must be a small number).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "client/display_settings.h"
#include "client/game_settings.h"
#include "launcher/win_setup_dlg.h"
#include "launcher/win_setup_profile.h"
#include "presentation/system.h"

namespace {

// The game system as the application has it when it reads the options:
// made once, its options set back to their defaults for every input.
Game::KS::CSystem& GameSystem() {
  static Game::KS::CSystem* const system = new Game::KS::CSystem("", "", nullptr, nullptr);
  return *system;
}

// A private settings folder for the whole run, in memory where the system
// offers it (every settings write is flushed to disk); the file is rewritten
// for every input.
class SettingsFolder {
 public:
  SettingsFolder() {
    std::error_code error;
    const std::filesystem::path memory("/dev/shm");
    const std::filesystem::path parent =
        std::filesystem::is_directory(memory, error) ? memory : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "kst-settings-fuzz-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    m_root = made != nullptr ? made : std::string();
    setenv("XDG_CONFIG_HOME", m_root.c_str(), 1);
    std::filesystem::create_directories(m_root + "/Velbrook/Kestrano", error);
  }
  ~SettingsFolder() {
    std::error_code error;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, error);
  }
  std::string File() const { return m_root + "/Velbrook/Kestrano/settings.ini"; }

 private:
  std::string m_root;
};

std::string SettingsFile() {
  static const SettingsFolder folder;
  return folder.File();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  const std::string file = SettingsFile();
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    if (size != 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }

  CGameDisplaySettings display;
  int32_t adapter = 0;
  ReadDisplaySettings("Kestrano", display, adapter);
  Game::KS::CSystem& game = GameSystem();
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) game.SetOptionValue(i, kGameOptionDefaults[i]);
  game.ApplyOptions(true);
  ReadGameSettings("Kestrano", game);
  game.ApplyOptions(false);
  ReadDisableIntro("Kestrano");

  // The launcher's dialog reads every value, then stops for want of an
  // adapter (no display here).
  CWinSetupProfile profile;
  CWinSetupDlg dialog(nullptr, profile, nullptr, nullptr, 1280, 1024);
  dialog.OnInitDialog();
  return 0;
}
