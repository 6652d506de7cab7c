// The tutorial's last lessons as a player plays them in the game's window:
// the demolition charge from the training ground's crate into Cowboy's hand,
// set on the marked wall and blown; the squad into the minefield; the mine
// detector into his hand and the field's mine cleared; the squad into the
// supply hut; the worn pistol and the repair kit from the hut's crate to
// Cowboy, back into the crate and out to Joker, into Joker's hands, the
// pistol repaired to its full condition; and the end, the camp's doors
// opened. Every kit is counted where it was and where it went.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_fight.h"
#include "tests/presentation/window/tutorial_entry.h"
#include "tests/presentation/window/tutorial_lessons.h"

namespace tutorial_end_window_test {

namespace tw = tutorial_window_test;

constexpr int32_t kCharge = 161;
constexpr int32_t kDetector = 120;
// What a cleared mine leaves in the sapper's bag.
constexpr int32_t kClearedMine = 140;
constexpr int32_t kPistol = 14;
constexpr int32_t kRepairKit = 110;
// `level_item` kinds.
constexpr int32_t kMineKind = 7;
constexpr int32_t kDoorKind = 9;
constexpr int32_t kSpotKind = 11;
constexpr int32_t kDoorOpen = 1;
// The crates' middles, where the level places them.
const harness::WorldPoint kTrainingCrate{44.0f, 0.0f, -133.0f};
const harness::WorldPoint kHutCrate{162.0f, 0.0f, -79.0f};
// The middles of the minefield's yard and of the supply hut.
const harness::WorldPoint kMinefield{145.0f, 0.0f, -165.0f};
const harness::WorldPoint kHut{145.0f, 0.0f, -95.0f};
// Where Cowboy stops to look for the mine (it lies at (150, -30)), out of
// its reach.
const harness::WorldPoint kMineLookout{150.0f, 0.0f, -62.0f};

// `level_item <id> <kind> <state> <number>` lines of one kind: number (or
// id for the numberless) to state.
std::map<int32_t, int32_t> LevelItems(const harness::StateReport& state, int32_t kind) {
  std::map<int32_t, int32_t> items;
  for (const auto* line : state.FindAll("level_item")) {
    if (line->size() != 4 || std::stoi((*line)[1]) != kind) continue;
    const int32_t number = kind == kDoorKind ? std::stoi((*line)[3]) : std::stoi((*line)[0]);
    items[number] = std::stoi((*line)[2]);
  }
  return items;
}

// Units of every item a member carries, by item.
std::map<int32_t, int64_t> Kit(const harness::StateReport& state, int32_t id) {
  std::map<int32_t, int64_t> kit;
  for (const auto* line : state.FindAll("squad_item"))
    if (line->size() == 4 && std::stoi((*line)[0]) == id) kit[std::stoi((*line)[2])] += std::stoll((*line)[3]);
  return kit;
}

// The condition of the first `item` a member carries, -1 without one.
int32_t ConditionOf(const harness::StateReport& state, int32_t id, int32_t item) {
  for (const auto* line : state.FindAll("squad_item_condition"))
    if (line->size() == 4 && std::stoi((*line)[0]) == id && std::stoi((*line)[2]) == item)
      return std::stoi((*line)[3]);
  return -1;
}

// The member the number key selects.
std::optional<int> Select(harness::Game& game, uint32_t key) {
  if (!game.PressKey(key) || !game.RunFrames(2)) return std::nullopt;
  return tw::SelectedId(game.State());
}

// Takes the crate's first stack `count` times over.
::testing::AssertionResult LootStacks(harness::Game& game, const harness::WorldPoint& crate, int count) {
  for (int stack = 0; stack < count; ++stack)
    if (auto r = tw::LootFirstStack(game, crate, nullptr); !r) return r;
  return ::testing::AssertionSuccess();
}

// The crate opened, member `id`'s stack of `item` put from his bag into it
// with the right button, the crate closed.
::testing::AssertionResult PutBack(harness::Game& game, const harness::WorldPoint& crate, int id, int32_t item) {
  const int32_t index = tw::CarriedItem(game.State(), id, item).bagIndex;
  if (auto r = tw::OpenCrate(game, crate); !r) return r;
  const std::vector<harness::ReportedWindow> bag = game.State().Windows("LOOT_PlayerInv");
  if (index < 0 || static_cast<size_t>(index) >= bag.size())
    return ::testing::AssertionFailure() << "no bag place " << index << "\n" << game.State().Text();
  const harness::ReportedWindow& place = bag[static_cast<size_t>(index)];
  if (auto r = game.Click(place.CentreX(), place.CentreY(), harness::Game::kRightButton); !r) return r;
  if (auto r = game.RunFrames(4); !r) return r;
  return tw::CloseCrate(game);
}

// The selection sent to `point` with the right button on the ground there.
::testing::AssertionResult WalkTo(harness::Game& game, const harness::WorldPoint& point) {
  const std::optional<harness::Pixel> pixel = tw::RestOn(game, point);
  if (!pixel) return ::testing::AssertionFailure() << "the ground out of view\n" << game.State().Text();
  if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
  if (auto r = game.RunUntil("the walk offered", [](const harness::StateReport& state) {
        return state.Has("cursor_order", {"10"});
      }, 10); !r) return r;
  return game.Click(pixel->x, pixel->y, harness::Game::kRightButton);
}

// Joker, Stanley and Hartman selected (everyone but Cowboy) and sent ahead
// to `point`.
::testing::AssertionResult SendTheOthers(harness::Game& game, const harness::WorldPoint& point) {
  if (auto r = game.PressKey(XK_1); !r) return r;
  if (auto r = game.KeyDown(XK_Shift_L); !r) return r;
  for (uint32_t key : {XK_2, XK_4})
    if (auto r = game.PressKey(key); !r) return r;
  if (auto r = game.KeyUp(XK_Shift_L); !r) return r;
  return WalkTo(game, point);
}

// The pointer on member `id`'s chest until the cursor offers `order`; the
// right button gives it.
::testing::AssertionResult OrderOnMember(harness::Game& game, int id, const std::string& order) {
  const auto at = harness::SquadMembers(game.State());
  const auto found = at.find(id);
  if (found == at.end()) return ::testing::AssertionFailure() << "no member " << id << "\n" << game.State().Text();
  if (!tw::RestOn(game, found->second)) return ::testing::AssertionFailure() << "member out of view";
  for (int attempt = 0; attempt < 20; ++attempt) {
    const harness::WorldPoint feet = harness::SquadMembers(game.State())[id];
    const std::optional<harness::Pixel> pixel =
        harness::Project(game.State(), harness::WorldPoint{feet.x, feet.y + 10.0f, feet.z});
    if (!pixel) return ::testing::AssertionFailure() << "member out of view\n" << game.State().Text();
    if (auto r = game.MoveMouse(pixel->x, pixel->y); !r) return r;
    if (auto r = game.RunFrames(3); !r) return r;
    if (game.State().Has("cursor_order", {order})) return game.Click(pixel->x, pixel->y, harness::Game::kRightButton);
  }
  return ::testing::AssertionFailure() << "no order " << order << " on member " << id << "\n" << game.State().Text();
}

}  // namespace tutorial_end_window_test

