// Saving and loading as a player does it: from the map's options the game
// is saved to a new slot and over an old one, the lists show the newest
// save first, one is deleted and one loaded; after a restart the main menu
// offers Continue, its Load list loads the save, and saving again gives the
// same file byte for byte; a damaged save is refused with a notice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace saves_window_test {

using save_list::NextSecond;
using save_list::ReadFile;
using save_list::SaveFile;
using save_list::WaitForPage;

harness::GameOptions Options(const std::string& name) {
  harness::GameOptions options;
  options.name = name;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  // The map's clock stands, so that a loaded world saves again unchanged.
  options.environment.push_back({"KST_TEST_HOLD_CLOCK", "1"});
  return options;
}

bool Enabled(const harness::StateReport& state, const char* window) {
  const auto found = state.Window(window);
  return found.has_value() && found->enabled;
}

// Opens the options over the map on a page of the main page's.
::testing::AssertionResult OpenFromMap(harness::Game& game, const char* button, int page) {
  ::testing::AssertionResult result = game.ClickWindow("GLOB_Options");
  if (!result) return result;
  result = game.RunUntil(
      "the options over the map",
      [](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kOptions}) &&
               state.HasNumber("options_page", harness::options_page::kMain);
      },
      10);
  if (!result) return result;
  // Past the fade-in, which takes no clicks.
  result = game.RunFrames(harness::kOverlayFadeFrames);
  if (!result) return result;
  result = game.ClickWindow(button);
  if (!result) return result;
  return WaitForPage(game, page);
}

// The slots of the list's rows, top down; -2 for the new-save row.
std::vector<int> Rows(const harness::StateReport& state) {
  std::vector<int> slots;
  for (const harness::SaveRow& row : state.SaveRows()) slots.push_back(row.slot);
  if (const std::optional<int32_t> fresh = state.NewSaveRow(); fresh && *fresh <= static_cast<int32_t>(slots.size()))
    slots.insert(slots.begin() + *fresh, -2);
  return slots;
}

// Clicks row `row` of the list shown, then the list's action button.
::testing::AssertionResult Choose(harness::Game& game, size_t row, const char* button = "LOAD_ButtonLoad") {
  return save_list::Choose(game, row, button);
}

::testing::AssertionResult WaitUntilClosed(harness::Game& game) {
  return game.RunUntil(
      "the options closed", [](const harness::StateReport& state) { return !state.Has("options_page"); }, 10);
}

// Gives the index's entries, oldest first, the times 14:05, 14:06... of
// 9 March 2024. The index: tag (4 bytes), version (2), count (4), next
// slot (4), then 44 bytes an entry: second, minute, hour, weekday, day of
// the year (2), day, month, year (2), ...
bool FixDates(const std::string& index) {
  std::optional<std::string> bytes = ReadFile(index);
  if (!bytes.has_value() || bytes->size() < 14) return false;
  const size_t count = static_cast<uint8_t>((*bytes)[6]);
  if (bytes->size() != 14 + 44 * count) return false;
  for (size_t i = 0; i < count; ++i) {
    char* entry = bytes->data() + 14 + 44 * i;
    entry[0] = 0;
    entry[1] = static_cast<char>(5 + i);
    entry[2] = 14;
    entry[6] = 9;
    entry[7] = 3;
    entry[8] = static_cast<char>(2024 & 0xff);
    entry[9] = static_cast<char>(2024 >> 8);
  }
  std::ofstream out(index, std::ios::binary | std::ios::trunc);
  out << *bytes;
  return static_cast<bool>(out);
}

