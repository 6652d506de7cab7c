// Entering and leaving the Old Mine as a player does it: the squad marches
// to the mine on the strategic map, and as it arrives the map enters the
// mine's level by itself; while the level loads, its loading screen shows
// the sector's title, a picture, the first hint and the turning ring; while
// the raiders hold the mine the combat HUD's Exit is not available. Once
// they have fallen, Exit leads back to the map with the mine taken, and a
// save made there loads after a restart and saves again to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "rules/campaign/side_relations.h"
#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace level_leave_test {

constexpr const char* kLevel = harness::kOldMineLevel;
constexpr int kOldMine = 4;
// The mine's area on the world map: x0, y0, x1, y1.
constexpr double kMineArea[4] = {200.0, 700.0, 280.0, 780.0};
// The first hint of a fresh user folder and the level loading screen's
// pictures.
constexpr int kFirstHint = 324;
constexpr int kPictures[4] = {385, 403, 404, 405};
// The outro clips run 3 s (the frames at 60 a second).
constexpr int kOutroCardFrames = 90;
// Long enough for the status bar's money to count to a new balance.
constexpr int kCounterFrames = 300;

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  return options;
}

// The squad enters the Old Mine as the campaign starts, and the side falls
// there: the test's stand-in for a fight won or lost.
harness::GameOptions FightOptions(const char* name, int fallenSide) {
  harness::GameOptions options;
  options.name = name;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  options.environment.push_back({"KST_TEST_DEFEAT_SIDE", std::to_string(fallenSide)});
  return options;
}

bool AtTheMine(const harness::MapSquad& squad) {
  return squad.x >= kMineArea[0] && squad.x <= kMineArea[2] && squad.y >= kMineArea[1] && squad.y <= kMineArea[3];
}

// The mine's side and garrison members.
std::optional<std::pair<int, int>> Mine(const harness::StateReport& state) {
  const std::optional<harness::ReportedLocation> mine = state.Location(kOldMine);
  if (!mine) return std::nullopt;
  return std::make_pair(mine->side, mine->garrison);
}

// The side's characters in the level, and those standing; 0 without any.
int Present(const harness::StateReport& state, int side) {
  const std::optional<harness::SidePresence> presence = state.Side(side);
  return presence ? presence->present : 0;
}

int Standing(const harness::StateReport& state, int side) {
  const std::optional<harness::SidePresence> presence = state.Side(side);
  return presence ? presence->standing : 0;
}

TEST(LevelLeaveWindow, TheMinesLevelLoadsBehindItsLoadingScreenAndExitIsUnavailableWhileTheRaidersHoldIt) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachStrategicMap(game));
  ASSERT_TRUE(harness::SendSquadToTheOldMine(game));

  // The level loading screen, as soon as the squad has arrived and the
  // level's load begins: every redraw of the load is a frame the test sees
  // (its report the screen's lines only). The load begins in the frame the
  // squad arrives in: the map last showed it less than two frames' march
  // from the mine.
  game.SetLoadingFrames(true);
  std::optional<harness::MapSquad> last;
  double march = 0.0;
  ASSERT_TRUE(game.RunUntil(
      "the level loading screen",
      [&last, &march](const harness::StateReport& state) {
        if (std::optional<harness::MapSquad> squad = state.FirstMapSquad()) {
          if (last) march = std::hypot(squad->x - last->x, squad->y - last->y);
          last = squad;
        }
        return state.Has("level_loading");
      },
      6000));
  ASSERT_TRUE(last.has_value());
  EXPECT_GT(march, 0.0);
  EXPECT_LE(std::hypot(std::max({kMineArea[0] - last->x, 0.0, last->x - kMineArea[2]}),
                       std::max({kMineArea[1] - last->y, 0.0, last->y - kMineArea[3]})),
            2.0 * march)
      << last->x << " " << last->y << ", " << march << " a frame";
  const std::optional<harness::LevelLoading> first = game.State().Loading();
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(std::find(std::begin(kPictures), std::end(kPictures), first->picture), std::end(kPictures));
  EXPECT_EQ(first->hint, kFirstHint) << "the first load of a new user shows the first hint";
  EXPECT_TRUE(game.ExpectGolden("level_loading_screen", {12, 1500}));
  // The ring turns while the load goes on: a frame a thirtieth of a second.
  ASSERT_TRUE(game.RunUntil(
      "the ring turned",
      [&first](const harness::StateReport& state) {
        const std::optional<harness::LevelLoading> now = state.Loading();
        return now && now->ringFrame < first->ringFrame;
      },
      2000));
  ASSERT_TRUE(game.RunUntil(
      "the Old Mine loaded and uncovered",
      [](const harness::StateReport& state) {
        return state.Has("level", {kLevel, "loaded"}) && state.Fader() == harness::kFaderOff &&
               !state.Has("level_loading");
      },
      3000));
  game.SetLoadingFrames(false);
  EXPECT_TRUE(game.State().ShowsModule(harness::module::kCombat));

  // While the raiders hold the mine no squad may leave: the action bar's
  // Exit stays unavailable, marked so, as long as its garrison stands.
  ASSERT_TRUE(game.RunFrames(60));
  EXPECT_EQ(Standing(game.State(), harness::kEnemySide), 5) << "the garrison stands in the level";
  EXPECT_EQ(Mine(game.State()), std::make_pair(harness::kEnemySide, 5)) << "the raiders' troop holds the mine";
  const auto exit = game.State().Window("CMD_LeaveLevel");
  ASSERT_TRUE(exit.has_value());
  EXPECT_FALSE(exit->enabled);
  EXPECT_TRUE(game.State().Window("CMD_LeaveLevelUnavailable").has_value());
  EXPECT_TRUE(game.State().Has("level", {kLevel, "loaded"}));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// The fight won: the raiders fall as the level starts (the test's stand-in