namespace te = tutorial_end_window_test;
namespace tw = tutorial_window_test;

// Begun at the explosives lesson (the test switch), played to the end.
TEST(TutorialEndWindow, ExplosivesMineSupplyHutAndTheEnd) {
  harness::Game game(tutorial_entry::Options(46));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 46", tw::Evaluating(46), 300));
  EXPECT_EQ(tw::ContainerUnits(game.State(), "4"), 2) << "the charge and the detector in the training crate";
  EXPECT_EQ(tw::ContainerUnits(game.State(), "2"), 2) << "the pistol and the repair kit in the hut's crate";
  EXPECT_EQ(te::LevelItems(game.State(), te::kSpotKind).size(), 1u) << "one wall to blast";
  EXPECT_EQ(te::LevelItems(game.State(), te::kMineKind).size(), 1u) << "one mine in the field";

  // The others go ahead into the minefield's yard while Cowboy blasts the
  // wall. Lesson 46: he takes the charge and the detector out of the crate;
  // the charge goes from his bag into his hand.
  ASSERT_TRUE(te::SendTheOthers(game, te::kMinefield));
  const std::optional<int> cowboy = te::Select(game, XK_3);
  ASSERT_TRUE(cowboy) << game.State().Text();
  const std::map<int32_t, int64_t> cowboysKit = te::Kit(game.State(), *cowboy);
  ASSERT_TRUE(te::LootStacks(game, te::kTrainingCrate, 2));
  EXPECT_EQ(tw::ContainerUnits(game.State(), "4"), 0) << "the crate emptied";
  const tw::Carried charge = tw::CarriedItem(game.State(), *cowboy, te::kCharge);
  ASSERT_EQ(charge.bag, 1) << game.State().Text();
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kDetector).bag, 1);
  ASSERT_TRUE(tw::PlayLesson(game, 46, 120, [&] { return tw::EquipFromBag(game, charge.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kCharge).body, 1) << "the charge in his hand";
  std::map<int32_t, int64_t> expected = cowboysKit;
  expected[te::kCharge] += 1;
  expected[te::kDetector] += 1;
  EXPECT_EQ(te::Kit(game.State(), *cowboy), expected) << "his own kit kept, the crate's two added";

  // Lesson 47: the charge readied, the pointer on the marked wall offers
  // setting it; he walks up and sets it (the spot active).
  const float cowboysHealth = tw::HealthOf(game.State(), *cowboy);
  ASSERT_TRUE(tw::PlayLesson(game, 47, 900, [&]() -> ::testing::AssertionResult {
    if (auto r = old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), *cowboy)); !r) return r;
    return tw::OrderAtMarker(game, 0, "3");
  }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kCharge).body, 0) << "the charge used";
  expected[te::kCharge] -= 1;
  if (expected[te::kCharge] == 0) expected.erase(te::kCharge);
  EXPECT_EQ(te::Kit(game.State(), *cowboy), expected);
  const std::map<int32_t, int32_t> spots = te::LevelItems(game.State(), te::kSpotKind);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots.begin()->second, 4) << "the charge set";
  // Lesson 48: the charge's fuse burns down and the wall goes; the one who
  // set it stands clear of the blast.
  ASSERT_TRUE(tw::PlayLesson(game, 48, 600, [] { return ::testing::AssertionSuccess(); }));
  EXPECT_TRUE(te::LevelItems(game.State(), te::kSpotKind).empty()) << "the wall blown";
  EXPECT_EQ(tw::HealthOf(game.State(), *cowboy), cowboysHealth) << "Cowboy unhurt";

  // Lesson 49: Cowboy joins the others in the minefield's yard.
  ASSERT_EQ(te::Select(game, XK_3), cowboy);
  ASSERT_TRUE(tw::PlayLesson(game, 49, 2400, [&] { return tw::OrderToMarker(game, 0); }));

  // The others go on to the supply hut. Lesson 50: the detector from his
  // bag into his hand.
  ASSERT_TRUE(te::SendTheOthers(game, te::kHut));
  ASSERT_EQ(te::Select(game, XK_3), cowboy);
  const tw::Carried detector = tw::CarriedItem(game.State(), *cowboy, te::kDetector);
  ASSERT_EQ(detector.bag, 1) << game.State().Text();
  ASSERT_TRUE(
      tw::PlayLesson(game, 50, 120, [&] { return tw::EquipFromBag(game, detector.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kDetector).body, 1) << "the detector in his hand";

  // Lesson 51: the detector readied, he walks towards the marked mine
  // until it is found; the pointer on it then offers clearing it; he walks
  // up and clears it, and keeps the mine.
  ASSERT_TRUE(tw::PlayLesson(game, 51, 1500, [&]() -> ::testing::AssertionResult {
    if (auto r = te::WalkTo(game, te::kMineLookout); !r) return r;
    if (auto r = old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), *cowboy)); !r) return r;
    ::testing::AssertionResult offered = ::testing::AssertionFailure();
    for (int look = 0; look < 60 && !offered; ++look) {
      offered = tw::OrderAtMarker(game, 0, "13");
      if (!offered && !game.RunFrames(10)) break;
    }
    return offered;
  }));
  EXPECT_TRUE(te::LevelItems(game.State(), te::kMineKind).empty()) << "the field cleared";
  const tw::Carried cleared = tw::CarriedItem(game.State(), *cowboy, te::kClearedMine);
  EXPECT_EQ(cleared.body + cleared.bag, 1) << "the mine in his bag";
  EXPECT_EQ(tw::HealthOf(game.State(), *cowboy), cowboysHealth) << "Cowboy unhurt";

  // Lesson 52: Cowboy joins the others in the supply hut; its door opens
  // as the lesson begins.
  ASSERT_TRUE(tw::PlayLesson(game, 52, 2400, [&] { return tw::OrderToMarker(game, 0); }));
  EXPECT_EQ(te::LevelItems(game.State(), te::kDoorKind)[106], te::kDoorOpen) << "the hut's door open";

  // Lesson 53: Cowboy takes the worn pistol and the repair kit.
  ASSERT_EQ(te::Select(game, XK_3), cowboy);
  ASSERT_TRUE(tw::PlayLesson(game, 53, 120, [&] { return te::LootStacks(game, te::kHutCrate, 2); }));
  EXPECT_EQ(tw::ContainerUnits(game.State(), "2"), 0) << "the crate emptied";
  const tw::Carried pistol = tw::CarriedItem(game.State(), *cowboy, te::kPistol);
  const tw::Carried kit = tw::CarriedItem(game.State(), *cowboy, te::kRepairKit);
  ASSERT_EQ(pistol.bag, 1) << game.State().Text();
  ASSERT_EQ(kit.bag, 1) << game.State().Text();
  const int32_t worn = te::ConditionOf(game.State(), *cowboy, te::kPistol);
  EXPECT_GT(worn, 0);

  // Lesson 54: he puts both back and Joker takes them out.
  const std::optional<int> joker = te::Select(game, XK_1);
  ASSERT_TRUE(joker) << game.State().Text();
  const std::map<int32_t, int64_t> jokersKit = te::Kit(game.State(), *joker);
  ASSERT_EQ(te::Select(game, XK_3), cowboy);
  ASSERT_TRUE(tw::PlayLesson(game, 54, 120, [&]() -> ::testing::AssertionResult {
    for (int32_t item : {te::kPistol, te::kRepairKit})
      if (auto r = te::PutBack(game, te::kHutCrate, *cowboy, item); !r) return r;
    if (tw::ContainerUnits(game.State(), "2") != 2)
      return ::testing::AssertionFailure() << "the crate not refilled\n" << game.State().Text();
    if (te::Select(game, XK_1) != joker) return ::testing::AssertionFailure() << "Joker not selected";
    return te::LootStacks(game, te::kHutCrate, 2);
  }));
  EXPECT_EQ(tw::ContainerUnits(game.State(), "2"), 0);
  const tw::Carried left = tw::CarriedItem(game.State(), *cowboy, te::kPistol);
  EXPECT_EQ(left.body + left.bag, 0) << "the pistol no longer Cowboy's";
  std::map<int32_t, int64_t> jokersExpected = jokersKit;
  jokersExpected[te::kPistol] += 1;
  jokersExpected[te::kRepairKit] += 1;
  EXPECT_EQ(te::Kit(game.State(), *joker), jokersExpected) << "Joker's own kit kept, the two added";
  EXPECT_EQ(te::ConditionOf(game.State(), *joker, te::kPistol), worn) << "the pistol as worn as it was";

  // Lesson 55: the pistol into his weapon's place, the kit into his hand.
  ASSERT_TRUE(tw::PlayLesson(game, 55, 240, [&]() -> ::testing::AssertionResult {
    const tw::Carried held = tw::CarriedItem(game.State(), *joker, te::kPistol);
    if (auto r = tw::EquipFromBag(game, held.bagIndex, "CD_INV_Primary"); !r) return r;
    const tw::Carried tool = tw::CarriedItem(game.State(), *joker, te::kRepairKit);
    return tw::EquipFromBag(game, tool.bagIndex, "CD_INV_Secondary");
  }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, te::kPistol).body, 1);
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, te::kRepairKit).body, 1);
  EXPECT_EQ(te::Kit(game.State(), *joker), jokersExpected) << "nothing lost on the way into his hands";

  // Lesson 56: the kit readied, the pointer on himself offers the repair;
  // the pistol comes back to its full condition.
  ASSERT_TRUE(tw::PlayLesson(game, 56, 900, [&]() -> ::testing::AssertionResult {
    if (auto r = old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), *joker)); !r) return r;
    return te::OrderOnMember(game, *joker, "17");
  }));
  EXPECT_EQ(te::ConditionOf(game.State(), *joker, te::kPistol), 2 * worn) << "the pistol whole again";

  // Lesson 57: the camp's doors open and the tutorial ends.
  ASSERT_TRUE(game.RunUntil("the tutorial finished", [](const harness::StateReport& state) {
    const std::optional<tw::Tutorial> tutorial = tw::ReadTutorial(state);
    return tutorial && tutorial->finished;
  }, 300));
  const std::map<int32_t, int32_t> doors = te::LevelItems(game.State(), te::kDoorKind);
  for (int32_t number : {100, 101, 102, 103, 105, 106}) {
    const auto door = doors.find(number);
    ASSERT_NE(door, doors.end()) << number;
    EXPECT_EQ(door->second, te::kDoorOpen) << "door " << number;
  }
  const std::optional<tw::Tutorial> end = tw::ReadTutorial(game.State());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->step, 0) << "the controller back at its first index";
  // The lesson windows fade out; the squad stands in the hut.
  ASSERT_TRUE(game.RunFrames(30));
  const std::optional<tw::Tutorial> faded = tw::ReadTutorial(game.State());
  ASSERT_TRUE(faded);
  EXPECT_FALSE(faded->mainShown);
  EXPECT_FALSE(faded->resultShown);
  EXPECT_TRUE(game.ExpectGolden("tutorial6_supply_hut_end", {12, 3000}));
}