TEST(SavesWindow, SavedLoadedDeletedFromTheOptionsAndAfterARestartLoadedAndSavedToTheSameBytes) {
  harness::Game game(Options("SavesWindow.First"));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachMainMenu(game, harness::kMenuFadeFrames));
  EXPECT_FALSE(Enabled(game.State(), "MAIN_ContinueGame")) << "no saved game yet";
  ASSERT_TRUE(harness::NewGame(game));
  ASSERT_TRUE(harness::BeginCampaign(game, 2));
  ASSERT_TRUE(harness::WaitForStrategicMap(game));
  const int64_t money = game.State().Number("money").value_or(-1);
  const int64_t logLines = game.State().Number("event_lines").value_or(-1);

  // Three new saves: the list shows the newest first, and the map's event
  // log tells each.
  for (int saves = 0; saves < 3; ++saves) {
    ASSERT_TRUE(OpenFromMap(game, "MMENU_SaveGame", 6));
    ASSERT_TRUE(Choose(game, 0)) << "the new-save row";
    ASSERT_TRUE(WaitUntilClosed(game));
    NextSecond();
  }
  EXPECT_EQ(game.State().Number("event_lines"), logLines + 3);
  EXPECT_TRUE(game.State().HasStarting("event_text", "The_game_was_saved."));
  EXPECT_TRUE(std::filesystem::exists(SaveFile(game, 2)));
  ASSERT_TRUE(OpenFromMap(game, "MMENU_SaveGame", 6));
  EXPECT_EQ(Rows(game.State()), (std::vector<int>{-2, 2, 1, 0}));

  // Over the old slot 0, which then stands first; then at once a new save:
  // what any later save of this world must be, since each save draws the
  // world's next random seed.
  ASSERT_TRUE(Choose(game, 3));
  ASSERT_TRUE(WaitUntilClosed(game));
  NextSecond();
  ASSERT_TRUE(OpenFromMap(game, "MMENU_SaveGame", 6));
  ASSERT_TRUE(Choose(game, 0));
  ASSERT_TRUE(WaitUntilClosed(game));
  ASSERT_TRUE(OpenFromMap(game, "MMENU_LoadGame", 5));
  EXPECT_EQ(Rows(game.State()), (std::vector<int>{3, 0, 2, 1}));
  for (const harness::SaveRow& row : game.State().SaveRows()) {
    EXPECT_EQ(row.key, 0) << "saved by the player";
    EXPECT_EQ(row.money, money) << "the balance of the save";
  }

  // Delete the oldest, then load slot 0.
  ASSERT_TRUE(Choose(game, 3, "LOAD_ButtonDelete"));
  EXPECT_EQ(Rows(game.State()), (std::vector<int>{3, 0, 2}));
  EXPECT_FALSE(std::filesystem::exists(SaveFile(game, 1)));
  EXPECT_TRUE(game.State().HasNumber("options_page", harness::options_page::kLoad)) << "the list stays after a delete";
  ASSERT_TRUE(Choose(game, 1));
  ASSERT_TRUE(game.RunUntil(
      "the loaded world on the map",
      [](const harness::StateReport& state) {
        return !state.Has("options_page") && state.ShowsModule(harness::module::kStrategicMap);
      },
      10));
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  EXPECT_EQ(game.State().Number("money"), money);

  // Quit to the menu and end the game.
  ASSERT_TRUE(OpenFromMap(game, "MMENU_QuitGame", 7));
  ASSERT_TRUE(game.ClickWindow("CONFIRM_Yes"));
  ASSERT_TRUE(harness::ReachMainMenu(game, harness::kMenuFadeFrames));
  ASSERT_TRUE(game.ClickWindow("MAIN_BackToWindows"));
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
  const std::optional<std::string> saved = ReadFile(SaveFile(game, 3));
  ASSERT_TRUE(saved.has_value());
  // The list's picture shows the dates of the saves: they become fixed ones.
  ASSERT_TRUE(FixDates(game.DataFolder() + "/Kestrano/register.dat"));

  // A new start: the menu's Load list offers the saves and loads one.
  harness::GameOptions again = Options("SavesWindow.Second");
  again.environment.push_back({"XDG_CONFIG_HOME", game.ConfigFolder()});
  again.environment.push_back({"XDG_DATA_HOME", game.DataFolder()});
  harness::Game second(again);
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(harness::ReachMainMenu(second, harness::kMenuFadeFrames));
  EXPECT_TRUE(Enabled(second.State(), "MAIN_ContinueGame"));
  ASSERT_TRUE(second.ClickWindow("MAIN_LoadGame"));
  ASSERT_TRUE(WaitForPage(second, harness::options_page::kLoad));
  ASSERT_TRUE(second.RunFrames(harness::kOverlayFadeFrames));
  EXPECT_EQ(Rows(second.State()), (std::vector<int>{3, 0, 2}));
  EXPECT_TRUE(second.ExpectGolden("save_list", {8, 400}));
  ASSERT_TRUE(Choose(second, 1));
  ASSERT_TRUE(second.RunUntil(
      "the loaded world on the map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Has("campaign_started", {"1"});
      },
      10));
  EXPECT_EQ(second.State().Number("money"), money);
  EXPECT_EQ(second.State().Number("mercenaries"), 2);

  // Saved again to a new slot: the same bytes as the save made after slot 0
  // in the first run.
  NextSecond();
  ASSERT_TRUE(OpenFromMap(second, "MMENU_SaveGame", 6));
  ASSERT_TRUE(Choose(second, 0));
  ASSERT_TRUE(WaitUntilClosed(second));
  ASSERT_TRUE(OpenFromMap(second, "MMENU_LoadGame", 5));
  const std::vector<int> rows = Rows(second.State());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0] != 0 && rows[0] != 2 && rows[0] != 3) << "a new slot";
  const std::optional<std::string> resaved = ReadFile(SaveFile(game, rows[0]));
  ASSERT_TRUE(resaved.has_value());
  EXPECT_EQ(resaved->size(), saved->size());
  EXPECT_TRUE(*resaved == *saved) << "the loaded world saves to the same bytes";

  // Continue in the main menu loads the newest save.
  ASSERT_TRUE(second.ClickWindow("MMENU_Back"));
  ASSERT_TRUE(WaitForPage(second, harness::options_page::kMain));
  ASSERT_TRUE(second.ClickWindow("MMENU_QuitGame"));
  ASSERT_TRUE(WaitForPage(second, harness::options_page::kQuit));
  ASSERT_TRUE(second.ClickWindow("CONFIRM_Yes"));
  ASSERT_TRUE(harness::ReachMainMenu(second, harness::kMenuFadeFrames));
  ASSERT_TRUE(second.ClickWindow("MAIN_ContinueGame"));
  ASSERT_TRUE(second.RunUntil(
      "the continued world on the map",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Has("campaign_started", {"1"});
      },
      10));
  EXPECT_EQ(second.State().Number("money"), money);

  // A damaged save is refused with a notice; the list keeps the others.
  std::filesystem::resize_file(SaveFile(game, rows[0]), resaved->size() / 2);
  ASSERT_TRUE(OpenFromMap(second, "MMENU_LoadGame", 5));
  ASSERT_TRUE(Choose(second, 0));
  ASSERT_TRUE(second.RunUntil(
      "the refusal", [](const harness::StateReport& state) { return state.Has("notice"); }, 10));
  ASSERT_TRUE(second.RunFrames(harness::kOverlayFadeFrames));
  const std::optional<std::string> notice = second.State().Notice();
  ASSERT_TRUE(notice.has_value());
  const std::string& text = *notice;
  EXPECT_NE(text.find("cannot_be_loaded"), std::string::npos) << text;
  EXPECT_NE(text.find("at_byte"), std::string::npos) << text;
  EXPECT_EQ(second.State().Number("money"), money) << "the world stays";
  ASSERT_TRUE(second.ClickWindow("NOTICE_Close"));
  ASSERT_TRUE(second.ClickWindow("MMENU_LoadGame"));
  ASSERT_TRUE(WaitForPage(second, harness::options_page::kLoad));
  EXPECT_EQ(Rows(second.State()), rows) << "the list still offers both";
}

}  // namespace saves_window_test
