/*
 * These tests drive the main menu, the game start screen and the game over screen through the
 * desktop and check what each shows or triggers. A test calls MakeScreens first, takes pointers to
 * the screens it needs, then switches modules or sends messages straight to a screen's OnMessage
 * and reads the resulting state. Game state is set up through m_game and World(), and load
 * requests are read back from m_callbacks. Order matters: state such as a stored save, a hire or a
 * dead character is put in place before the module switch or OnMouse pass whose result is checked.
 */
#include <gtest/gtest.h>

#include "client/interface/game_over.h"
#include "client/interface/game_start.h"
#include "client/interface/main_menu.h"
#include "client/interface/video.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/video.h"
#include "rules/campaign/network.h"
#include "rules/campaign/savegames.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;
using desktop_test::DesktopTest;
using desktop_test::TextOf;

namespace screens_test {

class DesktopWithVideos : public DesktopTest {
 protected:
  // Starts from the default options and changes only the video frame count, so tests on plain
  // DesktopTest are unaffected.
  ui_fixture::Options Files() const override {
    ui_fixture::Options options;
    options.videoFrames = 10;
    return options;
  }
};

// Counts the achievements the game unlocks.
class Statistics final : public Logic::KS::CNullNetwork {
 public:
  void UnlockAchievement(int32_t achievement) override { unlocked.push_back(achievement); }
  // Keeps unlock order and repeats, so comparing the whole vector also proves that nothing was
  // unlocked twice.
  std::vector<int32_t> unlocked;
};

}  // namespace screens_test

using namespace screens_test;

TEST_F(DesktopWithVideos, the_main_menu_shows_its_build_label_and_plays_its_video_while_shown) {
  CDesktop& desktop = MakeScreens();
  CMainMenu* menu = desktop.GetMainMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(TextOf(menu->GetBackground()->GetElements().GetWindow(0)), "Build 0.91 (FINAL Dec 22 2011)");
  CVideo* video = menu->GetBackground()->GetVideo();
  // The video exists before the menu is shown, so this separates having a video from playing it.
  EXPECT_FALSE(video->IsPlaying());
  desktop.SetModule(CDesktop::kMainMenu, false);
  EXPECT_TRUE(menu->GetStartWindow()->IsVisible());
  EXPECT_TRUE(video->IsPlaying());
  desktop.SetModule(CDesktop::kGameStart, false);
  EXPECT_FALSE(video->IsPlaying());
}

TEST_F(DesktopTest, continue_is_offered_only_with_a_saved_game_and_loads_the_latest_one) {
  CDesktop& desktop = MakeScreens();
  CMainMenu* menu = desktop.GetMainMenu();
  CUIWindow* continueButton = menu->GetStartWindow()->GetElements().GetWindow(CMainMenuStartWindow::kContinueGame);
  ASSERT_NE(continueButton, nullptr);
  desktop.SetModule(CDesktop::kMainMenu, false);
  EXPECT_TRUE(continueButton->HasFlag(UIW_DISABLED));
  // The message goes straight to the menu, past the disabled button, so the menu itself has to
  // refuse to load when there is no save.
  menu->OnMessage(0, CMainMenu::kContinue, 0);
  EXPECT_TRUE(m_callbacks.calls.empty());

  m_game->StartNewGame(0);
  // The returned slot is used to build the expected call, so the test doesn't depend on which slot
  // is chosen; slot 3 would give "load 3".
  const int32_t slot = m_game->GetCampaignLogicSystem()->GetSavegames().StoreSlot(0, *World());
  // The menu is left and entered again, so the button is checked on a fresh showing after the save
  // exists.
  desktop.SetModule(CDesktop::kGameStart, false);
  desktop.SetModule(CDesktop::kMainMenu, false);
  EXPECT_FALSE(continueButton->HasFlag(UIW_DISABLED));
  menu->OnMessage(0, CMainMenu::kContinue, 0);
  EXPECT_EQ(m_callbacks.calls, (std::vector<std::string>{"load " + std::to_string(slot)}));

  EXPECT_FALSE(desktop.IsQuitRequested());
  menu->OnMessage(0, CMainMenu::kQuit, 0);
  EXPECT_TRUE(desktop.IsQuitRequested());
}

