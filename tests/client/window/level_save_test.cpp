// A game saved in the Old Mine and loaded after a restart goes on in the
// Old Mine: the save is made from the options over the combat HUD, the game
// is quit, started again and the save loaded from the main menu's list; the
// level and its camera come back, lit for the night it was saved in, and a
// save made right after the load is the same file, byte for byte, as the one
// made right after the first. The
// autosave taken as the mine was entered holds the world on the map with
// the entry pending: loading it enters the mine at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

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

::testing::AssertionResult InTheOldMine(harness::Game& game) {
  return harness::WaitForLevel(game, harness::kLevelFadeFrames);
}

TEST(LevelSaveWindow, ASaveMadeInTheOldMineLoadsBackIntoItAndSavesAgainToTheSameBytes) {
  harness::GameOptions first = Options("LevelSaveWindow.First");
  first.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  harness::Game game(first);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::EnterOldMine(game));
  const std::optional<harness::ReportedCamera> camera = game.State().Camera();
  ASSERT_TRUE(camera.has_value());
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
  const std::optional<harness::ReportedCamera> loaded = second.State().Camera();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(*loaded == *camera) << "the camera starts where it started in the level";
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
  ASSERT_TRUE(save_list::WaitForPage(third, harness::options_page::kLoad));
  ASSERT_TRUE(third.RunFrames(harness::kOverlayFadeFrames));
  const std::optional<size_t> autosave = save_list::RowOfKey(third.State(), 1);
  ASSERT_TRUE(autosave.has_value());
  ASSERT_TRUE(save_list::Choose(third, *autosave, "LOAD_ButtonLoad"));
  ASSERT_TRUE(third.RunUntil(
      "not on the map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kCombat) || state.ShowsModule(harness::module::kStrategicMap);
      },
      harness::kLevelFadeFrames));
  EXPECT_TRUE(third.State().ShowsModule(harness::module::kCombat))
      << "the pending entry is entered, not left on the map";
  ASSERT_TRUE(InTheOldMine(third));
  const std::optional<harness::SidePresence> garrison = third.State().Side(harness::kEnemySide);
  const int raiders = garrison ? garrison->standing : 0;
  EXPECT_EQ(raiders, 5) << "the mine's garrison stands in the level entered";
  ASSERT_TRUE(third.RequestClose());
  ASSERT_TRUE(third.RunUntilExit(60));
  EXPECT_EQ(third.ExitStatus(), 0) << third.StandardError();
}

}  // namespace level_save_test
