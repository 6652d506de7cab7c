// The tutorial's explosives lessons as a player plays them in the game's
// window: the demolition charge and the mine detector from the training
// ground's crate, the charge into Cowboy's hand, set on the marked wall and
// blown; the squad into the minefield; the detector into his hand; in a
// play of its own, the mine found with the detector and cleared; in a third,
// the squad into the supply hut and the worn pistol and the repair kit from
// the hut's crate to Cowboy; in a fourth, the pistol and the kit handed to
// Joker, taken into his hands, the pistol mended and the camp's doors
// opened at the end. Every kit is counted where it was and where it went.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_fight.h"
#include "tests/presentation/window/tutorial_entry.h"
#include "tests/presentation/window/tutorial_lessons.h"
#include "presentation/target_kind.h"

namespace tutorial_end_window_test {

namespace tw = tutorial_window_test;

constexpr int32_t kCharge = 161;
constexpr int32_t kPistol = 14;
constexpr int32_t kRepairKit = 110;
// Cursor orders: the exchange with a squad mate, the repair with the kit.
constexpr size_t kBagPlaces = 18;
// The training ground's crate's middle, where the level places it.
const harness::WorldPoint kTrainingCrate{44.0f, 0.0f, -133.0f};
const harness::WorldPoint kHutCrate{162.0f, 0.0f, -79.0f};
// The middle of the minefield's yard.
const harness::WorldPoint kMinefield{145.0f, 0.0f, -165.0f};
// Open ground south of the mine, near enough for the detector to find it.
const harness::WorldPoint kMineLookout{150.0f, 0.0f, -62.0f};

// The level's items of one kind: number (or id for the numberless) to
// state.
std::map<int32_t, int32_t> LevelItems(const harness::StateReport& state, int32_t kind) {
  std::map<int32_t, int32_t> items;
  for (const harness::LevelItem& item : state.LevelItems()) {
    if (item.kind != kind) continue;
    items[kind == harness::kDoorKind ? item.number : item.id] = item.state;
  }
  return items;
}

// Units of every item a member carries, by item.
std::map<int32_t, int64_t> Kit(const harness::StateReport& state, int32_t id) {
  std::map<int32_t, int64_t> kit;
  for (const harness::CarriedStack& stack : state.SquadItems(id)) kit[stack.item] += stack.count;
  return kit;
}

// The condition of the first `item` a member carries, -1 without one.
int32_t ConditionOf(const harness::StateReport& state, int32_t id, int32_t item) {
  for (const harness::CarriedStack& stack : state.SquadItemConditions(id))
    if (stack.item == item) return static_cast<int32_t>(stack.count);
  return -1;
}

// Takes the crate's first stack `count` times over.
::testing::AssertionResult LootStacks(harness::Game& game, const harness::WorldPoint& crate, int count) {
  for (int stack = 0; stack < count; ++stack)
    if (auto r = tw::LootFirstStack(game, crate, nullptr); !r) return r;
  return ::testing::AssertionSuccess();
}

// The selection sent to `point` with the right button on the ground there.
::testing::AssertionResult WalkTo(harness::Game& game, const harness::WorldPoint& point) {
  const std::optional<harness::Pixel> pixel = tw::RestOn(game, point);
  if (!pixel) return ::testing::AssertionFailure() << "the ground out of view\n" << game.State().Text();
  return harness::WalkToGround(game, *pixel);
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

// Units of every item the members carry together, by item.
std::map<int32_t, int64_t> KitOf(const harness::StateReport& state, std::initializer_list<int32_t> ids) {
  std::map<int32_t, int64_t> kit;
  for (int32_t id : ids)
    for (const auto& [item, units] : Kit(state, id)) kit[item] += units;
  return kit;
}

// The selected member hands `items` to squad mate `taker`: Trade on the
// action bar, the right button on him, the exchange screen; each item's
// stack in the giver's bag handed over with the right button, the screen
// closed.
::testing::AssertionResult HandOver(harness::Game& game, int32_t taker, std::initializer_list<int32_t> items) {
  const auto members = harness::SquadMembers(game.State());
  const auto at = members.find(taker);
  if (at == members.end()) return ::testing::AssertionFailure() << "no member " << taker << "\n" << game.State().Text();
  if (!tw::RestOn(game, at->second)) return ::testing::AssertionFailure() << "the taker out of view";
  if (auto r = game.ClickWindow("CMD_Trade"); !r) return r;
  if (auto r = harness::OrderOnCharacter(game, taker, ::Game::KS::TargetKind::kTrade); !r) return r;
  if (auto r = game.RunUntil(
          "the exchange screen",
          [](const harness::StateReport& state) {
            return state.Has("overlay", {harness::overlay::kExchange}) &&
                   state.Windows("LOOT_PlayerInv").size() == kBagPlaces &&
                   state.Windows("LOOT_PlayerInv_Other").size() == kBagPlaces;
          },
          600);
      !r)
    return r;
  // Nothing on the screen takes input while it fades in.
  if (auto r = game.RunFrames(40); !r) return r;
  for (int32_t item : items) {
    // `working_place player <place> <item> <amount>`: the giver's bag.
    int32_t place = -1;
    for (const harness::WorkingPlace& shown : game.State().WorkingPlaces("player"))
      if (shown.item == item) place = shown.place;
    const std::vector<harness::ReportedWindow> bag = game.State().Windows("LOOT_PlayerInv");
    if (place < 0 || static_cast<size_t>(place) >= bag.size())
      return ::testing::AssertionFailure() << "no " << item << " in the giver's bag\n" << game.State().Text();
    const harness::ReportedWindow& window = bag[static_cast<size_t>(place)];
    if (auto r = game.Click(window.CentreX(), window.CentreY(), harness::Game::kRightButton); !r) return r;
    if (auto r = game.RunFrames(4); !r) return r;
  }
  if (auto r = game.ClickWindow("LOOT_CloseButton"); !r) return r;
  return game.RunUntil(
      "the exchange screen closed",
      [](const harness::StateReport& state) { return !state.Has("overlay", {harness::overlay::kExchange}); }, 120);
}

}  // namespace tutorial_end_window_test

namespace te = tutorial_end_window_test;
namespace tw = tutorial_window_test;

// Begun at the explosives lesson (the test switch).
TEST(TutorialEndWindow, ExplosivesLessonsBlowTheWallAndReadyTheDetector) {
  harness::Game game(tutorial_entry::Options(46));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 46", tw::Evaluating(46), 300));
  EXPECT_EQ(tw::ContainerUnits(game.State(), 4), 2) << "the charge and the detector in the training crate";
  EXPECT_EQ(tw::ContainerUnits(game.State(), 2), 2) << "the pistol and the repair kit in the hut's crate";
  EXPECT_EQ(te::LevelItems(game.State(), harness::kSpotKind).size(), 1u) << "one wall to blast";
  EXPECT_EQ(te::LevelItems(game.State(), harness::kMineKind).size(), 1u) << "one mine in the field";
  EXPECT_EQ(te::LevelItems(game.State(), harness::kDoorKind).size(), 10u) << "the camp's doors";

  // The others go ahead into the minefield's yard while Cowboy blasts the
  // wall. Lesson 46: he takes the charge and the detector out of the crate;
  // the charge goes from his bag into his hand.
  ASSERT_TRUE(te::SendTheOthers(game, te::kMinefield));
  const std::optional<int> cowboy = tw::Select(game, XK_3);
  ASSERT_TRUE(cowboy) << game.State().Text();
  const std::map<int32_t, int64_t> cowboysKit = te::Kit(game.State(), *cowboy);
  ASSERT_TRUE(te::LootStacks(game, te::kTrainingCrate, 2));
  EXPECT_EQ(tw::ContainerUnits(game.State(), 4), 0) << "the crate emptied";
  const tw::Carried charge = tw::CarriedItem(game.State(), *cowboy, te::kCharge);
  ASSERT_EQ(charge.bag, 1) << game.State().Text();
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, harness::item::kDefuseKit).bag, 1);
  ASSERT_TRUE(
      tw::PlayLesson(game, 46, 120, [&] { return tw::EquipFromBag(game, charge.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kCharge).body, 1) << "the charge in his hand";
  std::map<int32_t, int64_t> expected = cowboysKit;
  expected[te::kCharge] += 1;
  expected[harness::item::kDefuseKit] += 1;
  EXPECT_EQ(te::Kit(game.State(), *cowboy), expected) << "his own kit kept, the crate's two added";

  // Lesson 47: the charge readied, the pointer on the marked wall offers
  // setting it; he walks up and sets it (the spot active).
  const float cowboysHealth = tw::HealthOf(game.State(), *cowboy);
  ASSERT_TRUE(tw::PlayLesson(game, 47, 900, [&]() -> ::testing::AssertionResult {
    if (auto r = old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), *cowboy)); !r) return r;
    return tw::OrderAtMarker(game, 0, ::Game::KS::TargetKind::kPlantExplosivesTimed);
  }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kCharge).body, 0) << "the charge used";
  expected[te::kCharge] -= 1;
  if (expected[te::kCharge] == 0) expected.erase(te::kCharge);
  EXPECT_EQ(te::Kit(game.State(), *cowboy), expected);
  const std::map<int32_t, int32_t> spots = te::LevelItems(game.State(), harness::kSpotKind);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots.begin()->second, 4) << "the charge set";
  // Lesson 48: the charge's fuse burns down and the wall goes; the one who
  // set it stands clear of the blast.
  ASSERT_TRUE(tw::PlayLesson(game, 48, 600, [] { return ::testing::AssertionSuccess(); }));
  EXPECT_TRUE(te::LevelItems(game.State(), harness::kSpotKind).empty()) << "the wall blown";
  EXPECT_EQ(tw::HealthOf(game.State(), *cowboy), cowboysHealth) << "Cowboy unhurt";

  // Lesson 49: Cowboy joins the others in the minefield's yard.
  ASSERT_EQ(tw::Select(game, XK_3), cowboy);
  ASSERT_TRUE(tw::PlayLesson(game, 49, 2400, [&] { return tw::OrderToMarker(game, 0); }));

  // Lesson 50: the detector from his bag into his hand.
  ASSERT_EQ(tw::Select(game, XK_3), cowboy);
  const tw::Carried detector = tw::CarriedItem(game.State(), *cowboy, harness::item::kDefuseKit);
  ASSERT_EQ(detector.bag, 1) << game.State().Text();
  ASSERT_TRUE(
      tw::PlayLesson(game, 50, 120, [&] { return tw::EquipFromBag(game, detector.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, harness::item::kDefuseKit).body, 1) << "the detector in his hand";
}

// Begun at the mine lesson (the test switch): Cowboy takes the detector
// (with the charge) out of the training crate into his hand, walks towards
// the marked mine until the detector finds it, and with the pointer on it
// clears it; the mine leaves the field and lands in his bag.
TEST(TutorialEndWindow, TheDetectorFindsTheMineAndCowboyClearsIt) {
  harness::Game game(tutorial_entry::Options(51));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 51", tw::Evaluating(51), 300));
  ASSERT_EQ(te::LevelItems(game.State(), harness::kMineKind).size(), 1u) << "one mine in the field";
  const std::optional<int> cowboy = tw::Select(game, XK_3);
  ASSERT_TRUE(cowboy) << game.State().Text();
  ASSERT_TRUE(te::LootStacks(game, te::kTrainingCrate, 2));
  const tw::Carried detector = tw::CarriedItem(game.State(), *cowboy, harness::item::kDefuseKit);
  ASSERT_EQ(detector.bag, 1) << game.State().Text();
  ASSERT_TRUE(tw::EquipFromBag(game, detector.bagIndex, "CD_INV_Secondary"));
  ASSERT_EQ(tw::CarriedItem(game.State(), *cowboy, harness::item::kDefuseKit).body, 1) << game.State().Text();
  const float cowboysHealth = tw::HealthOf(game.State(), *cowboy);

  // Lesson 51: the detector readied, the pointer on the mine's marker
  // offers clearing it once he has come near enough to find it.
  ASSERT_TRUE(tw::PlayLesson(game, 51, 1500, [&]() -> ::testing::AssertionResult {
    if (auto r = te::WalkTo(game, te::kMineLookout); !r) return r;
    if (auto r = old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), *cowboy)); !r) return r;
    ::testing::AssertionResult offered = ::testing::AssertionFailure();
    for (int look = 0; look < 60 && !offered; ++look) {
      offered = tw::OrderAtMarker(game, 0, ::Game::KS::TargetKind::kDisarm);
      if (!offered && !game.RunFrames(10)) break;
    }
    return offered;
  }));
  EXPECT_TRUE(te::LevelItems(game.State(), harness::kMineKind).empty()) << "the field cleared";
  const tw::Carried cleared = tw::CarriedItem(game.State(), *cowboy, harness::item::kMine);
  EXPECT_EQ(cleared.body + cleared.bag, 1) << "the mine in his bag";
  EXPECT_EQ(tw::HealthOf(game.State(), *cowboy), cowboysHealth) << "Cowboy unhurt";
}

