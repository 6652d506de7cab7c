// Items moved with the mouse on the character screen in the Old Mine, as a
// player rearranges a mercenary's kit: between body places, within the bag,
// and thrown on the ground. Each drag that the rules allow moves the item;
// each they refuse puts it back where it was; and no drag loses or doubles
// an item or a round (every unit the squad carries and the ground holds is
// counted before and after each one). Then what the screen shows beside the
// places: the item panel while the mouse rests on an item, the split window
// that divides a stack, and the statistics tab.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/picture.h"
#include "tests/presentation/window/character_screen.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace item_moves_window_test {

// The bag's places in `squad_item` lines, from harness::kBagPlace on.
constexpr int32_t kBagPlaces = 18;
// Bag places below this one take weapons, the others everything else.
constexpr int32_t kFirstSmallPlace = 3;

// What one member carries: place -> (item, units).
using Places = std::map<int32_t, std::pair<int32_t, int64_t>>;

Places CarriedBy(const harness::StateReport& state, int32_t member) {
  Places places;
  for (const harness::CarriedStack& stack : state.SquadItems(member)) places[stack.place] = {stack.item, stack.count};
  return places;
}

// Units of each item the squad carries, and (under -1) every unit the
// level's containers hold.
std::map<int32_t, int64_t> Units(const harness::StateReport& state) {
  std::map<int32_t, int64_t> units;
  for (const harness::CarriedStack& stack : state.SquadItems()) units[stack.item] += stack.count;
  for (const harness::ReportedContainer& container : state.Containers()) units[-1] += container.units;
  return units;
}

// A place on the screen, as the test names it.
enum class Kind { Body, BagOf, FreeLarge, FreeSmall, Drop, Nowhere };
struct Place {
  Kind kind;
  // Body: the place (0-9); BagOf: the item whose first bag stack is meant.
  int32_t value = 0;
};

constexpr const char* kBodyWindows[10] = {
    "CD_INV_Primary", "CD_INV_Secondary", "CD_INV_Head", "CD_INV_Glasses",      "CD_INV_Torso",
    "CD_INV_Vest",    "CD_INV_Boots",     "CD_INV_Legs", "CD_INV_Primary_Ammo", "CD_INV_Primary_Attachment"};

// The `squad_item` place meant (-1 for the ground, -2 for none found, -3 for
// a spot of the screen that is no place).
int32_t Resolve(const Place& place, const Places& carried) {
  switch (place.kind) {
    case Kind::Body: return place.value;
    case Kind::BagOf:
      for (const auto& [at, item] : carried)
        if (at >= harness::kBagPlace && item.first == place.value) return at;
      return -2;
    case Kind::FreeLarge:
    case Kind::FreeSmall: {
      const int32_t first = place.kind == Kind::FreeLarge ? 0 : kFirstSmallPlace;
      const int32_t end = place.kind == Kind::FreeLarge ? kFirstSmallPlace : kBagPlaces;
      for (int32_t index = first; index < end; ++index)
        if (carried.count(harness::kBagPlace + index) == 0) return harness::kBagPlace + index;
      return -2;
    }
    case Kind::Drop: return -1;
    case Kind::Nowhere: return -3;
  }
  return -2;
}

std::optional<harness::ReportedWindow> WindowOf(const harness::StateReport& state, int32_t place) {
  if (place == -1) return state.Window("CD_INV_Drop");
  // The load's figures: no place for an item.
  if (place == -3) return state.Window("CD_LoadWeight");
  if (place >= 0 && place < harness::kBagPlace) return state.Window(kBodyWindows[place]);
  const std::vector<harness::ReportedWindow> bag = state.Windows("CD_INV_Bag");
  if (place >= harness::kBagPlace && place - harness::kBagPlace < static_cast<int32_t>(bag.size()))
    return bag[static_cast<size_t>(place - harness::kBagPlace)];
  return std::nullopt;
}

// What a drag should do.
enum class Outcome { PutBack, Moved, Swapped, Thrown };

struct Move {
  const char* what;
  Place from;
  Place to;
  Outcome outcome;
};

