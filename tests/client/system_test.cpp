/*
 * Runs the whole client on a small demo world and checks how its start, its frames, its screens
 * and the campaign rules work together. A test makes the system, usually starts campaign 1, then
 * drives it with desktop messages and Update calls of a fixed step, and reads the outcome from the
 * world, the desktop or the fog of war. Files and test switches that the system reads while it is
 * being made must be in place before Make is called. The switches and the physics instance are
 * shared by the whole process, so the fixture clears them after each test.
 */
#include "client/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client/interface.h"
#include "client/interface/desktop.h"
#include "client/interface/module.h"
#include "client/interface/overlay_window.h"
#include "client/loading_screen.h"
#include "client/test_switches/test_switches.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/main_nx.h"
#include "presentation/fog_of_war.h"
#include "presentation/system.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "tests/client/client_fixture.h"
#include "tests/client/world_mesh.h"

namespace client_system_test {

class ClientSystemTest : public client_test::ClientWorld {
 protected:
  // The base class goes first, because the demo mesh is written into the directory tree under
  // m_root.
  void SetUp() override {
    ClientWorld::SetUp();
    ui_fixture::WriteDemoWorldMesh(m_root);
  }
  void TearDown() override {
    // The system goes first, while the switches, the physics instance and what the base class set
    // up still exist.
    m_system.reset();
    // The switches outlive the system, so without this reset the next test in the same process
    // would start with this test's hires or reports.
    Client::SetTestSwitches({});
    if (CPskMain::Instance != nullptr) CPskMain::Instance->Release();
    ClientWorld::TearDown();
  }
  // The returned reference stays valid until TearDown or another call of Make. A second call would
  // construct the new system before the old one is destroyed, so two would exist for a moment.
  Client::CSystem& Make() {
    m_system = std::make_unique<Client::CSystem>("bin_win32\\", UserFolder(), nullptr, nullptr);
    return *m_system;
  }
  // Follows the chain afresh on each call and checks no link for null, so the system must have
  // been made and must have a game.
  Logic::KS::CWorld* World() const { return m_system->GetGame()->GetCampaignLogicSystem()->GetWorld(); }
  // The run's test switches, as the environment would give them.
  static void SetSwitches(const std::map<std::string, std::string>& environment) {
    // Collects what the reader refuses. A misspelt value in a test then fails here and does not
    // quietly run the test without its switch.
    std::vector<std::string> complaints;
    Client::SetTestSwitches(Client::CTestSwitches::Read(
        [&environment](const char* name) {
          const auto found = environment.find(name);
          // Null stands for an unset variable, as with getenv. The pointer refers to the string
          // inside the map, which outlives the Read call.
          return found != environment.end() ? found->second.c_str() : nullptr;
        },
        complaints));
    ASSERT_TRUE(complaints.empty()) << complaints.front();
  }
  // A campaign begun with Brann Tolle hired: the strategic map shows.
  void BeginOnTheMap(Client::CSystem& system) {
    // A failed assertion leaves only this helper, not the test that called it. Callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE so that they stop too.
    ASSERT_TRUE(system.StartCampaign(1));
    system.GetDesktop()->OnMessage(0, 3200, 0);
    ASSERT_TRUE(World()->HireMercenary(*World()->FindCharacter("Brann Tolle"), 1000));
    // The mercenary is hired before this message, which leaves the game start screen for the map,
    // as the next assertion checks.
    system.GetDesktop()->OnMessage(0, 3232, 0);
    ASSERT_EQ(system.GetDesktop()->GetCurrentModule(), Client::Interface::CDesktop::kStrategicMap);
  }
  // A new game from the main menu, on the game start screen.
  void StartNewGame(Client::CSystem& system) {
    // A frame runs after the campaign start and another after the message. Hires named by a switch
    // must be done by the time this returns, since the hire test counts them straight away.
    ASSERT_TRUE(system.StartCampaign(1));
    system.Update(0.02f);
    system.GetDesktop()->OnMessage(0, 3200, 0);
    system.Update(0.02f);
  }

  std::unique_ptr<Client::CSystem> m_system;
};

// The smallest overlay the desktop can show: it spans the whole desktop and prepares nothing for
// drawing. The clock test needs only its presence.
class TestOverlay final : public Client::Interface::COverlayWindow {
 public:
  explicit TestOverlay(Client::Interface::CDesktop* desktop)
      : COverlayWindow(desktop, desktop->GetRect(), nullptr, true) {}
  void PreRender(float) override {}
};

}  // namespace client_system_test

using namespace client_system_test;

