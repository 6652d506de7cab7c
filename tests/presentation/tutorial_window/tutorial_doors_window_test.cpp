// The tutorial's training doors as a player plays them in the game's window:
// the squad onto the training ground, the lock pick out of the tool crate
// into Joker's hand and the first door picked and opened, the crowbar into
// Cowboy's hand; then, in a play of its own, the third door forced and
// opened with the crowbar, the key found in its crate and the second door
// unlocked and opened with it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/tutorial_entry.h"
#include "tests/presentation/window/tutorial_lessons.h"
#include "presentation/target_kind.h"

namespace tw = tutorial_window_test;

namespace tutorial_doors_window_test {

constexpr int32_t kCrowbar = 181;
constexpr int32_t kLockPick = 182;
constexpr int32_t kKey = 201;
// The training ground's tool crate and the key's crate, where the level
// places them (their boxes' middles), and their numbers.
const harness::WorldPoint kToolCrate{108.0f, 0.0f, -165.0f};
const harness::WorldPoint kKeyCrate{50.0f, 0.0f, -117.0f};
constexpr int32_t kToolCrateNumber = 40;
constexpr int32_t kKeyCrateNumber = 44;

// The state of door item `id` (`door <id> <state>`), -1 without one.
int DoorState(const harness::StateReport& state, int id) { return state.DoorState(id).value_or(-1); }

// How far the leaf of door `id` has turned (`door_leaf <door> <entity>
// <degrees>`), in whole degrees either way; 0 without a leaf.
int LeafTurn(const harness::StateReport& state, int id) {
  for (const harness::DoorLeaf& leaf : state.DoorLeaves())
    if (leaf.door == id) return std::abs(leaf.degrees);
  return 0;
}

// The door whose point on the screen lies nearest to the lesson's marker
// (a door lesson's marker is its door), -1 when none is on the screen.
int DoorAtMarker(const harness::StateReport& state) {
  const std::optional<std::pair<int, int>> marker = tw::MarkerPixel(state, 0);
  if (!marker) return -1;
  int best = -1;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (const harness::ReportedScreenPoint& door : state.ScreenPoints("door")) {
    const int64_t dx = door.x - marker->first;
    const int64_t dy = door.y - marker->second;
    if (dx * dx + dy * dy >= bestDistance) continue;
    bestDistance = dx * dx + dy * dy;
    best = door.id;
  }
  return best;
}

// The selected mercenary is sent to the lesson's locked door with the
// tool in his hand (`order`: the key, the crowbar or the lock pick);
// the pointer stays on the door until it offers the opening, which
// tells that the lock gave way, and the right button opens the door. The
// door's item id comes back in `door`.
::testing::AssertionResult UnlockAndOpen(harness::Game& game, uint32_t order, uint32_t frames, int& door) {
  if (auto r = tw::OrderAtMarker(game, 0, order); !r) return r;
  door = DoorAtMarker(game.State());
  if (DoorState(game.State(), door) != harness::kDoorClosed)
    return ::testing::AssertionFailure() << "door " << door << " not closed before\n" << game.State().Text();
  const std::optional<std::pair<int, int>> pixel = tw::MarkerPixel(game.State(), 0);
  if (auto r = game.RunUntil(
          "the lock open",
          [](const harness::StateReport& state) {
            return state.Number("cursor_order") == ::Game::KS::TargetKind::kDoor;
          },
          frames);
      !r)
    return r << "\n" << game.State().Text();
  if (DoorState(game.State(), door) != harness::kDoorClosed)
    return ::testing::AssertionFailure() << "door " << door << " moved by the tool\n" << game.State().Text();
  return game.Click(pixel->first, pixel->second, harness::Game::kRightButton);
}

// The building of the first door and its doorway on the screen, the door
// lesson's camera at rest: the portraits, the mini-map, the squad
// standing about and the smoke rising behind the crates south of the
// building are left out.
constexpr int kDoorwayLeft = 440;
constexpr int kDoorwayTop = 180;
constexpr int kDoorwayWidth = 440;
constexpr int kDoorwayHeight = 420;

}  // namespace tutorial_doors_window_test

namespace td = tutorial_doors_window_test;

