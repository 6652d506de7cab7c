// What plan mode shows of the armed garrison of the Old Mine, through the
// game's window: Space pauses the fight, and the sight cones of the
// raiders in view fade in, tinted as enemies', with the raiders themselves
// highlighted; Space again takes the cones away.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace look_window_test {
namespace {

constexpr int32_t kHostile = 2;
// A fully faded-in cone's tint.
constexpr float kConeAlpha = 0.1625f;

using Cone = harness::SightCone;

// Each cone shown.
std::vector<Cone> Cones(const harness::StateReport& state) { return state.SightCones(); }

// Every cone fully shown, the batches that came in one after another
// joined into the first (drawn apart, their overlaps would tint twice).
bool AllFadedIn(const std::vector<Cone>& cones) {
  if (cones.empty()) return false;
  for (const Cone& cone : cones) {
    if (cone.batch != 0 || cone.alpha < kConeAlpha - 0.001f) return false;
  }
  return true;
}

// The ids of the raiders standing in the level.
std::set<int32_t> Raiders(const harness::StateReport& state) {
  std::set<int32_t> raiders;
  for (const harness::ReportedCharacter& character : state.Characters()) {
    if (character.side == harness::kEnemySide) raiders.insert(character.id);
  }
  return raiders;
}

}  // namespace
}  // namespace look_window_test

namespace lw = look_window_test;

TEST(LookWindow, PlanModeShowsTheRaidersSightCones) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, harness::WorldPoint> squad = harness::SquadMembers(game.State());
  ASSERT_EQ(squad.size(), 2u) << game.State().Text();
  EXPECT_TRUE(lw::Cones(game.State()).empty()) << "no cones outside plan mode";

  // The camera over the yard where the five raiders keep watch, facing
  // south-east, far from the squad, which none of them has noticed yet.
  ASSERT_TRUE(harness::CentreOn(game, harness::WorldPoint{-5.0f, 0.0f, 95.0f}));
  ASSERT_TRUE(game.RunFrames(20));

  // Space: the fight waits, and the raiders' cones fade in together.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_EQ(game.State().Number("plan"), 1);
  // Drawn: the picture below is of the frame where the cones came in whole.
  game.SetUndrawnWaits(false);
  ASSERT_TRUE(game.RunUntil(
      "the cones faded in", [](const harness::StateReport& state) { return lw::AllFadedIn(lw::Cones(state)); }, 600))
      << game.State().Text();
  // One cone for each raider of the garrison, every one in view.
  const std::vector<lw::Cone> cones = lw::Cones(game.State());
  std::set<int32_t> coned;
  for (const lw::Cone& cone : cones) {
    coned.insert(cone.id);
    EXPECT_EQ(cone.relation, lw::kHostile) << cone.id;
    EXPECT_EQ(squad.count(cone.id), 0u) << "the squad's own, not on guard, show none";
    EXPECT_NEAR(cone.alpha, lw::kConeAlpha, 0.001f);
  }
  EXPECT_EQ(cones.size(), coned.size()) << "one cone each";
  EXPECT_EQ(coned, lw::Raiders(game.State())) << game.State().Text();
  EXPECT_EQ(coned.size(), 5u);
  // The fight stands still meanwhile.
  const std::map<int32_t, harness::WorldPoint> paused = harness::SquadMembers(game.State());
  for (const auto& [id, member] : squad) EXPECT_LT(harness::GroundDistance(paused.at(id), member), 0.01f) << id;
  EXPECT_TRUE(game.ExpectGolden("look_plan_cones", {12, 3000}));

  // Space again: the fight goes on and the cones are gone.
  ASSERT_TRUE(game.PressKey(XK_space));
  EXPECT_EQ(game.State().Number("plan"), 0);
  EXPECT_TRUE(lw::Cones(game.State()).empty()) << game.State().Text();

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
