// A damaged save loaded from the options in the middle of the Old Mine's
// fight is refused with a notice before the level is left, and the fight
// goes on with the squad as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace level_load_refused_test {

harness::GameOptions Options() {
  harness::GameOptions options;
  options.name = "LevelLoadRefusedWindow";
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  // The clocks stand: between the checks nobody moves, shoots or bleeds.
  options.environment.push_back({"KST_TEST_HOLD_CLOCK", "1"});
  // The level loads inside one frame, on the software device.
  options.frameSeconds = 600.0;
  return options;
}

// What the player counts of the fight: the squad's members by id with their
// health, the fighters present on each side, the money, the level shown.
struct CFight {
  std::map<std::string, std::string> members;
  std::map<std::string, std::string> sides;
  std::optional<int64_t> money;
  bool inLevel = false;
  bool operator==(const CFight&) const = default;
};

CFight FightOf(const harness::StateReport& state) {
  CFight fight;
  for (const auto* line : state.FindAll("squad_member"))
    if (line->size() >= 5) fight.members[(*line)[0]] = (*line)[4];
  for (const auto* line : state.FindAll("side"))
    if (line->size() >= 2) fight.sides[(*line)[0]] = (*line)[1];
  fight.money = state.Number("money");
  fight.inLevel = state.Has("level", {harness::kOldMineLevel, "loaded"}) && state.Has("module", {"1"});
  return fight;
}

// From the options over the level: the newest save loaded, until the notice
// of its refusal shows; the notice's words.
::testing::AssertionResult LoadRefused(harness::Game& game, std::string& notice) {
  if (auto r = game.ClickWindow("GLOB_Options"); !r) return r;
  if (auto r = game.RunUntil(
          "the options open", [](const harness::StateReport& state) { return state.Has("options_page", {"0"}); }, 10);
      !r)
    return r;
  if (auto r = game.RunFrames(save_list::kOverlayFrames); !r) return r;
  if (auto r = game.ClickWindow("MMENU_LoadGame"); !r) return r;
  if (auto r = save_list::WaitForPage(game, 5); !r) return r;
  if (auto r = save_list::Choose(game, 0, "LOAD_ButtonLoad"); !r) return r;
  if (auto r = game.RunUntil(
          "the refusal", [](const harness::StateReport& state) { return state.Has("notice"); },
          harness::kLevelFadeFrames);
      !r)
    return r;
  // Past the notice's fade-in, which takes no clicks.
  if (auto r = game.RunFrames(save_list::kOverlayFrames); !r) return r;
  const std::vector<std::string>* words = game.State().Find("notice");
  if (words == nullptr) return ::testing::AssertionFailure() << "the notice went";
  notice.clear();
  for (const std::string& word : *words) notice += word + " ";
  if (auto r = game.ClickWindow("NOTICE_Close"); !r) return r;
  if (auto r = game.ClickWindow("MMENU_Close"); !r) return r;
  return game.RunUntil(
      "the options closed", [](const harness::StateReport& state) { return !state.Has("options_page"); }, 10);
}

TEST(LevelLoadRefusedWindow, ADamagedSaveLoadedInTheOldMineIsRefusedAndTheFightGoesOnWithTheSquadAsItWas) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::EnterOldMine(game));
  ASSERT_TRUE(save_list::SaveFromTheOptions(game));
  const std::optional<int> slot = save_list::NewestSlot(game);
  ASSERT_TRUE(slot.has_value());
  const std::string file = save_list::SaveFile(game, *slot);
  const std::optional<std::string> good = save_list::ReadFile(file);
  ASSERT_TRUE(good.has_value());
  ASSERT_GT(good->size(), 100u);
  const CFight before = FightOf(game.State());
  ASSERT_TRUE(before.inLevel) << game.State().Text();
  ASSERT_EQ(before.members.size(), 2u) << game.State().Text();
  ASSERT_FALSE(before.sides.empty());

  // The world record named as something else: the client's byte, the visual
  // system's, the logic's marker and seed come first.
  std::string damaged = *good;
  damaged.replace(7, 4, "xxxx");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
  std::string notice;
  ASSERT_TRUE(LoadRefused(game, notice));
  EXPECT_NE(notice.find("record"), std::string::npos) << notice;
  EXPECT_EQ(FightOf(game.State()), before) << game.State().Text();

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace level_load_refused_test
