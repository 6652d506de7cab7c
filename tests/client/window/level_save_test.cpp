// A game saved in the Old Mine and loaded after a restart goes on in the
// Old Mine: the save is made from the options over the combat HUD, the game
// is quit, started again and the save loaded from the main menu's list; the
// level and its camera come back, lit for the night it was saved in, and a
// save made right after the load is the same file, byte for byte, as the one
// made right after the first. The
// autosave taken as the mine was entered holds the world on the map with
// the entry pending: loading it enters the mine at once. The frame on which
// the mine's calm turns into a fight is saved once, and that save loads back
// into the fight with the squad where it stood.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/old_mine_plan.h"
#include "presentation/target_kind.h"

namespace level_save_test {

constexpr const char* kLevel = harness::kOldMineLevel;

harness::GameOptions Options(const std::string& name) {
  harness::GameOptions options;
  options.name = name;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  // The campaign's and the level's clocks stand, so that a loaded game
  // saves again unchanged.
  options.environment.push_back({"KST_TEST_HOLD_CLOCK", "1"});
  // The level loads inside one frame, on the software device.
  options.frameSeconds = 600.0;
  return options;
}

// Where a member walking from the mine's gate comes into the door posts'
// sight.
constexpr harness::WorldPoint kInWestPostSight{-50.0f, 0.0f, 95.0f};
constexpr harness::WorldPoint kWestDoorPost{-18.0f, 0.0f, 42.0f};
// The save key of the autosave taken as a fight starts.
constexpr int kFightAutosave = 2;

::testing::AssertionResult InTheOldMine(harness::Game& game) {
  return harness::WaitForLevel(game, harness::kLevelFadeFrames);
}

TEST(LevelSaveWindow, ASaveMadeInTheOldMineLoadsBackIntoItAndSavesAgainToTheSameBytes) {
  harness::GameOptions first = Options("LevelSaveWindow.First");
  first.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  harness::Game game(first);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::EnterOldMine(game));
  const std::vector<std::string>* entered = game.State().Find("camera");
  ASSERT_NE(entered, nullptr);
  const std::vector<std::string> camera = *entered;
  const int64_t money = game.State().Number("money").value_or(-1);
  // The squad lands at 03:00: the HUD's portraits take the night's light and
  // the mini-map its night tint.
  EXPECT_TRUE(game.State().Has("hud_lighting", {"1", "1"})) << game.State().Text();

  const int64_t logLines = game.State().Number("event_log_lines").value_or(-1);
  save_list::CSavedTwice saved;
  ASSERT_TRUE(save_list::SaveTwice(game, saved));
  EXPECT_EQ(game.State().Number("event_log_lines"), logLines + 2) << "the fight's log tells each save";
  EXPECT_TRUE(game.State().Has("level", {kLevel, "loaded"})) << "saving leaves the level running";
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();

  // A new start: the main menu's list loads the first save into the mine.
  harness::Game second(save_list::Again(Options("LevelSaveWindow.Second"), game));
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(save_list::LoadTheOlderFromTheMainMenu(second));
  ASSERT_TRUE(InTheOldMine(second));
  EXPECT_FALSE(second.State().Has("level_refused"));
  const std::vector<std::string>* loaded = second.State().Find("camera");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(*loaded, camera) << "the camera starts where it started in the level";
  EXPECT_EQ(second.State().Number("money"), money);
  EXPECT_EQ(second.State().Number("mercenaries"), 2);
  EXPECT_TRUE(second.State().Has("hud_lighting", {"1", "1"})) << "loaded at night, the HUD is lit for the night";

  std::string resaved;
  ASSERT_TRUE(save_list::SaveAgain(second, game, saved, resaved));
  EXPECT_EQ(resaved.size(), saved.bytes.size());
  EXPECT_TRUE(resaved == saved.bytes) << "the loaded level saves to the same bytes";
  ASSERT_TRUE(second.RequestClose());
  ASSERT_TRUE(second.RunUntilExit(60));
  EXPECT_EQ(second.ExitStatus(), 0) << second.StandardError();

