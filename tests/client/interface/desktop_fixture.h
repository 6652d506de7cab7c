#pragma once
// A desktop over the demo's interface files (made by the kit in a fresh
// working folder), with a campaign game system on the recording device.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/interface/desktop.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/element.h"
#include "presentation/cursor.h"
#include "presentation/system.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tests/client/interface_fixture.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/platform/win32/scoped_user_folders.h"

namespace desktop_test {

// The text an element shows, narrowed; empty for a window without text.
inline std::string TextOf(CUIWindow* window) {
  std::string out;
  if (auto* element = dynamic_cast<CUIWindowElement*>(window)) NarrowString(element->GetText(), out);
  return out;
}

class Cursor final : public Game::KS::CCursor {
 public:
  void ApplyShape(int32_t) override {}
  void ApplyFrozen(bool) override {}
  void ApplyHidden(bool) override {}
};

// What the interface asked the client system for.
class Callbacks final : public Client::Interface::CDesktopCallbacks {
 public:
  void LoadLevel(const std::string& levelName, CBaseStreamIn*) override { calls.push_back("level " + levelName); }
  void LoadGame(int32_t slot) override { calls.push_back("load " + std::to_string(slot)); }
  void SaveGame(int32_t key, int32_t slot) override {
    calls.push_back("save " + std::to_string(key) + " " + std::to_string(slot));
  }
  std::vector<std::string> calls;
};

class DesktopTest : public dsp_test::RecorderDisplay {
 protected:
  static constexpr int32_t kWidth = 1280;
  static constexpr int32_t kHeight = 720;

  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(kWidth, kHeight)));
    m_root = m_users.Root() / "game";
    ui_fixture::WriteInterface(m_root, Files());
    m_working = std::make_unique<ui_fixture::ScopedWorkingFolder>(m_root);
    std::filesystem::create_directories(UserFolder());
    m_game = std::make_unique<Game::KS::CSystem>("bin_win32\\", UserFolder(), &m_cursor, nullptr);
    m_game->CreateWorld(0);
  }
  void TearDown() override {
    m_desktop.reset();
    m_game.reset();
    m_working.reset();
    RecorderDisplay::TearDown();
  }
  virtual ui_fixture::Options Files() const { return {}; }
  // A level file below the data root: only a place whose level the data
  // holds is entered.
  void PlaceLevelFile(const std::string& name) const {
    const std::filesystem::path levels = m_root / "bin_win32" / "levels";
    std::filesystem::create_directories(levels);
    std::ofstream(levels / name) << "level";
  }

  std::string UserFolder() const { return (m_users.Root() / "user").string() + "/"; }
  Client::Interface::CDesktop& MakeDesktop() {
    m_desktop = std::make_unique<Client::Interface::CDesktop>(
        "bin_win32\\", UserFolder(), CUIRect(0, 0, kWidth, kHeight), &m_cursor, nullptr, m_game.get(), &m_callbacks);
    return *m_desktop;
  }
  // The desktop with all its screens.
  Client::Interface::CDesktop& MakeScreens() {
    Client::Interface::CDesktop& desktop = MakeDesktop();
    EXPECT_EQ(desktop.GetStartError(), "");
    desktop.CreateScreens(nullptr);
    return desktop;
  }
  Logic::KS::CWorld* World() const { return m_game->GetCampaignLogicSystem()->GetWorld(); }
  // Hires the demo's mercenaries by name.
  void Hire(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      Logic::KS::CWorldCharacter* character = World()->FindCharacter(name);
      ASSERT_NE(character, nullptr) << name;
      ASSERT_TRUE(World()->HireMercenary(*character, 1)) << name;
    }
  }

  ScopedUserFolders m_users;
  std::filesystem::path m_root;
  std::unique_ptr<ui_fixture::ScopedWorkingFolder> m_working;
  Cursor m_cursor;
  Callbacks m_callbacks;
  std::unique_ptr<Game::KS::CSystem> m_game;
  std::unique_ptr<Client::Interface::CDesktop> m_desktop;
};

}  // namespace desktop_test