TEST_F(ClientSystemTest, the_start_makes_the_game_and_its_interface_and_ends_on_the_main_menu) {
  Client::CSystem& system = Make();
  ASSERT_NE(CPskMain::Instance, nullptr);
  EXPECT_TRUE(CPskMain::Instance->IsStarted());
  // The cast proves which implementation was started and gives access to its scene, where the
  // gravity can be read.
  auto* physics = dynamic_cast<CPskMainNX*>(CPskMain::Instance);
  ASSERT_NE(physics, nullptr);
  EXPECT_EQ(physics->GetScene().getGravity().y, -92.0f);
  EXPECT_FALSE(system.IntroPlayed());
  ASSERT_EQ(system.GetStartError(), "");
  ASSERT_NE(system.GetGame(), nullptr);
  ASSERT_NE(system.GetDesktop(), nullptr);
  ASSERT_NE(system.GetLoadingScreen(), nullptr);
  EXPECT_EQ(system.GetLoadingScreen()->GetText(), "PhysX") << "the step stays open until the campaign starts";

  // Making the system may already have redrawn the loading screen, so only the growth from here
  // counts. More than redraws + 2 means at least three further redraws.
  const uint32_t redraws = system.GetLoadingScreen()->GetRedrawCount();
  Device()->ClearLog();
  ASSERT_TRUE(system.StartCampaign(1));
  EXPECT_GT(system.GetLoadingScreen()->GetRedrawCount(), redraws + 2) << "one frame per progress step at least";
  EXPECT_GT(Device()->LogEntries("Present").size(), 2u);
  EXPECT_EQ(system.GetLoadingScreen()->GetBackgroundName(), "demo_01");
  EXPECT_EQ(system.GetDesktop()->GetCurrentModule(), Client::Interface::CDesktop::kMainMenu);
  EXPECT_EQ(system.GetFader().GetState(), Client::CScreenFader::kStateFadingIn);

  // A frame of the menu clears the screen view and draws the interface on it.
  Device()->ClearLog();
  EXPECT_TRUE(system.Update(0.02f));
  // Update runs before the frame is opened; Render must stand between BeginFrame and EndFrame.
  ASSERT_TRUE(Main()->BeginFrame());
  system.Render();
  Main()->EndFrame();
  EXPECT_GT(DrawnPrimitives(), 0u);
}

// Runs the same second of frames three times: with the map alone, under an overlay, and after
// closing it. The total is 120 game seconds and not 180, so the time under the overlay is neither
// counted nor caught up later.
TEST_F(ClientSystemTest, the_strategic_time_runs_only_while_no_overlay_holds_the_game) {
  Client::CSystem& system = Make();
  ASSERT_TRUE(system.StartCampaign(1));
  Client::Interface::CDesktop& desktop = *system.GetDesktop();
  desktop.OnMessage(0, 3200, 0);
  const uint32_t before = World()->GetTime().GetSeconds();
  desktop.SetModule(Client::Interface::CDesktop::kStrategicMap, false);
  // Ten frames of 0.1 s make one second, which is 60 game seconds at speed 1.
  for (int frame = 0; frame < 10; ++frame) system.Update(0.1f);
  EXPECT_EQ(World()->GetTime().GetSeconds(), before + 60u) << "60 game seconds a second at speed 1";
  desktop.SetOverlayWindow(Client::Interface::CDesktop::kOptions, new TestOverlay(&desktop));
  desktop.ShowOverlay(Client::Interface::CDesktop::kOptions);
  for (int frame = 0; frame < 10; ++frame) system.Update(0.1f);
  EXPECT_EQ(World()->GetTime().GetSeconds(), before + 60u);
  desktop.CloseOverlay();
  for (int frame = 0; frame < 10; ++frame) system.Update(0.1f);
  EXPECT_EQ(World()->GetTime().GetSeconds(), before + 120u);
}

TEST_F(ClientSystemTest, a_lost_campaign_shows_the_game_over_after_six_seconds_in_the_map) {
  Client::CSystem& system = Make();
  ASSERT_TRUE(system.StartCampaign(1));
  Client::Interface::CDesktop& desktop = *system.GetDesktop();
  desktop.OnMessage(0, 3200, 0);
  Logic::KS::CWorldCharacter* boss = World()->GetOrCreateCharacter(Logic::KS::CWorld::kFinalBoss, 2, false);
  ASSERT_NE(boss, nullptr);
  boss->SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  // Ten seconds pass with the boss already dead, longer than the six-second delay. The end time
  // must still be 0, so waiting on the game start screen uses up none of that delay.
  for (int frame = 0; frame < 100; ++frame) system.Update(0.1f);
  EXPECT_EQ(system.GetCampaignEndTime(), 0.0f) << "the campaign has not begun: nothing has ended";
  Logic::KS::CWorldCharacter* merc = World()->FindCharacter("Brann Tolle");
  ASSERT_TRUE(World()->HireMercenary(*merc, 1));
  desktop.OnMessage(0, 3232, 0);
  ASSERT_EQ(desktop.GetCurrentModule(), Client::Interface::CDesktop::kStrategicMap);
  // Sixty frames of 0.1 s bring the count to about six seconds, and the map must still show. The
  // single frame after them takes it past the limit.
  for (int frame = 0; frame < 60; ++frame) system.Update(0.1f);
  EXPECT_EQ(desktop.GetCurrentModule(), Client::Interface::CDesktop::kStrategicMap);
  system.Update(0.1f);
  EXPECT_EQ(desktop.GetCurrentModule(), Client::Interface::CDesktop::kGameOver);
}

