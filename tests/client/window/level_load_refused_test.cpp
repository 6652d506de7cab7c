// A damaged save loaded from the options in the middle of the Old Mine's
// fight is refused with a notice, and the fight goes on with everyone where
// they were: whether the damage is found before the level is left or only
// in the saved fight's own records, read once its level has loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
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

// What the player counts of the fight: where each fighter stands, whether
// standing and how alert, the squad's members with their health, the
// fighters present on each side, the money, the level shown.
struct CFight {
  std::map<int32_t, std::string> characters;
  std::map<int32_t, std::string> members;
  std::map<std::string, std::string> sides;
  std::optional<int64_t> money;
  bool inLevel = false;
  bool operator==(const CFight&) const = default;
};

std::string Place(float x, float z) { return std::to_string(x) + "," + std::to_string(z); }

CFight FightOf(const harness::StateReport& state) {
  CFight fight;
  for (const harness::ReportedCharacter& c : state.Characters())
    fight.characters[c.id] = std::to_string(c.side) + " at " + Place(c.x, c.z) + (c.standing ? " standing" : " down") +
                             " alert " + std::to_string(c.alert);
  for (const harness::ReportedMember& m : state.SquadMembers())
    fight.members[m.id] = Place(m.x, m.z) + " health " + std::to_string(m.health);
  for (const harness::SidePresence& side : state.Sides())
    fight.sides[std::to_string(side.side)] = std::to_string(side.present);
  fight.money = state.Number("money");
  fight.inLevel = state.Has("level", {harness::kOldMineLevel, "loaded"}) && state.ShowsModule(harness::module::kCombat);
  return fight;
}

std::ostream& operator<<(std::ostream& out, const CFight& fight) {
  for (const auto& [id, what] : fight.characters) out << "character " << id << ": " << what << "\n";
  for (const auto& [id, what] : fight.members) out << "member " << id << ": " << what << "\n";
  for (const auto& [side, count] : fight.sides) out << "side " << side << ": " << count << "\n";
  return out << "money " << fight.money.value_or(-1) << (fight.inLevel ? ", in the Old Mine" : ", not in the level");
}

// From the options over the level: the newest save loaded, until the notice
// of its refusal shows; the notice's words.
::testing::AssertionResult LoadRefused(harness::Game& game, std::string& notice) {
  if (auto r = game.ClickWindow("GLOB_Options"); !r) return r;
  if (auto r = game.RunUntil(
          "the options open",
          [](const harness::StateReport& state) {
            return state.HasNumber("options_page", harness::options_page::kMain);
          },
          10);
      !r)
    return r;
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  if (auto r = game.ClickWindow("MMENU_LoadGame"); !r) return r;
  if (auto r = save_list::WaitForPage(game, harness::options_page::kLoad); !r) return r;
  if (auto r = save_list::Choose(game, 0, "LOAD_ButtonLoad"); !r) return r;
  if (auto r = game.RunUntil(
          "the refusal", [](const harness::StateReport& state) { return state.Has("notice"); },
          harness::kLevelFadeFrames);
      !r)
    return r;
  // Past the notice's fade-in, which takes no clicks.
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  const std::optional<std::string> shown = game.State().Notice();
  if (!shown) return ::testing::AssertionFailure() << "the notice went";
  notice = *shown;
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
  ASSERT_GT(before.characters.size(), before.members.size());
  ASSERT_FALSE(before.sides.empty());

  // The fight's records follow the saved world: the level's file name, the
  // level's centre (three floats), the records' version byte, the next item
  // id and the count of item ids.
  const std::string level = harness::kOldMineLevel;
  const size_t name = good->rfind(level);
  ASSERT_NE(name, std::string::npos);
  const size_t records = name + level.size() + 12;
  ASSERT_LT(records + 9, good->size());
  const auto changed = [&](size_t at, char value) {
    std::string bytes = *good;
    bytes[at] = value;
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* says;  // a part of the notice, as the report writes it
  } cases[] = {
      // The client's byte, the visual system's, the logic's marker and seed
      // come first: the world record is named as something else. Refused
      // before the level is left.
      {"a world record of another kind", good->substr(0, 7) + "xxxx" + good->substr(11), "record"},
      // The rest are found only once the saved level has loaded in place of
      // the running one.
      {"the fight's item ids counted in the billions", changed(records + 8, '\x7f'), "too_many_item_ids"},
      {"the fight's records cut in half", good->substr(0, (records + good->size()) / 2),
       "Old_Mine.lvl_cannot_continue"},
      {"a fight in a level that is not there", changed(name + 4, 'x'), "Old_xine.lvl:_the_level_file_is_missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string notice;
    ASSERT_TRUE(LoadRefused(game, notice));
    EXPECT_EQ(notice.rfind("This_saved_game_cannot_be_loaded:_", 0), 0u) << notice;
    EXPECT_NE(notice.find(c.says), std::string::npos) << notice;
    EXPECT_EQ(FightOf(game.State()), before);
  }

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(60));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace level_load_refused_test
