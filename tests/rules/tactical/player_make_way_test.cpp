/*
 * Exercises how a character that walks without getting forward makes others clear its path, from
 * movement samples up to squad control. A tracker fed by hand shows when a walk counts as blocked.
 * On a navigation mesh, the blocked walker then notes who stands ahead and leaves an approach in
 * that character's own tracker. An idle character's local control reads those approaches on its
 * update and may step aside and come back. The last test drives the control manager through
 * planning, removal and transfer, where requests take effect on the next update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_make_way.h"
#include "rules/tactical/player_squad.h"
#include "tests/rules/tactical/tactical_player_fixture.h"
#include "tests/rules/tactical_fixtures/tactical_nav.h"

namespace {

using Logic::KS::CPlayerMakeWay;
namespace Kind = Logic::KS::CommandKind;

// Characters on the fixture mesh: a strip 100 long (x) and 20 wide (z)
// with rooms on both sides of its middle stretch, none at x = 50.
class MakeWay : public ::testing::Test {
 protected:
  MakeWay() : mesh(tactical_fixtures::LoadTacticalNavMesh()), probes(mesh.get()) {}

  // The pending move action is what makes the tracker count this character as walking: once a test
  // resets it, the sample time falls to 0. Speed 5 along +x gives the progress to expect and the
  // direction in which blockers are looked for.
  tactical_test::CProbePlayer& AddWalker(int32_t id, int32_t side, const CMatVector3& at) {
    tactical_test::CProbePlayer& player = probes.Add(id, side, at);
    player.moveSpeed = 5.0f;
    player.desiredVelocity = CMatVector3(1.0f, 0.0f, 0.0f);
    player.action = std::make_unique<Logic::KS::CPlayerActionPending>(
        probes.world.combat.get(), &player, Logic::KS::ActionType::kMove, Logic::KS::CPlayerCommand());
    return player;
  }

  // Updates the trackers of one character without running its action, so the body stays where the
  // test put it and looks pressed against something. The combat is updated once first, so that
  // positions set by the test are taken in before the samples are.
  void Frames(tactical_test::CProbePlayer& player, int count, float dt = 0.125f) {
    probes.world.combat->Update(0.0f, true);
    for (int i = 0; i < count; ++i) player.makeWay.Update(dt, player, *probes.world.combat);
  }

  std::unique_ptr<CNavMesh> mesh;
  tactical_test::CProbeWorld probes;
};

TEST(MakeWaySamples, blocked_only_after_a_second_of_walking_with_little_progress) {
  CPlayerMakeWay walking;
  // 0.5 units in 0.1 s is exactly the expected 5 units per second. The 30 samples cover 3 s, yet
  // the sample time stays near one second because older samples drop out of the window.
  for (int i = 0; i < 30; ++i) walking.AddSample({0.5f * static_cast<float>(i), 0.0f, 0.0f}, 0.1f, 5.0f);
  EXPECT_FALSE(walking.IsBlocked());
  EXPECT_LE(walking.GetSampleTime(), 1.11f);

  CPlayerMakeWay held;
  // Standing still with a wanted speed of 0 is no blockage, however long it lasts.
  for (int i = 0; i < 30; ++i) held.AddSample({}, 0.1f, 0.0f);
  EXPECT_FALSE(held.IsBlocked());

  CPlayerMakeWay pressed;
  // Eight samples of 0.125 s make exactly 1.0 s, which is not yet enough; the ninth brings 1.125 s
  // and tips it. The step has an exact binary value, so rounding cannot blur this limit.
  for (int i = 0; i < 8; ++i) pressed.AddSample({}, 0.125f, 5.0f);
  EXPECT_FALSE(pressed.IsBlocked());
  pressed.AddSample({}, 0.125f, 5.0f);
  EXPECT_TRUE(pressed.IsBlocked());
}

TEST(MakeWaySamples, approach_record_keeps_one_entry_per_character_and_empties_at_once) {
  CPlayerMakeWay record;
  record.AddApproach(4, {1.0f, 0.0f, 0.0f});
  record.AddApproach(4, {0.0f, 0.0f, 1.0f});
  record.AddApproach(6, {1.0f, 0.0f, 0.0f});
  ASSERT_EQ(record.GetApproaches().size(), 2u);
  EXPECT_FLOAT_EQ(record.GetApproaches()[0].direction.z, 1.0f);
  EXPECT_TRUE(record.HasApproachFrom(6));
  // Id 99 was not recorded, and still the entries of 4 and 6 go: handling one approach clears the
  // whole record, not a single entry.
  record.MarkApproachHandled(99);
  EXPECT_TRUE(record.GetApproaches().empty());
}

TEST_F(MakeWay, blocked_walker_asks_the_character_ahead_and_gets_stuck) {
  tactical_test::CProbePlayer& walker = AddWalker(1, 0, {50.0f, 0.0f, 10.0f});
  tactical_test::CProbePlayer& ahead = probes.Add(2, 0, {53.0f, 0.0f, 10.0f});
  probes.Add(3, 0, {50.0f, 0.0f, 13.0f});  // exactly beside: not ahead

  Frames(walker, 9);  // one blocked frame after the first second
  ASSERT_EQ(walker.makeWay.GetBlockers().size(), 1u);
  EXPECT_EQ(walker.makeWay.GetBlockers()[0].characterId, 2u);
  EXPECT_TRUE(ahead.makeWay.GetApproaches().empty());
  // The blocker is noted on frame 9 but hears of it on frame 10, so a blockage that lasts one
  // frame disturbs nobody.
  Frames(walker, 1);
  ASSERT_EQ(ahead.makeWay.GetApproaches().size(), 1u);
  EXPECT_EQ(ahead.makeWay.GetApproaches()[0].characterId, 1u);
  EXPECT_FLOAT_EQ(ahead.makeWay.GetApproaches()[0].direction.x, 1.0f);
  // Blocking began with frame 9, so frames 9 to 20 are 12 blocked frames, 12 * 0.125 = 1.5 s. The
  // limit itself does not count as stuck; frame 21, at 1.625 s, does.
  Frames(walker, 10);  // 1.5 s of blocking
  EXPECT_FALSE(walker.makeWay.IsStuck());
  Frames(walker, 1);
  EXPECT_TRUE(walker.makeWay.IsStuck());

  // Moving again empties the blockers; stopping the walk drops the samples.
  walker.position = CMatVector3(90.0f, 0.0f, 10.0f);
  Frames(walker, 1);
  EXPECT_TRUE(walker.makeWay.GetBlockers().empty());
  walker.action.reset();
  Frames(walker, 1);
  EXPECT_FLOAT_EQ(walker.makeWay.GetSampleTime(), 0.0f);
}

TEST_F(MakeWay, step_aside_takes_the_first_clear_candidate_away_from_the_walkers_line) {
  ASSERT_NE(mesh, nullptr);
  probes.Add(1, 0, {40.0f, 0.0f, 15.0f});
  CMatVector3 place;
  // Beside the line on the north: the first candidate (north) is off the mesh.
  ASSERT_TRUE(
      Logic::KS::FindStepAsidePosition(*probes.world.combat, {50.0f, 0.0f, 15.0f}, {1u, {1.0f, 0.0f, 0.0f}}, place));
  // The place lies 10 units across the walking direction, z from 15 to 5, with x unchanged.
  EXPECT_NEAR(place.z, 5.0f, 1e-4f);
  EXPECT_NEAR(place.x, 50.0f, 1e-4f);
  // No character has id 9, so there is no walker to clear the way for and the search reports
  // failure.
  EXPECT_FALSE(
      Logic::KS::FindStepAsidePosition(*probes.world.combat, {50.0f, 0.0f, 15.0f}, {9u, {1.0f, 0.0f, 0.0f}}, place));
}

TEST_F(MakeWay, of_two_idle_player_characters_only_the_lower_id_steps_aside) {
  tactical_test::CProbePlayer& low = probes.Add(1, 0, {50.0f, 0.0f, 8.0f});
  tactical_test::CProbePlayer& high = probes.Add(2, 0, {45.0f, 0.0f, 8.0f});
  low.makeWay.AddApproach(2, {1.0f, 0.0f, 0.0f});
  high.makeWay.AddApproach(1, {-1.0f, 0.0f, 0.0f});
  Logic::KS::CPlayerControlLocal lowControl(&low, probes.world.combat.get());
  Logic::KS::CPlayerControlLocal highControl(&high, probes.world.combat.get());
  // The higher id sees the lower one waiting for it and keeps still.
  highControl.Update(0.1f, *probes.world.combat);
  // This order matters: the lower id's update empties its approach record, and the higher one
  // would then no longer find it waiting.
  lowControl.Update(0.1f, *probes.world.combat);

  EXPECT_TRUE(lowControl.IsSteppingAside());
  EXPECT_TRUE(low.makeWay.GetApproaches().empty());
  EXPECT_EQ(lowControl.GetCurrentCommand().GetKind(), Kind::kGoto);
  ASSERT_EQ(lowControl.GetQueue().size(), 1u);
  // The step aside is already the current command; what remains queued is the way back to the
  // starting x of 50.
  EXPECT_FLOAT_EQ(lowControl.GetQueue()[0].GetPointParam(0).x, 50.0f);
  EXPECT_EQ(lowControl.GetQueue()[0].GetIntParam(0), 1);
  EXPECT_FALSE(highControl.IsSteppingAside());
  EXPECT_EQ(highControl.GetCurrentCommand().GetKind(), Kind::kNone);

  // Back home and idle: the manoeuvre ends.
  low.action.reset();
  lowControl.Update(0.1f, *probes.world.combat);
  EXPECT_FALSE(lowControl.IsSteppingAside());
  EXPECT_FALSE(lowControl.GetAppendMode());
}

TEST_F(MakeWay, idle_player_character_does_not_give_way_to_the_ai) {
  tactical_test::CProbePlayer& idle = probes.Add(1, 0, {50.0f, 0.0f, 8.0f});
  probes.Add(2, 1, {45.0f, 0.0f, 8.0f});
  idle.makeWay.AddApproach(2, {1.0f, 0.0f, 0.0f});
  Logic::KS::CPlayerControlLocal control(&idle, probes.world.combat.get());
  control.Update(0.1f, *probes.world.combat);
  // The approach comes from side 1, so no action is set, and the record keeps its entry instead of
  // being marked as handled.
  EXPECT_FALSE(control.IsSteppingAside());
  EXPECT_EQ(idle.actionsSet, 0);
  EXPECT_EQ(idle.makeWay.GetApproaches().size(), 1u);
}

TEST_F(MakeWay, control_manager_plans_removes_and_transfers) {
  Logic::KS::CPlayerControlManager manager(probes.world.random, nullptr);
  tactical_test::CProbePlayer& first = probes.Add(1, 0, {10.0f, 0.0f, 10.0f});
  tactical_test::CProbePlayer& second = probes.Add(2, 0, {20.0f, 0.0f, 10.0f});
  manager.AddLocalControl(first, *probes.world.combat, 0);
  // Squad index -1 means not yet placed. Rebuilding puts this control into a squad of its own,
  // index 1, beside the requested squad 0.
  manager.AddLocalControl(second, *probes.world.combat, -1);
  manager.RebuildSquads();
  EXPECT_EQ(manager.GetSquadManager().GetSquadCount(), 2);

  manager.Update(true, 0.1f, *probes.world.combat);
  EXPECT_TRUE(manager.FindLocalControl(1)->GetAppendMode());
  manager.FindLocalControl(1)->QueueWait(1.0f);
  manager.FindLocalControl(1)->QueueWait(2.0f);
  // While the first argument is true the controls stay in append mode and the two waits just pile
  // up. The following update with false starts the first wait and leaves one queued.
  manager.Update(true, 0.1f, *probes.world.combat);
  EXPECT_EQ(first.actionsSet, 0);
  manager.Update(false, 0.1f, *probes.world.combat);
  EXPECT_FALSE(manager.FindLocalControl(1)->GetAppendMode());
  EXPECT_EQ(first.actionsSet, 1);
  EXPECT_EQ(manager.FindLocalControl(1)->GetQueue().size(), 1u);

  // A character removed while selected leaves no trace in its squad.
  manager.GetSquadManager().GetSquad(1)->AddToSelection(manager.FindLocalControl(2));
  // The flag alone removes nothing. The next update drops the control, its character, its squad
  // membership and its place in the selection together, so no list is left pointing at it.
  manager.FindLocalControl(2)->SetPendingRemoval(true);
  manager.Update(false, 0.1f, *probes.world.combat);
  EXPECT_EQ(manager.FindLocalControl(2), nullptr);
  EXPECT_EQ(probes.world.combat->GetPlayerById(2), nullptr);
  EXPECT_EQ(manager.GetSquadManager().GetSquad(1)->GetMemberCount(), 0);
  EXPECT_TRUE(manager.GetSquadManager().GetSquad(1)->GetSelection().GetControls().empty());

  tactical_test::CProbePlayer& convert = probes.Add(3, 0, {30.0f, 0.0f, 10.0f});
  manager.TransferToLocal(convert, *probes.world.combat, -1);
  ASSERT_NE(manager.FindLocalControl(3), nullptr);
  // The emptied squad 1 still exists and is not refilled: an index of -1 opens squad 2 behind it.
  EXPECT_EQ(manager.FindLocalControl(3)->GetSquadIndex(), 2);
  EXPECT_EQ(manager.GetControl(3), manager.FindLocalControl(3));
  EXPECT_EQ(manager.GetControl(99), nullptr);
}

}  // namespace
