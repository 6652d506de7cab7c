#pragma once
// How the tutorial's window tests play a lesson as a player does: the
// report's tutorial line read, the camera brought onto a lesson's marker and
// the right button given there, crates opened and looted, items taken from
// the bag into a hand on the character screen, the kit counted. Defined in
// tutorial_window_test.cpp; every tutorial test program links it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "presentation/target_kind.h"

namespace tutorial_window_test {

// The tutorial as the report tells it.
using Tutorial = harness::TutorialProgress;

// The step number of the report's tutorial line, -1 without one.
int StepOf(const harness::StateReport& state);
// The controller runs step `step`, past its pause.
std::function<bool(const harness::StateReport&)> Evaluating(int step);
// The controller has moved past `step`.
std::function<bool(const harness::StateReport&)> Reached(int step);

// Waits for lesson `step` to be evaluated, lets `play` meet its condition
// and waits until the tutorial moves past it, no lesson failed on the way.
::testing::AssertionResult PlayLesson(harness::Game& game, int step, uint32_t frames,
                                      const std::function<::testing::AssertionResult()>& play);

// The pixel of the current lesson's marker `index` in the view's plane;
// nothing when the lesson has no such marker.
std::optional<std::pair<int, int>> MarkerPixel(const harness::StateReport& state, size_t index);
// The camera brought to rest with the lesson's marker `index` in view, the
// pointer on it until the cursor offers `order`; then the right button.
::testing::AssertionResult OrderAtMarker(harness::Game& game, size_t index, uint32_t order);
// Orders the selection to walk to the lesson's marker.
::testing::AssertionResult OrderToMarker(harness::Game& game, size_t index);
// Selects the squad's four members with their number keys.
::testing::AssertionResult SelectSquad(harness::Game& game);
// The id of the selected character, as the fighter lines name him.
std::optional<int> SelectedId(const harness::StateReport& state);
// Selects one squad member with his number key; his id.
std::optional<int> Select(harness::Game& game, uint32_t key);
// Brings a point of the ground into the middle of the view and waits until
// the camera rests; its pixel then, nothing when it stays out of view.
std::optional<harness::Pixel> RestOn(harness::Game& game, const harness::WorldPoint& point);
// Health of character `id` from his fighter line, -1 without one.
float HealthOf(const harness::StateReport& state, int id);

// Units of `item` a member carries on the body and in the bag, and the bag
// index of the first stack of it (-1 for none).
struct Carried {
  int64_t body = 0;
  int64_t bag = 0;
  int32_t bagIndex = -1;
};
Carried CarriedItem(const harness::StateReport& state, int32_t id, int32_t item);
// On the character screen, the stack at bag index `from` dragged onto the
// body place `place` (a window name); the screen closed again.
::testing::AssertionResult EquipFromBag(harness::Game& game, int32_t from, const char* place);
// Item units in the level's container `number`, -1 when there is none.
int64_t ContainerUnits(const harness::StateReport& state, int32_t number);
// The selected mercenary walks up to the crate at `crate` and opens it; the
// looting screen has faded in.
::testing::AssertionResult OpenCrate(harness::Game& game, const harness::WorldPoint& crate);
// Escape, and the frames until the looting screen has closed.
::testing::AssertionResult CloseCrate(harness::Game& game);
// The crate opened, its first stack into the bag with the right button,
// the crate closed; `golden` names the picture taken before the take.
::testing::AssertionResult LootFirstStack(harness::Game& game, const harness::WorldPoint& crate, const char* golden);

}  // namespace tutorial_window_test