// for the squad's fight). The map is paused once the squad is back, so that
// the saves made there are of one moment.
TEST(LevelLeaveWindow, OnceTheGarrisonHasFallenExitLeadsBackToTheMapWithTheMineTakenAndItsSaveLoadsToTheSameBytes) {
  harness::Game game(FightOptions("LevelLeaveWindow.Won", harness::kEnemySide));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::EnterOldMine(game));

  // The raiders down, the mine changes hands in the level and Exit becomes
  // available once the fight has run its first seconds.
  ASSERT_TRUE(game.RunUntil(
      "Exit available",
      [](const harness::StateReport& state) {
        const auto exit = state.Window("CMD_LeaveLevel");
        return exit.has_value() && exit->enabled;
      },
      600));
  EXPECT_EQ(Standing(game.State(), harness::kEnemySide), 0);
  EXPECT_EQ(Standing(game.State(), Logic::KS::kSidePlayer), 2);
  EXPECT_EQ(Mine(game.State()), std::make_pair(Logic::KS::kSidePlayer, 0))
      << "the raiders' troop is gone from the mine";
  const auto unavailable = game.State().Window("CMD_LeaveLevelUnavailable");
  EXPECT_TRUE(!unavailable.has_value() || !unavailable->enabled) << "no longer marked unavailable";

  ASSERT_TRUE(game.ClickWindow("CMD_LeaveLevel"));
  ASSERT_TRUE(game.RunUntil(
      "back on the map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && !state.Has("level", {kLevel, "loaded"}) &&
               state.Has("squad");
      },
      120));
  ASSERT_TRUE(game.ClickWindow("MAP_Pause"));
  ASSERT_TRUE(game.RunUntil(
      "the map's clock stopped", [](const harness::StateReport& state) { return state.Number("map_speed") == 0; }, 20));
  const std::optional<harness::MapSquad> back = game.State().FirstMapSquad();
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(AtTheMine(*back)) << back->x << " " << back->y;
  EXPECT_EQ(back->members, 2);
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  EXPECT_EQ(Mine(game.State()), std::make_pair(Logic::KS::kSidePlayer, 0)) << "the mine stays taken";
  EXPECT_FALSE(game.State().Has("pending_entry"));
  EXPECT_TRUE(game.ExpectGolden("map_after_the_mine_taken", {12, 1500}));
  const int64_t money = game.State().Number("money").value_or(-1);

  save_list::CSavedTwice saved;
  ASSERT_TRUE(save_list::SaveTwice(game, saved));
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();

  // A new start loads the first save onto the map: the mine still the
  // squad's, and saved again the same bytes.
  harness::GameOptions plain;
  plain.name = "LevelLeaveWindow.Loaded";
  plain.settings.push_back({"gamesettings", "disable_intro", 1});
  // The loaded world runs at its first speed (the speed is not saved): the
  // map's clock stands instead.
  plain.environment.push_back({"KST_TEST_HOLD_CLOCK", "1"});
  harness::Game second(save_list::Again(plain, game));
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(save_list::LoadTheOlderFromTheMainMenu(second));
  ASSERT_TRUE(second.RunUntil(
      "the loaded map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Fader() == harness::kFaderOff &&
               state.Has("squad");
      },
      120));
  EXPECT_EQ(Mine(second.State()), std::make_pair(Logic::KS::kSidePlayer, 0));
  EXPECT_EQ(second.State().Number("money"), money);
  std::string resaved;
  ASSERT_TRUE(save_list::SaveAgain(second, game, saved, resaved));
  EXPECT_EQ(resaved.size(), saved.bytes.size());
  EXPECT_TRUE(resaved == saved.bytes) << "the loaded map saves to the same bytes";
  ASSERT_TRUE(second.RequestClose());
  ASSERT_TRUE(second.RunUntilExit(60));
  EXPECT_EQ(second.ExitStatus(), 0) << second.StandardError();
}