// A fight on the map at the mine, whose level file is there but damaged or
// not there at all.
class ClientSystemFightTest : public ClientSystemTest, public ::testing::WithParamInterface<bool> {};

// The parameter is true for a damaged level file and false for none. Both runs end alike, with the
// map in use and the fight still pending; they differ in whether a load was tried and an autosave
// written.
TEST_P(ClientSystemFightTest,
       a_fight_on_the_map_is_tried_once_with_an_autosave_when_its_level_is_refused_and_not_at_all_without_one) {
  using Client::Interface::CDesktop;
  constexpr int32_t kOldMine = 4;
  constexpr int32_t kLocationAutosave = 1;
  const bool levelFile = GetParam();
  if (levelFile) {
    std::filesystem::create_directories(m_root / "bin_win32" / "levels");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the system is made. The file exists but holds no level data.
    std::ofstream(m_root / "bin_win32" / "levels" / "Old_Mine.lvl") << "no level";
  }
  Client::CSystem& system = Make();
  ASSERT_NO_FATAL_FAILURE(BeginOnTheMap(system));
  CDesktop& desktop = *system.GetDesktop();
  const Logic::KS::CSavegames& saves = m_system->GetGame()->GetCampaignLogicSystem()->GetSavegames();
  // The hint counter serves as a count of level loads, so its value on reaching the map is the
  // baseline for the later checks.
  const uint32_t loads = desktop.GetHintCounter();
  // Idle frames on the map must move neither the counter nor the autosaves; otherwise the later
  // counts would prove nothing about the fight.
  for (int frame = 0; frame < 5; ++frame) system.Update(0.02f);
  EXPECT_EQ(desktop.GetHintCounter(), loads) << "nothing waits to be entered";
  EXPECT_EQ(saves.CountEntriesOfType(kLocationAutosave), 0);

  // The squad attacks the raiders in the mine. A damaged level file is
  // refused; without one the map does not try the level at all.
  Logic::KS::CWorldObjectPlayerSquad* squad = World()->GetTroops().GetPlayerSquad(0);
  Logic::KS::CWorldObjectLocation* mine = World()->GetMap().GetLocations().GetLocation(kOldMine);
  ASSERT_NE(squad, nullptr);
  ASSERT_NE(mine, nullptr);
  squad->SetPosition(mine->GetPosition());
  World()->StartOrJoinFight(*squad, *mine);
  // Ten frames leave room for a repeated attempt to show. A map that tried again on each frame
  // would push the counter well past loads + 1.
  for (int frame = 0; frame < 10; ++frame) system.Update(0.02f);
  if (levelFile) {
    EXPECT_EQ(desktop.GetHintCounter(), loads + 1) << "the level's load began once";
    EXPECT_NE(system.GetLevelError().find("Old_Mine"), std::string::npos) << system.GetLevelError();
    EXPECT_EQ(saves.CountEntriesOfType(kLocationAutosave), 1);
  } else {
    EXPECT_EQ(desktop.GetHintCounter(), loads) << "no load for a level that is not there";
    EXPECT_EQ(system.GetLevelError(), "");
    EXPECT_EQ(saves.CountEntriesOfType(kLocationAutosave), 0);
  }
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kStrategicMap) << "the map stays in use";
  ASSERT_TRUE(World()->GetPendingEntry().has_value()) << "the fight still waits";
  // The assertion above ends the test when nothing is pending, so the optional is not dereferenced
  // while empty.
  EXPECT_EQ(World()->GetPendingEntry()->object->GetType(), Logic::KS::CWorldObject::kTypeFight);
}

// Bool() runs the test with false and true, and the lambda names those runs "missing" and
// "damaged" in the test output.
INSTANTIATE_TEST_SUITE_P(LevelFile, ClientSystemFightTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "damaged" : "missing"; });