// The smallest rectangle around every shown window whose name starts with
// the prefix: one panel of the screen, for its picture.
std::optional<harness::ReportedWindow> Around(const harness::StateReport& state, const std::string& prefix) {
  std::optional<harness::ReportedWindow> box;
  for (const harness::ReportedWindow& window : state.WindowsStartingWith(prefix)) {
    const int32_t x = window.x, y = window.y;
    const int32_t right = x + window.width, bottom = y + window.height;
    if (!box.has_value()) {
      box = harness::ReportedWindow{};
      box->x = x;
      box->y = y;
      box->width = right - x;
      box->height = bottom - y;
      continue;
    }
    const int32_t left = std::min(box->x, x), top = std::min(box->y, y);
    box->width = std::max(box->x + box->width, right) - left;
    box->height = std::max(box->y + box->height, bottom) - top;
    box->x = left;
    box->y = top;
  }
  return box;
}

::testing::AssertionResult PanelMatches(harness::Game& game, const std::string& prefix, const std::string& golden) {
  const std::optional<harness::ReportedWindow> panel = Around(game.State(), prefix);
  if (!panel.has_value()) return ::testing::AssertionFailure() << "no window " << prefix;
  harness::Picture screen;
  if (auto taken = game.TakePicture(screen); !taken) return taken;
  return harness::MatchesGolden(screen.Crop(panel->x, panel->y, panel->width, panel->height),
                                harness::GoldenFolder() + "/" + golden + ".png", {}, game.RunFolder());
}

// Units of each stack of the item in the member's bag, by bag place.
std::map<int32_t, int64_t> Stacks(const Places& carried, int32_t item) {
  std::map<int32_t, int64_t> stacks;
  for (const auto& [at, held] : carried)
    if (at >= harness::kBagPlace && held.first == item) stacks[at] = held.second;
  return stacks;
}

}  // namespace item_moves_window_test