TEST_F(DesktopTest, the_game_start_screen_shows_up_to_six_of_those_hired_and_starts_with_one) {
  CDesktop& desktop = MakeScreens();
  desktop.OnMessage(0, 3200, 0);
  CGameStartWindow* window = desktop.GetGameStart()->GetWindow();
  CUIControls controls;
  auto shown = [window] {
    int32_t n = 0;
    for (int32_t slot = 0; slot < CGameStartWindow::kPortraits; ++slot) {
      CUIWindowButtonElement* portrait = window->GetPortrait(slot);
      if (portrait != nullptr && portrait->IsVisible()) ++n;
    }
    return n;
  };
  CUIWindow* start = window->GetElements().GetWindow(CGameStartWindow::kStartButton);
  ASSERT_NE(start, nullptr);
  // A missing portrait ends the test here, which lets later lines dereference GetPortrait without
  // a check.
  for (int32_t slot = 0; slot < CGameStartWindow::kPortraits; ++slot) ASSERT_NE(window->GetPortrait(slot), nullptr);

  window->OnMouse(controls, 0.02f);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(TextOf(window->GetElements().GetWindow(CGameStartWindow::kNumberOfMercs)), "Nobody hired yet");
  EXPECT_TRUE(start->HasFlag(UIW_DISABLED));

  Hire({"Brann Tolle", "Ilse Varga"});
  window->OnMouse(controls, 0.02f);
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(TextOf(window->GetElements().GetWindow(CGameStartWindow::kNumberOfMercs)), "Mercenaries hired: 2");
  EXPECT_FALSE(start->HasFlag(UIW_DISABLED));
  // Slots count from zero, so slot 1 holds the second name hired.
  EXPECT_NE(window->GetPortrait(1)->GetImageTexture(), nullptr) << "Ilse Varga's picture";

  // Seven hired: six portraits, and the count stops at six.
  Hire({"Otto Kern"});
  // Four more on top of the three hired by name make seven, one more than there are portraits.
  for (const char* name : {"Villager", "Hill Raider", "Hill Gunner", "Hill Veteran"}) {
    Logic::KS::CWorldCharacter* character = World()->GetOrCreateCharacter(name, 0, false);
    ASSERT_NE(character, nullptr);
    World()->GetTroops().GetOrCreatePlayer(*character, World()->GetTime());
  }
  window->OnMouse(controls, 0.02f);
  EXPECT_EQ(shown(), 6);
  EXPECT_EQ(window->GetShownCount(), 6);
}

TEST_F(DesktopTest, the_outros_follow_how_the_campaign_ended_and_end_in_the_main_menu) {
  Statistics statistics;
  // The system is replaced before MakeScreens, so that screens built from m_game use the one
  // reporting to statistics.
  m_game = std::make_unique<Game::KS::CSystem>("bin_win32\\", UserFolder(), &m_cursor, &statistics);
  m_game->CreateWorld(0);
  CDesktop& desktop = MakeScreens();
  CGameOver* over = desktop.GetGameOver();
  // Records the outro on show, then one entry per press, with -1 once the game over screen has
  // been left. Two presses therefore give three entries: 0, 6, -1.
  auto chain = [&](int32_t presses) {
    std::vector<int32_t> outros{over->GetOutro()};
    for (int32_t i = 0; i < presses; ++i) {
      over->OnMessage(0, CGameOver::kNext, 0);
      outros.push_back(desktop.GetCurrentModule() == CDesktop::kGameOver ? over->GetOutro() : -1);
    }
    return outros;
  };
  // No campaign: lost.
  desktop.SetModule(CDesktop::kGameOver, false);
  EXPECT_EQ(chain(2), (std::vector<int32_t>{0, 6, -1}));
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kMainMenu);

  // Won, the named character alive: the achievement, then outro 2.
  m_game->StartNewGame(0);
  Logic::KS::CWorldCharacter* boss = World()->GetOrCreateCharacter(Logic::KS::CWorld::kFinalBoss, 2, false);
  ASSERT_NE(boss, nullptr);
  boss->SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  desktop.SetModule(CDesktop::kGameOver, false);
  EXPECT_EQ(chain(4), (std::vector<int32_t>{1, 2, 5, 6, -1}));
  // The list spans both endings, so a single entry also shows that the lost campaign unlocked
  // nothing.
  EXPECT_EQ(statistics.unlocked, (std::vector<int32_t>{CGameOver::kNamedCharacterAchievement}));
}
