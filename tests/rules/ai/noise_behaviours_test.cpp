/*
 * Checks the routines that turn a heard or remembered contact into player commands: looking
 * around, facing a noise, walking up to it and keeping a distance. Each test sets rays, known
 * characters, path length or blocked ground on the recording control, calls a routine with the
 * brain info, and reads the returned commands by kind and parameter. The info points at the
 * control, so a change to the control between two calls is what the second call sees. Random
 * choices are checked by replaying a copy of the generator, by bounds or by counting over many
 * calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rules/ai/noise_behaviours.h"
#include "tests/rules/ai/behaviour_fixture.h"

namespace noise_behaviours_test {

using namespace Logic::KS;
using ai_test::Known;

class NoiseBehaviours : public ::testing::Test {
 protected:
  ai_test::CWorldBrainControl control;
  // Declared after the control, so the control exists before its address is taken and outlives the
  // info.
  CBrainInfo info{&control, ai_test::OrdersOf(1), CBrainAssignment()};
};

// Gives the heading in the ground plane, with 0 along +x and 90 along +z; height is ignored. atan2
// keeps the result between -180 and 180, so turns to the other side come out negative.
float HeadingDegrees(const std::pair<CMatVector3, CMatVector3>& segment) {
  const CMatVector3 d = segment.second - segment.first;
  return std::atan2(d.z, d.x) * 57.2957795f;
}

TEST_F(NoiseBehaviours, look_around_tries_zero_then_plus_and_minus_thirty_steps) {
  // Boxed in: every direction is tried once, in order, and nothing comes out.
  control.rays.AddBox(CMatVector3(-30.0f, 0.0f, -30.0f), CMatVector3(30.0f, 50.0f, -20.0f), 8);
  // The four boxes close a ring whose inner faces are 20 units from the eye and which rises to 50,
  // well above the eye at 10.
  control.rays.AddBox(CMatVector3(-30.0f, 0.0f, 20.0f), CMatVector3(30.0f, 50.0f, 30.0f), 8);
  control.rays.AddBox(CMatVector3(-30.0f, 0.0f, -30.0f), CMatVector3(-20.0f, 50.0f, 30.0f), 8);
  control.rays.AddBox(CMatVector3(20.0f, 0.0f, -30.0f), CMatVector3(30.0f, 50.0f, 30.0f), 8);
  const CMatVector3 eye(0.0f, 10.0f, 0.0f);
  EXPECT_TRUE(LookAround(info, eye, CMatVector3(1.0f, 0.0f, 0.0f), 3.0f).empty());
  ASSERT_EQ(control.segments.size(), 12u);
  // Both turning directions start on the noise direction itself, so 0 is
  // tried twice and 180 never; each step tries the positive turn (heading
  // growing, from +x towards +z) first.
  for (size_t i = 0; i < 12; ++i) {
    // The integer division pairs the probes: i = 4 gives step 2 and 60 degrees, i = 5 gives -60,
    // and the last, i = 11, gives -150.
    const float step = static_cast<float>(i / 2) * (i % 2 == 0 ? 1.0f : -1.0f);
    EXPECT_NEAR(HeadingDegrees(control.segments[i]), 30.0f * step, 1e-2f) << i;
    const float length = (control.segments[i].second - control.segments[i].first).Length();
    // At multiples of 30 degrees the wall is at most about 23 units away (20 / cos 30), so even
    // the shortest probe of 40 reaches it.
    EXPECT_GE(length, 40.0f);
    EXPECT_LT(length, 100.0f);
  }
}

TEST_F(NoiseBehaviours, look_around_turns_to_the_first_open_direction) {
  // A short wall straight ahead: the first turn of 30 degrees clears it.
  control.rays.AddBox(CMatVector3(20.0f, 0.0f, -5.0f), CMatVector3(22.0f, 50.0f, 5.0f), 8);
  const CMatVector3 eye(0.0f, 10.0f, 0.0f);
  const std::vector<CPlayerCommand> commands = LookAround(info, eye, CMatVector3(3.0f, 0.0f, 0.0f), 2.0f);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].GetKind(), CommandKind::kRotateTo);
  const CMatVector3 face = commands[0].GetPointParam(0) - eye;
  // The direction passed in has length 3, yet the point lies 100 from the eye: only the heading of
  // the direction counts.
  EXPECT_NEAR(face.Length(), 100.0f, 1e-3f);
  // Turned by 30 degrees, the ray is at z = 11.5 when it reaches x = 20, past the wall's edge at z
  // = 5.
  EXPECT_NEAR(std::atan2(face.z, face.x) * 57.2957795f, 30.0f, 1e-2f);
  EXPECT_EQ(commands[1].GetKind(), CommandKind::kWait);
  EXPECT_LT(commands[1].GetFloatParam(0), 2.0f);

  // Without a direction, one drawn from the generator: that heading.
  control.rays.GetShapes().clear();
  // Dropping the old probes makes segments[0] the first probe of the next call.
  control.segments.clear();
  // A copy of the generator gives the number LookAround is about to draw without moving the
  // control's own generator. This holds only while the heading is the first thing LookAround
  // draws.
  CBaseRandom draws = control.random;
  const float heading = draws.NextFloatRange(-3.14159265f, 3.14159265f);
  ASSERT_EQ(LookAround(info, eye, CMatVector3(), 2.0f).size(), 2u);
  ASSERT_FALSE(control.segments.empty());
  EXPECT_NEAR(HeadingDegrees(control.segments[0]), heading * 57.2957795f, 1e-2f);
}

TEST_F(NoiseBehaviours, look_at_noise_faces_a_visible_enemy_and_skips_friends_by_chance) {
  LookAtNoiseArgs args{0, CMatVector3(), 0.0f, 3.0f, 1};
  // Known lying prone: sight is tested against that pose.
  control.knowledge.players = {Known(40, 2, CMatVector3(50.0f, 0.0f, 0.0f), 0.5f)};
  control.knowledge.players[0].Pose.SetStance(0);
  // 0.6 counts as seen and 0 further down does not; the threshold between them is not fixed here.
  control.lineOfSight = 0.6f;
  CBehaviour look = LookAtNoise(info, args);
  EXPECT_EQ(look.BehaviourId, BehaviourId::kLookAtNoise);
  // One call makes exactly one sight test.
  ASSERT_EQ(control.sightTargets.size(), 1u);
  EXPECT_EQ(control.sightTargets[0].GetStance(), 0);
  EXPECT_EQ(control.sightTargets[0].GetCharacterId(), 40);
  ASSERT_EQ(look.Commands.size(), 1u);
  EXPECT_EQ(look.Commands[0].GetKind(), CommandKind::kRotateTo);
  EXPECT_FLOAT_EQ(look.Commands[0].GetPointParam(0).x, 50.0f);

  // Out of sight: look around towards it.
  control.lineOfSight = 0.0f;
  look = LookAtNoise(info, args);
  ASSERT_EQ(look.Commands.size(), 2u);
  EXPECT_EQ(look.Commands[1].GetKind(), CommandKind::kWait);
  // With looking around switched off, an unseen source gives no command at all.
  args.LookAround = 0;
  EXPECT_TRUE(LookAtNoise(info, args).Commands.empty());

  // A friendly source: never with chance 0, about one in ten with 0.1.
  control.lineOfSight = 0.6f;
  control.knowledge.players = {Known(41, 1, CMatVector3(50.0f, 0.0f, 0.0f), 0.5f)};
  // LookAround is still 0 here, so a command could come only from facing the friend directly.
  for (int32_t i = 0; i < 50; ++i) EXPECT_TRUE(LookAtNoise(info, args).Commands.empty());
  args.NonHostileChance = 0.1f;
  int32_t looked = 0;
  for (int32_t i = 0; i < 2000; ++i) looked += LookAtNoise(info, args).Commands.empty() ? 0 : 1;
  // 2000 calls at 0.1 give 200 on average with a deviation of about 13, so a margin of 50 leaves
  // chance failures very rare.
  EXPECT_NEAR(looked, 200, 50);
}

// The most recent record is one younger than an hour; older news is none.
TEST_F(NoiseBehaviours, the_most_recent_record_is_younger_than_an_hour) {
  // The last argument is the age in seconds. Exactly 3600 is already too old, while 3599 below is
  // accepted.
  control.knowledge.players = {Known(40, 2, CMatVector3(50.0f, 0.0f, 0.0f), 3600.0f),
                               Known(41, 2, CMatVector3(60.0f, 0.0f, 0.0f), 5000.0f)};
  EXPECT_EQ(GetMostRecent(info), nullptr);
  control.knowledge.players.push_back(Known(42, 2, CMatVector3(70.0f, 0.0f, 0.0f), 3599.0f));
  ASSERT_NE(GetMostRecent(info), nullptr);
  EXPECT_EQ(GetMostRecent(info)->Id, 42);
}

TEST_F(NoiseBehaviours, investigate_needs_the_record_within_reach) {
  control.knowledge.players = {Known(40, 2, CMatVector3(100.0f, 0.0f, 0.0f), 0.5f)};
  // 300 is the reach and 4 the upper bound of the wait. The record is only 100 away in a straight
  // line, so it is the path length of 400 that turns the first call down.
  const InvestigateArgs args{1.0f, 300.0f, 4.0f};
  control.pathLength = [](const CMatVector3&) { return 400.0f; };
  EXPECT_TRUE(Investigate(info, args).Commands.empty());
  control.pathLength = [](const CMatVector3&) { return CBehaviourWorld::kUnreachable; };
  EXPECT_TRUE(Investigate(info, args).Commands.empty());
  control.pathLength = nullptr;
  const CBehaviour walk = Investigate(info, args);
  EXPECT_EQ(walk.BehaviourId, BehaviourId::kInvestigate);
  ASSERT_EQ(walk.Commands.size(), 2u);
  EXPECT_EQ(walk.Commands[0].GetKind(), CommandKind::kGoto);
  EXPECT_EQ(walk.Commands[0].GetIntParam(0), 1);
  // The goal need not be the record's exact place; only its distance from it is bounded.
  EXPECT_LE((walk.Commands[0].GetPointParam(0) - CMatVector3(100.0f, 0.0f, 0.0f)).Length(), 300.0f);
  EXPECT_EQ(walk.Commands[1].GetKind(), CommandKind::kWait);
  EXPECT_GE(walk.Commands[1].GetFloatParam(0), 0.5f);
  EXPECT_LT(walk.Commands[1].GetFloatParam(0), 4.0f);
}

TEST_F(NoiseBehaviours, keep_distance_bands) {
  // The band runs from 50 to 100: a contact at 60 is watched, one at 40 makes the character back
  // off, and one at 120 is followed.
  const KeepDistanceArgs args{0.0f, 50.0f, 100.0f};
  const CMatVector3 own(200.0f, 0.0f, 0.0f);
  control.player.position = own;
  info.Assignment.GuardPosition = own;
  // Repeated because the routine chooses by chance, for example between turning and taking a
  // stance while watching.
  for (int32_t trial = 0; trial < 20; ++trial) {
    control.knowledge.players = {Known(40, 0, own + CMatVector3(60.0f, 0.0f, 0.0f), 1.0f)};
    const CBehaviour watch = KeepDistance(info, args);
    EXPECT_EQ(watch.BehaviourId, BehaviourId::kRunToFrom);
    ASSERT_EQ(watch.Commands.size(), 1u);
    EXPECT_TRUE(watch.Commands[0].GetKind() == CommandKind::kRotateTo ||
                watch.Commands[0].GetKind() == CommandKind::kTakeStance);

    control.knowledge.players = {Known(40, 0, own + CMatVector3(40.0f, 0.0f, 0.0f), 1.0f)};
    const CBehaviour back = KeepDistance(info, args);
    ASSERT_EQ(back.Commands.size(), 3u);
    EXPECT_EQ(back.Commands[1].GetKind(), CommandKind::kGoto);
    const float stepped = (back.Commands[1].GetPointParam(0) - own).Length();
    EXPECT_GE(stepped, 50.0f);
    EXPECT_LE(stepped, 100.0f);
    // The contact stands on the +x side, so a smaller x means the step led away from it.
    EXPECT_LT(back.Commands[1].GetPointParam(0).x, own.x);
    EXPECT_EQ(back.Commands[2].GetKind(), CommandKind::kRotateTo);

    control.knowledge.players = {Known(40, 0, own + CMatVector3(120.0f, 0.0f, 0.0f), 1.0f)};
    const CBehaviour chase = KeepDistance(info, args);
    ASSERT_EQ(chase.Commands.size(), 2u);
    EXPECT_EQ(chase.Commands[1].GetKind(), CommandKind::kIntercept);
    // The chase names the contact by id instead of a fixed point.
    EXPECT_EQ(chase.Commands[1].GetIntParam(0), 40);
  }
  // Backed against a wall: only a crouch.
  control.navMesh.AddBox(100.0f, -50.0f, 190.0f, 50.0f);
  // The box covers x from 100 to 190. A step of 50 to 100 straight back from x = 200 would end
  // between 150 and 100, inside it.
  control.knowledge.players = {Known(40, 0, own + CMatVector3(40.0f, 0.0f, 0.0f), 1.0f)};
  const CBehaviour crouch = KeepDistance(info, args);
  ASSERT_EQ(crouch.Commands.size(), 1u);
  EXPECT_EQ(crouch.Commands[0].GetIntParam(0), 1);
  // A hostile or a stale sighting is no one to keep distance to.
  control.knowledge.players = {Known(40, 2, own + CMatVector3(60.0f, 0.0f, 0.0f), 1.0f),
                               Known(41, 0, own + CMatVector3(60.0f, 0.0f, 0.0f), 6.0f)};
  // At 60 units a valid contact would be watched even with the wall behind, so the empty result
  // comes from refusing both records. Age 1 was accepted above and age 6 is not.
  EXPECT_TRUE(KeepDistance(info, args).Commands.empty());
}

}  // namespace noise_behaviours_test