// Begun at the supply lessons (the test switch): the whole squad walks from
// the camp's start into the supply hut, and Cowboy takes the worn pistol and
// the repair kit out of the hut's crate.
TEST(TutorialEndWindow, TheSquadWalksIntoTheSupplyHutAndCowboyTakesItsSupplies) {
  harness::Game game(tutorial_entry::Options(52));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 52", tw::Evaluating(52), 300));
  EXPECT_EQ(tw::ContainerUnits(game.State(), 2), 2) << "the pistol and the repair kit in the hut's crate";

  // Lesson 52: the squad into the supply hut, all four from a standstill
  // across the camp.
  ASSERT_TRUE(tw::SelectSquad(game));
  ASSERT_TRUE(tw::PlayLesson(game, 52, 3000, [&] { return tw::OrderToMarker(game, 0); }));

  // Lesson 53: Cowboy takes the worn pistol and the repair kit.
  const std::optional<int> cowboy = tw::Select(game, XK_3);
  ASSERT_TRUE(cowboy) << game.State().Text();
  ASSERT_TRUE(tw::PlayLesson(game, 53, 300, [&] { return te::LootStacks(game, te::kHutCrate, 2); }));
  EXPECT_EQ(tw::ContainerUnits(game.State(), 2), 0) << "the crate emptied";
  ASSERT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kPistol).bag, 1) << game.State().Text();
  ASSERT_EQ(tw::CarriedItem(game.State(), *cowboy, te::kRepairKit).bag, 1) << game.State().Text();
  // The tutorial halves the pistol's condition.
  EXPECT_GT(te::ConditionOf(game.State(), *cowboy, te::kPistol), 0);
}