// Begun at the training ground's first lesson (the test switch). Every
// tool is counted on its way: in the crate, in the bag, in the hand, and
// what the hand held before in the bag; the first door's state before and
// after its lesson, and the lesson the tutorial is at after each.
TEST(TutorialDoorsWindow, LockPickOpensTheFirstDoorAndTheCrowbarComesToHand) {
  harness::Game game(tutorial_entry::Options(39));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 39", tw::Evaluating(39), 300));
  EXPECT_EQ(tw::ContainerUnits(game.State(), td::kToolCrateNumber), 2) << "the lock pick and the crowbar";
  EXPECT_EQ(tw::ContainerUnits(game.State(), td::kKeyCrateNumber), 1) << "the key";

  // Lesson 39: all four onto the training ground.
  ASSERT_TRUE(tw::SelectSquad(game));
  ASSERT_TRUE(tw::PlayLesson(game, 39, 2400, [&] { return tw::OrderToMarker(game, 0); }));

  // Lesson 40: Joker takes the lock pick (the crate's first stack) into his
  // bag, then into his hand.
  const std::optional<int> joker = tw::Select(game, XK_1);
  ASSERT_TRUE(joker) << game.State().Text();
  ASSERT_TRUE(tw::LootFirstStack(game, td::kToolCrate, nullptr));
  EXPECT_EQ(tw::ContainerUnits(game.State(), td::kToolCrateNumber), 1) << "the crowbar left in the crate";
  const tw::Carried pick = tw::CarriedItem(game.State(), *joker, td::kLockPick);
  ASSERT_EQ(pick.bag, 1) << game.State().Text();
  ASSERT_TRUE(tw::PlayLesson(game, 40, 120, [&] { return tw::EquipFromBag(game, pick.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, td::kLockPick).body, 1) << "the lock pick in his hand";
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, td::kLockPick).bag, 0);

  // Lesson 41: he picks the first door's lock and opens the door.
  int first = -1;
  ASSERT_TRUE(tw::PlayLesson(
      game, 41, 300, [&] { return td::UnlockAndOpen(game, ::Game::KS::TargetKind::kDoorLockPick, 2400, first); }));
  EXPECT_EQ(td::DoorState(game.State(), first), harness::kDoorOpen);
  EXPECT_NEAR(td::LeafTurn(game.State(), first), 90, 5) << "the leaf swung open";
  EXPECT_EQ(tw::CarriedItem(game.State(), *joker, td::kLockPick).body, 1) << "the lock pick kept";
  ASSERT_TRUE(game.RunFrames(10));
  {
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(
        harness::MatchesGolden(screen.Crop(td::kDoorwayLeft, td::kDoorwayTop, td::kDoorwayWidth, td::kDoorwayHeight),
                               harness::GoldenFolder() + "/tutorial5_door.png", {12, 3000}, game.RunFolder()));
  }

  // Lesson 42: Cowboy takes the crowbar out of the crate into his hand; the
  // grenade he held goes into his bag.
  const std::optional<int> cowboy = tw::Select(game, XK_3);
  ASSERT_TRUE(cowboy) << game.State().Text();
  const tw::Carried grenades = tw::CarriedItem(game.State(), *cowboy, harness::item::kGrenade);
  ASSERT_TRUE(tw::LootFirstStack(game, td::kToolCrate, nullptr));
  EXPECT_EQ(tw::ContainerUnits(game.State(), td::kToolCrateNumber), 0) << "the crate emptied";
  const tw::Carried crowbar = tw::CarriedItem(game.State(), *cowboy, td::kCrowbar);
  ASSERT_EQ(crowbar.bag, 1) << game.State().Text();
  ASSERT_TRUE(
      tw::PlayLesson(game, 42, 120, [&] { return tw::EquipFromBag(game, crowbar.bagIndex, "CD_INV_Secondary"); }));
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, td::kCrowbar).body, 1) << "the crowbar in his hand";
  const tw::Carried stowed = tw::CarriedItem(game.State(), *cowboy, harness::item::kGrenade);
  EXPECT_EQ(stowed.body, 0);
  EXPECT_EQ(stowed.bag, grenades.body + grenades.bag) << "his grenades in the bag";
  EXPECT_EQ(tw::StepOf(game.State()), 43);
  EXPECT_EQ(td::DoorState(game.State(), first), harness::kDoorOpen) << "the first door stays open";
}