// The strategic map's fog of war is drawn while the map shows it; another
// screen's frames wait, and the map's next frame draws them before the map.
TEST_F(ClientSystemTest, the_map_fog_waits_while_another_screen_shows_and_is_drawn_when_the_map_shows_again) {
  using Client::Interface::CDesktop;
  Client::CSystem& system = Make();
  ASSERT_NO_FATAL_FAILURE(BeginOnTheMap(system));
  CDesktop& desktop = *system.GetDesktop();
  Game::KS::CFogOfWar* fog = system.GetGame()->GetFogOfWar();
  ASSERT_NE(fog, nullptr);
  // One pass of the main loop. When BeginFrame fails, the update has still happened but nothing is
  // drawn, so the fog could not catch up in that pass.
  const auto frame = [&system] {
    system.Update(0.02f);
    if (!Main()->BeginFrame()) return;
    system.Render();
    Main()->EndFrame();
  };
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(fog->GetWaitingFrames(), 0u) << "the map draws its fog";
  desktop.SetModule(CDesktop::kMainMenu, false);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(fog->GetWaitingFrames(), 5u) << "the squad's point reveals the map: each frame waits";
  desktop.SetModule(CDesktop::kStrategicMap, false);
  // One frame on the map must clear the whole backlog of five, not one waiting frame at a time.
  frame();
  EXPECT_EQ(fog->GetWaitingFrames(), 0u) << "drawn when the map shows again";
}

TEST_F(ClientSystemTest, test_runs_name_the_mercenaries_hired_on_the_game_start_screen) {
  // The unknown name stands in the middle on purpose: it must be passed over without stopping the
  // hire after it, which gives two mercenaries and not three.
  SetSwitches({{"KST_TEST_HIRE", "Brann Tolle,Nobody,Ilse Varga"}});
  Client::CSystem& system = Make();
  StartNewGame(system);
  EXPECT_EQ(World()->GetTroops().GetPlayerCount(), 2);
  EXPECT_LT(World()->GetFinances().GetBalance(), 40000);
}

TEST_F(ClientSystemTest, a_game_started_without_test_switches_makes_none_of_the_test_machinery) {
  Client::CSystem& system = Make();
  ASSERT_EQ(system.GetStartError(), "");
  EXPECT_EQ(system.GetTestItemScreen(), nullptr);
  EXPECT_EQ(system.GetEconomyReport(), nullptr);
  StartNewGame(system);
  // The balance is taken after the new game has begun, so the five frames below would reveal a
  // later charge or gift. Hires made earlier would show in the player count.
  const int32_t balance = World()->GetFinances().GetBalance();
  for (int frame = 0; frame < 5; ++frame) system.Update(0.02f);
  EXPECT_EQ(World()->GetTroops().GetPlayerCount(), 0) << "nobody is hired for the player";
  EXPECT_EQ(World()->GetFinances().GetBalance(), balance);
  EXPECT_EQ(system.GetTestItemScreen(), nullptr);
}

TEST_F(ClientSystemTest, the_item_screen_switch_makes_the_test_item_screen) {
  // Set before Make, because the test item screen is expected as soon as the system exists, with
  // no campaign started.
  SetSwitches({{"KST_TEST_SCREEN", "loot"}});
  Client::CSystem& system = Make();
  EXPECT_NE(system.GetTestItemScreen(), nullptr);
  EXPECT_EQ(system.GetEconomyReport(), nullptr) << "the economy is counted for the state report only";
}

TEST_F(ClientSystemTest, the_state_report_makes_the_reports_of_the_item_screens_and_the_economy) {
  // The state file lies under the test's own root. Naming it is enough to get both reports,
  // without the item screen switch.
  SetSwitches({{"KST_STATE_FILE", (m_root / "state.txt").string()}});
  Client::CSystem& system = Make();
  EXPECT_NE(system.GetTestItemScreen(), nullptr);
  EXPECT_NE(system.GetEconomyReport(), nullptr);
}

TEST_F(ClientSystemTest, the_quit_button_of_the_main_menu_ends_the_game) {
  Client::CSystem& system = Make();
  ASSERT_TRUE(system.StartCampaign(1));
  EXPECT_TRUE(system.Update(0.02f));
  // The message goes straight to the menu module, not through the desktop. Update is true before
  // it and false after it, and that false is how the system says the game is over.
  system.GetDesktop()->GetModule(Client::Interface::CDesktop::kMainMenu)->OnMessage(0, 3207, 0);
  EXPECT_FALSE(system.Update(0.02f));
}

TEST_F(ClientSystemTest, without_its_interface_files_the_game_does_not_start_and_says_which) {
  // Removed before Make, which still returns a system: the failure is kept as a start error. The
  // campaign then refuses to start, yet Update goes on returning true, so a failed start does not
  // by itself end the loop.
  std::filesystem::remove(m_root / "bin_win32" / "interface" / "main.ctx");
  Client::CSystem& system = Make();
  EXPECT_NE(system.GetStartError().find("bin_win32/interface/main.ctx is missing"), std::string::npos)
      << system.GetStartError();
  EXPECT_FALSE(system.StartCampaign(1));
  EXPECT_TRUE(system.Update(0.02f));
}