// The fight lost: the squad falls as the level starts (the test's stand-in
// for a lost fight) and, without a base of the player's, the campaign ends.
// Past the game over's two outros the main menu loads the autosave made at
// the mine's gate, whose entry is played again and lost again; then a new
// game begins. Each screen that showed the old world's characters, and the
// clip the game over replaces at Next, lets them go when they end: the game
// runs on through both.
TEST(LevelLeaveWindow, ALostCampaignLoadsItsAutosaveAndAfterASecondLossANewGameBegins) {
  harness::Game game(FightOptions("LevelLeaveWindow.Lost", Logic::KS::kSidePlayer));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::StartCampaign(game));

  // Lost, the game over shows its first outro, then the closing one, then
  // the main menu; the first time, its picture is compared.
  const auto lose = [&game](const char* when, bool picture) -> ::testing::AssertionResult {
    if (auto r = game.RunUntil(
            std::string("the game over ") + when,
            [](const harness::StateReport& state) {
              return state.ShowsModule(harness::module::kGameOver) && state.Has("outro");
            },
            1200);
        !r)
      return r;
    const std::optional<harness::Outro> outro = game.State().ShownOutro();
    if (!outro || outro->clip != 0)
      return ::testing::AssertionFailure() << "not the lost campaign's outro:\n" << game.State().Text();
    if (picture) {
      // Halfway through the clip, between its fade-in and fade-out.
      if (auto r = game.RunFrames(kOutroCardFrames); !r) return r;
      if (auto r = game.ExpectGolden("game_over_lost", {8, 400}); !r) return r;
    }
    if (auto r = game.ClickWindow("GO_Next"); !r) return r;
    if (auto r = game.RunUntil(
            "the closing outro", [](const harness::StateReport& state) { return state.Has("outro", {"6"}); }, 60);
        !r)
      return r;
    if (auto r = game.ClickWindow("GO_Next"); !r) return r;
    return harness::ReachMainMenu(game);
  };
  ASSERT_TRUE(lose("after the first fight", true));

  ASSERT_TRUE(game.ClickWindow("MAIN_LoadGame"));
  ASSERT_TRUE(save_list::WaitForPage(game, harness::options_page::kLoad));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayFadeFrames));
  const std::optional<size_t> autosave = save_list::RowOfKey(game.State(), 1);
  ASSERT_TRUE(autosave.has_value()) << game.State().Text();
  ASSERT_TRUE(save_list::Choose(game, *autosave, "LOAD_ButtonLoad"));
  ASSERT_TRUE(harness::WaitForLevel(game, harness::kLevelFadeFrames + 60));
  EXPECT_EQ(Present(game.State(), Logic::KS::kSidePlayer), 2) << "the autosave's squad, in the mine again";
  ASSERT_TRUE(lose("after the loaded fight", false));

  // A new game after the second loss: the game start screen of a new
  // campaign, nobody hired and the money back, as at a first start.
  ASSERT_TRUE(harness::NewGame(game));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(game.State().Number("hired"), 0);
  EXPECT_EQ(game.State().Number("money"), 40000);
  EXPECT_TRUE(game.State().Has("campaign_started", {"0"}));
  EXPECT_EQ(game.State().Number("map_time"), 54000);
  // The status bar's money counts from the lost campaign's balance to the
  // new one; once there, the screen is a first start's.
  game.SetUndrawnWaits(true);
  ASSERT_TRUE(game.RunFrames(kCounterFrames));
  EXPECT_TRUE(game.ExpectGolden("game_start_nobody_hired"));
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace level_leave_test