  harness::Game third(save_list::Again(Options("LevelSaveWindow.Third"), game));
  ASSERT_TRUE(third.Start());
  ASSERT_TRUE(harness::ReachMainMenu(third));
  ASSERT_TRUE(third.ClickWindow("MAIN_LoadGame"));
  ASSERT_TRUE(save_list::WaitForPage(third, 5));
  ASSERT_TRUE(third.RunFrames(save_list::kOverlayFrames));
  const std::optional<size_t> autosave = save_list::RowOfKey(third.State(), 1);
  ASSERT_TRUE(autosave.has_value());
  ASSERT_TRUE(save_list::Choose(third, *autosave, "LOAD_ButtonLoad"));
  ASSERT_TRUE(third.RunUntil("not on the map", [](const harness::StateReport& state) {
    return state.Has("module", {"1"}) || state.Has("module", {"0"});
  }, harness::kLevelFadeFrames));
  EXPECT_TRUE(third.State().Has("module", {"1"})) << "the pending entry is entered, not left on the map";
  ASSERT_TRUE(InTheOldMine(third));
  int raiders = 0;
  for (const auto* line : third.State().FindAll("side"))
    if (line->size() >= 3 && (*line)[0] == "2") raiders = std::stoi((*line)[2]);
  EXPECT_EQ(raiders, 5) << "the mine's garrison stands in the level entered";
  ASSERT_TRUE(third.RequestClose());
  ASSERT_TRUE(third.RunUntilExit(60));
  EXPECT_EQ(third.ExitStatus(), 0) << third.StandardError();
}

TEST(LevelSaveWindow, TheFightsStartIsSavedOnceAndLoadsBackIntoTheFightWithTheSquadWhereItStood) {
  harness::GameOptions options = Options("LevelSaveWindow.FightAutosave");
  // The fight has to run: the level's clock goes.
  std::erase_if(options.environment, [](const auto& entry) { return entry.first == "KST_TEST_HOLD_CLOCK"; });
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::EnterOldMine(game));
  const int entered = save_list::SaveFileCount(game);
  ASSERT_EQ(entered, 1) << "the autosave at the mine's gate";

  // One member walks within sight of the west door post and fires at its
  // raider; the raiders' alarm starts the fight, and that frame is saved.
  ASSERT_TRUE(game.PressKey(XK_1));
  const int32_t member = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_TRUE(harness::RightClickGround(game, kInWestPostSight));
  ASSERT_TRUE(game.RunUntil("within sight of the post", [&](const harness::StateReport& state) {
    const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
    return members.count(member) != 0 && harness::GroundDistance(members.at(member), kInWestPostSight) < 4.0f;
  }, 900));
  EXPECT_EQ(save_list::SaveFileCount(game), entered) << "no fight while the raiders know nothing";
  const int32_t raider = harness::RaiderNear(game.State(), kWestDoorPost);
  ASSERT_NE(raider, -1);
  ASSERT_TRUE(harness::RightClickCharacter(game, raider, ::Game::KS::TargetKind::kAttack,
                                           ::Game::KS::TargetKind::kAttack));
  std::map<int32_t, harness::WorldPoint> stood;
  ASSERT_TRUE(game.RunUntil("the fight's autosave", [&](const harness::StateReport& state) {
    if (save_list::SaveFileCount(game) == entered) return false;
    stood = harness::SquadMembers(state);
    return true;
  }, 900));
  ASSERT_EQ(stood.size(), 2u);
  // The fight goes on: no further save.
  ASSERT_TRUE(game.RunFrames(120));
  EXPECT_EQ(save_list::SaveFileCount(game), entered + 1);

  // The options' list holds it beside the gate's autosave; loaded, it puts
  // the squad back where it stood, the fight waiting in plan mode.
  ASSERT_TRUE(game.ClickWindow("GLOB_Options"));
  ASSERT_TRUE(game.RunFrames(save_list::kOverlayFrames));
  ASSERT_TRUE(game.ClickWindow("MMENU_LoadGame"));
  ASSERT_TRUE(save_list::WaitForPage(game, 5));
  ASSERT_TRUE(game.RunFrames(save_list::kOverlayFrames));
  EXPECT_TRUE(save_list::RowOfKey(game.State(), 1).has_value());
  const std::optional<size_t> fight = save_list::RowOfKey(game.State(), kFightAutosave);
  ASSERT_TRUE(fight.has_value()) << game.State().Text();
  ASSERT_TRUE(save_list::Choose(game, *fight, "LOAD_ButtonLoad"));
  ASSERT_TRUE(game.RunUntil("the saved fight loaded", [](const harness::StateReport& state) {
    return !state.Has("options_page") && state.Has("plan_mode", {"1"});
  }, harness::kLevelFadeFrames));
  ASSERT_TRUE(InTheOldMine(game));
  const std::map<int32_t, harness::WorldPoint> loaded = harness::SquadMembers(game.State());
  ASSERT_EQ(loaded.size(), stood.size());
  for (const auto& [id, point] : stood) {
    SCOPED_TRACE(id);
    ASSERT_EQ(loaded.count(id), 1u);
    EXPECT_LT(harness::GroundDistance(loaded.at(id), point), 0.05f);
  }
  EXPECT_EQ(save_list::SaveFileCount(game), entered + 1) << "a fight loaded is no fight starting";
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace level_save_test