// Begun at the crowbar's door (the test switch): Cowboy fetches the tool
// crate's two tools himself, as lesson 42 left him, the crowbar in his hand;
// then he forces the third door, finds the key and unlocks the second door
// with it. The doors' states before and after, the key and the crowbar
// counted where they go.
TEST(TutorialDoorsWindow, CrowbarAndKeyOpenTheOtherDoors) {
  harness::Game game(tutorial_entry::Options(43));
  ASSERT_TRUE(tutorial_entry::EnterTutorial(game));
  ASSERT_TRUE(game.RunUntil("lesson 43", tw::Evaluating(43), 300));
  const std::optional<int> cowboy = tw::Select(game, XK_3);
  ASSERT_TRUE(cowboy) << game.State().Text();
  ASSERT_TRUE(tw::LootFirstStack(game, td::kToolCrate, nullptr));
  ASSERT_TRUE(tw::LootFirstStack(game, td::kToolCrate, nullptr));
  EXPECT_EQ(tw::ContainerUnits(game.State(), td::kToolCrateNumber), 0) << "the crate emptied";
  const tw::Carried crowbar = tw::CarriedItem(game.State(), *cowboy, td::kCrowbar);
  ASSERT_EQ(crowbar.bag, 1) << game.State().Text();
  ASSERT_TRUE(tw::EquipFromBag(game, crowbar.bagIndex, "CD_INV_Secondary"));
  ASSERT_EQ(tw::CarriedItem(game.State(), *cowboy, td::kCrowbar).body, 1) << game.State().Text();
  EXPECT_EQ(tw::StepOf(game.State()), 43) << "the crowbar in hand opens no door";

  // Lesson 43: he forces the third door and opens it.
  int third = -1;
  ASSERT_TRUE(tw::PlayLesson(
      game, 43, 300, [&] { return td::UnlockAndOpen(game, ::Game::KS::TargetKind::kDoorCrowbar, 2400, third); }));
  EXPECT_EQ(td::DoorState(game.State(), third), harness::kDoorOpen);
  EXPECT_EQ(tw::CarriedItem(game.State(), *cowboy, td::kCrowbar).body, 1) << "the crowbar kept";

  // Lesson 44: he finds the key in the crate by the doors.
  EXPECT_EQ(tw::ContainerUnits(game.State(), td::kKeyCrateNumber), 1) << "the key";
  ASSERT_TRUE(tw::PlayLesson(game, 44, 120, [&] { return tw::LootFirstStack(game, td::kKeyCrate, nullptr); }));
  EXPECT_EQ(tw::ContainerUnits(game.State(), td::kKeyCrateNumber), 0) << "the key's crate emptied";
  const tw::Carried key = tw::CarriedItem(game.State(), *cowboy, td::kKey);
  ASSERT_EQ(key.bag, 1) << game.State().Text();

  // Lesson 45: the key into his hand (the crowbar into the bag), the second
  // door unlocked with it and opened.
  int second = -1;
  ASSERT_TRUE(tw::PlayLesson(game, 45, 300, [&]() -> ::testing::AssertionResult {
    if (auto r = tw::EquipFromBag(game, key.bagIndex, "CD_INV_Secondary"); !r) return r;
    return td::UnlockAndOpen(game, ::Game::KS::TargetKind::kDoorKey, 1200, second);
  }));
  EXPECT_NE(second, third);
  EXPECT_EQ(td::DoorState(game.State(), second), harness::kDoorOpen);
  EXPECT_EQ(td::DoorState(game.State(), third), harness::kDoorOpen) << "the third door stays open";
  const tw::Carried keyHeld = tw::CarriedItem(game.State(), *cowboy, td::kKey);
  EXPECT_EQ(keyHeld.body, 1) << "the key in his hand";
  EXPECT_EQ(keyHeld.bag, 0);
  const tw::Carried crowbarStowed = tw::CarriedItem(game.State(), *cowboy, td::kCrowbar);
  EXPECT_EQ(crowbarStowed.body, 0);
  EXPECT_EQ(crowbarStowed.bag, 1) << "the crowbar in his bag";
  EXPECT_EQ(tw::StepOf(game.State()), 46);
}