// Begun at the supply lessons (the test switch), played to the end: the
// squad in the supply hut, Cowboy takes the worn pistol and the repair kit
// and hands both to Joker, who takes the pistol into his weapon's place
// and the kit into his hand and mends the pistol with it; the last lesson
// opens the camp's doors and the lessons end.
TEST(TutorialEndWindow, CowboyHandsTheSuppliesToJokerWhoMendsThePistolAndTheCampOpens) {
  harness::Game game(tutorial_entry::Options(52));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 52", tw::Evaluating(52), 300));
  // The lesson is started, and its door opened, in the frame after its
  // pause runs out.
  ASSERT_TRUE(game.RunUntil(
      "door 106 opened by the lesson",
      [](const harness::StateReport& state) {
        return te::LevelItems(state, harness::kDoorKind)[106] == harness::kDoorOpen;
      },
      60));
  ASSERT_TRUE(tw::SelectSquad(game));
  ASSERT_TRUE(tw::PlayLesson(game, 52, 3000, [&] { return tw::OrderToMarker(game, 0); }));
  EXPECT_EQ(te::LevelItems(game.State(), harness::kDoorKind)[106], harness::kDoorOpen)
      << "door 106 open once all are in";
  const std::optional<int> joker = tw::Select(game, XK_1);
  ASSERT_TRUE(joker) << game.State().Text();
  const std::optional<int> cowboy = tw::Select(game, XK_3);
  ASSERT_TRUE(cowboy) << game.State().Text();
  ASSERT_TRUE(tw::PlayLesson(game, 53, 300, [&] { return te::LootStacks(game, te::kHutCrate, 2); }));
  const int32_t worn = te::ConditionOf(game.State(), *cowboy, te::kPistol);
  ASSERT_GT(worn, 0) << game.State().Text();
  const std::map<int32_t, int64_t> jokersKit = te::Kit(game.State(), *joker);
  const std::map<int32_t, int64_t> bothKits = te::KitOf(game.State(), {*cowboy, *joker});

  // Lesson 54: Cowboy hands the pistol and the kit to Joker.
  ASSERT_TRUE(tw::PlayLesson(game, 54, 900, [&] { return te::HandOver(game, *joker, {te::kPistol, te::kRepairKit}); }));
  for (int32_t item : {te::kPistol, te::kRepairKit}) {
    const tw::Carried left = tw::CarriedItem(game.State(), *cowboy, item);
    EXPECT_EQ(left.body + left.bag, 0) << item << " no longer Cowboy's";
  }
  std::map<int32_t, int64_t> jokersExpected = jokersKit;
  jokersExpected[te::kPistol] += 1;
  jokersExpected[te::kRepairKit] += 1;
  EXPECT_EQ(te::Kit(game.State(), *joker), jokersExpected) << "Joker's own kit kept, the two added";
  EXPECT_EQ(te::KitOf(game.State(), {*cowboy, *joker}), bothKits) << "nothing lost or doubled between them";
  EXPECT_EQ(te::ConditionOf(game.State(), *joker, te::kPistol), worn) << "the pistol as worn as it was";

  // Lesson 55: the pistol into his weapon's place (his own goes to the
  // bag), the kit into his hand.
  ASSERT_EQ(tw::Select(game, XK_1), joker);
  ASSERT_TRUE(tw::PlayLesson(game, 55, 600, [&]() -> ::testing::AssertionResult {
    if (auto r = tw::EquipFromBag(game, tw::CarriedItem(game.State(), *joker, te::kPistol).bagIndex, "CD_INV_Primary");
        !r)
      return r;
    return tw::EquipFromBag(game, tw::CarriedItem(game.State(), *joker, te::kRepairKit).bagIndex, "CD_INV_Secondary");
  }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, te::kPistol).body, 1) << "the pistol in his weapon's place";
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, te::kRepairKit).body, 1) << "the kit in his hand";
  EXPECT_EQ(te::Kit(game.State(), *joker), jokersExpected) << "nothing lost on the way into his hands";

  // Lesson 56: the kit readied, the pointer on himself offers the repair;
  // the pistol comes back to its full condition.
  ASSERT_TRUE(tw::PlayLesson(game, 56, 1500, [&]() -> ::testing::AssertionResult {
    if (auto r = old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), *joker)); !r) return r;
    return harness::OrderOnCharacter(game, *joker, ::Game::KS::TargetKind::kRepair);
  }));
  EXPECT_EQ(te::ConditionOf(game.State(), *joker, te::kPistol), 2 * worn) << "the pistol whole again";
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, te::kPistol).body, 1) << "still in his weapon's place";

  // Lesson 57: the camp's doors open and the lessons end.
  ASSERT_TRUE(game.RunUntil(
      "the lessons ended",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> tutorial = state.Tutorial();
        return tutorial && tutorial->finished;
      },
      600));
  // The lesson windows fade out.
  ASSERT_TRUE(game.RunUntil(
      "the lesson windows gone",
      [](const harness::StateReport& state) {
        const std::optional<tw::Tutorial> tutorial = state.Tutorial();
        return tutorial && !tutorial->mainShown && !tutorial->resultShown;
      },
      900));
  const std::map<int32_t, int32_t> doors = te::LevelItems(game.State(), harness::kDoorKind);
  for (int32_t number : {100, 101, 102, 103, 105, 106}) {
    const auto door = doors.find(number);
    ASSERT_NE(door, doors.end()) << number;
    EXPECT_EQ(door->second, harness::kDoorOpen) << "door " << number;
  }
  const std::optional<tw::Tutorial> end = game.State().Tutorial();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->finished);
  EXPECT_EQ(end->step, 0) << "the controller back at its first index, no lesson started again";
}