TEST(ItemMovesWindow, EveryDragBetweenTheCharacterScreensPlacesMovesOrPutsBackAndNothingIsLostOrDoubled) {
  using namespace item_moves_window_test;
  harness::GameOptions options = old_mine_entry::OptionsWithTheRaidersDown();
  options.environment.push_back({"KST_TEST_GIVE_ITEM", std::to_string(harness::item::kFieldCap)});
  harness::Game game(options);
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(game.RunFrames(10));
  const int32_t member = character_screen::FirstMember(game.State());
  ASSERT_NE(member, -1) << game.State().Text();
  ASSERT_TRUE(character_screen::Open(game));
  ASSERT_TRUE(game.State().Window("CD_INV_Drop").has_value());

  const Move moves[] = {
      {"the rifle into a weapon place of the bag", {Kind::Body, 0}, {Kind::FreeLarge}, Outcome::Moved},
      {"and back into the hands", {Kind::BagOf, harness::item::kRifle}, {Kind::Body, 0}, Outcome::Moved},
      {"the rifle into a small place of the bag", {Kind::Body, 0}, {Kind::FreeSmall}, Outcome::PutBack},
      {"the loaded rounds out of the rifle", {Kind::Body, 8}, {Kind::FreeSmall}, Outcome::PutBack},
      {"a box of rounds into the rifle", {Kind::BagOf, harness::item::kRifleRounds}, {Kind::Body, 8}, Outcome::PutBack},
      {"a box of rounds onto the rifle", {Kind::BagOf, harness::item::kRifleRounds}, {Kind::Body, 0}, Outcome::PutBack},
      {"the grenade from the hand into the bag", {Kind::Body, 1}, {Kind::FreeSmall}, Outcome::Moved},
      {"the medikit into the free hand", {Kind::BagOf, harness::item::kMedikit}, {Kind::Body, 1}, Outcome::Moved},
      {"the grenade onto the medikit in the hand",
       {Kind::BagOf, harness::item::kGrenade},
       {Kind::Body, 1},
       Outcome::Swapped},
      {"the medikit let go over no place", {Kind::BagOf, harness::item::kMedikit}, {Kind::Nowhere}, Outcome::PutBack},
      {"the medikit onto the head", {Kind::BagOf, harness::item::kMedikit}, {Kind::Body, 2}, Outcome::PutBack},
      {"the cap off into the bag", {Kind::Body, 2}, {Kind::FreeSmall}, Outcome::Moved},
      {"the cap onto the medikit's bag place",
       {Kind::BagOf, harness::item::kFieldCap},
       {Kind::BagOf, harness::item::kMedikit},
       Outcome::PutBack},
      {"the cap back on", {Kind::BagOf, harness::item::kFieldCap}, {Kind::Body, 2}, Outcome::Moved},
      {"the medikit into a weapon place", {Kind::BagOf, harness::item::kMedikit}, {Kind::FreeLarge}, Outcome::PutBack},
      {"the medikit to another small place", {Kind::BagOf, harness::item::kMedikit}, {Kind::FreeSmall}, Outcome::Moved},
      {"the rounds onto the medikit",
       {Kind::BagOf, harness::item::kRifleRounds},
       {Kind::BagOf, harness::item::kMedikit},
       Outcome::PutBack},
      {"the rounds to another small place",
       {Kind::BagOf, harness::item::kRifleRounds},
       {Kind::FreeSmall},
       Outcome::Moved},
      {"the medikit thrown on the ground", {Kind::BagOf, harness::item::kMedikit}, {Kind::Drop}, Outcome::Thrown},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    const Places before = CarriedBy(game.State(), member);
    const std::map<int32_t, int64_t> units = Units(game.State());
    const int32_t from = Resolve(move.from, before);
    const int32_t to = Resolve(move.to, before);
    ASSERT_GE(from, 0) << game.State().Text();
    ASSERT_NE(to, -2) << game.State().Text();
    const auto source = WindowOf(game.State(), from);
    const auto target = WindowOf(game.State(), to);
    ASSERT_TRUE(source.has_value() && target.has_value()) << from << " -> " << to;
    ASSERT_TRUE(character_screen::Drag(game, *source, *target));

    const Places after = CarriedBy(game.State(), member);
    std::map<int32_t, int64_t> expected = units;
    const auto held = before.find(from);
    switch (move.outcome) {
      case Outcome::PutBack: EXPECT_EQ(after, before) << "the item went back to its place"; break;
      case Outcome::Moved:
        ASSERT_NE(held, before.end());
        EXPECT_EQ(after.count(from), 0u);
        ASSERT_EQ(after.count(to), 1u);
        EXPECT_EQ(after.at(to), held->second);
        break;
      case Outcome::Swapped:
        ASSERT_NE(held, before.end());
        EXPECT_EQ(after.at(to), held->second);
        EXPECT_EQ(after.at(from), before.at(to));
        break;
      case Outcome::Thrown:
        ASSERT_NE(held, before.end());
        EXPECT_EQ(after.count(from), 0u);
        expected[held->second.first] -= held->second.second;
        // A thing with uses counts one unit on the ground.
        expected[-1] += held->second.first == harness::item::kMedikit ? 1 : held->second.second;
        if (expected[held->second.first] == 0) expected.erase(held->second.first);
        break;
    }
    EXPECT_EQ(Units(game.State()), expected) << "nothing lost or doubled";
  }

  // The mouse resting on the rifle shows its panel below the screen: its
  // name, its weight and a weapon's values; moved off any item, the
  // panel fades away.
  const auto rifle = game.State().Window("CD_INV_Primary");
  ASSERT_TRUE(rifle.has_value());
  ASSERT_TRUE(game.MoveMouse(rifle->CentreX(), rifle->CentreY()));
  ASSERT_TRUE(game.RunUntil(
      "the rifle's panel",
      [](const harness::StateReport& state) {
        return state.Window("ID_Name").has_value() && state.Window("ID_Damage").has_value();
      },
      120));
  ASSERT_TRUE(game.RunFrames(30));
  const std::optional<harness::ItemInfo> info = game.State().ShownItemInfo();
  ASSERT_TRUE(info.has_value()) << game.State().Text();
  EXPECT_EQ(info->name, "Assault_rifle");
  EXPECT_EQ(info->weight, "3.60_kg") << "the rifle weighs 3600 g";
  for (const char* value : {"ID_Range", "ID_Ammo", "ID_Magazine", "ID_Burst", "ID_Accuracy", "ID_FireRate"})
    EXPECT_TRUE(game.State().Window(value).has_value()) << "a weapon shows " << value;
  EXPECT_TRUE(PanelMatches(game, "ID_", "item_info_rifle"));
  const auto weight = game.State().Window("CD_LoadWeight");
  ASSERT_TRUE(weight.has_value());
  ASSERT_TRUE(game.MoveMouse(weight->CentreX(), weight->CentreY()));
  ASSERT_TRUE(game.RunUntil(
      "the panel gone", [](const harness::StateReport& state) { return !state.Window("ID_Name").has_value(); }, 600));

  // Shift and a click on the bag's rounds open the split window at half the
  // stack; one less and OK leave two stacks in the bag with the same rounds.
  const Places beforeSplit = CarriedBy(game.State(), member);
  const std::map<int32_t, int64_t> unitsBeforeSplit = Units(game.State());
  const std::map<int32_t, int64_t> rounds = Stacks(beforeSplit, harness::item::kRifleRounds);
  ASSERT_EQ(rounds.size(), 1u) << game.State().Text();
  const int64_t box = rounds.begin()->second;
  ASSERT_GT(box, 2);
  const auto stack = WindowOf(game.State(), rounds.begin()->first);
  ASSERT_TRUE(stack.has_value());
  ASSERT_TRUE(game.KeyDown(XK_Shift_L));
  ASSERT_TRUE(game.Click(stack->CentreX(), stack->CentreY()));
  ASSERT_TRUE(game.KeyUp(XK_Shift_L));
  ASSERT_TRUE(game.RunUntil(
      "the split window",
      [](const harness::StateReport& state) {
        return state.Split().has_value() && state.Window("SPLIT_OK").has_value();
      },
      60));
  const std::optional<harness::SplitCount> shown = game.State().Split();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->count, box / 2);
  EXPECT_EQ(shown->maximum, box);
  ASSERT_TRUE(game.ClickWindow("SPLIT_Dec"));
  ASSERT_TRUE(game.State().Split().has_value());
  EXPECT_EQ(game.State().Split()->count, box / 2 - 1);
  ASSERT_TRUE(game.RunFrames(10));
  EXPECT_TRUE(PanelMatches(game, "SPLIT_", "split_window_rounds"));
  ASSERT_TRUE(game.ClickWindow("SPLIT_OK"));
  ASSERT_TRUE(game.RunFrames(4));
  EXPECT_FALSE(game.State().Has("split")) << "the window closed";
  std::multiset<int64_t> split;
  for (const auto& [at, units] : Stacks(CarriedBy(game.State(), member), harness::item::kRifleRounds))
    split.insert(units);
  EXPECT_EQ(split, (std::multiset<int64_t>{box / 2 - 1, box - (box / 2 - 1)}));
  EXPECT_EQ(Units(game.State()), unitsBeforeSplit) << "nothing lost or doubled";

  // The statistics tab: the 23 values of the mercenary's record. In the
  // quiet level nothing has been counted yet: every count reads 0, the
  // ratios 0 % and 0.00.
  ASSERT_TRUE(game.ClickWindow("CD_TabStatistics"));
  ASSERT_TRUE(game.RunFrames(10));
  EXPECT_EQ(game.State().Number("character_page"), 425);
  const std::vector<std::string> rows = game.State().StatisticTexts();
  ASSERT_EQ(rows.size(), 23u) << game.State().Text();
  for (size_t row = 0; row < rows.size(); ++row) {
    const char* expected = row == 5 || row == 6                  ? "0_%"
                           : row == 8                            ? "0.00"
                           : row >= 14 && row != 15 && row != 17 ? "0_(0)"
                                                                 : "0";
    EXPECT_EQ(rows[row], expected) << "row " << row;
  }
  EXPECT_EQ(game.State().Windows("CD_Statistic_01").size(), 1u);
  EXPECT_TRUE(game.State().Window("CD_Statistic_23").has_value());
  EXPECT_TRUE(PanelMatches(game, "CD_Statistic_", "character_statistics"));
  ASSERT_TRUE(game.ClickWindow("CD_TabStats"));
  ASSERT_TRUE(game.RunFrames(4));
  EXPECT_EQ(game.State().Number("character_page"), 426);
  EXPECT_FALSE(game.State().Window("CD_Statistic_01").has_value());

  ASSERT_TRUE(game.PressKey(XK_Escape));
  ASSERT_TRUE(game.RunUntil(
      "the character screen closed",
      [](const harness::StateReport& state) { return !state.Has("overlay", {harness::overlay::kCharacter}); }, 120));
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
