/*
 * Checks where a pose places the points of a body and how those points serve aiming and throwing.
 * Points come from a ragdoll whose actors were captured at binding, or from a height table indexed
 * by point and stance when an actor is missing. The view class puts the fake ragdoll behind the
 * interface the capture code expects. The ragdoll has to be placed with Follow before it is bound
 * and the pose built. The last test sends throw arcs from such a point through a world of boxes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_pose.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/fake_ragdoll.h"

namespace {

using Logic::KS::CPlayerBodyPoints;
using Logic::KS::CPlayerPose;

// The fake ragdoll behind the ragdoll interface, optionally without one of
// its actors.
class CRagdollView : public Logic::KS::CPlayerRagdoll {
 public:
  explicit CRagdollView(std::string missing = "") : m_missing(std::move(missing)) {}
  // A withheld actor answers -1, the same as one that does not exist, which lets a test take away
  // a single body part.
  int32_t FindActor(const std::string& name) const override { return name == m_missing ? -1 : ragdoll.FindActor(name); }
  const CMatTransform* GetActorPose(int32_t actor) const override {
    // Accepts the -1 of a failed lookup and answers null instead of indexing with it. Otherwise
    // the pointer refers to the fake's own pose, so it is good only while this view lives.
    if (actor < 0 || actor >= tactical_fixtures::CFakeRagdoll::kActorCount) return nullptr;
    return &ragdoll.GetActorPose(actor);
  }

  tactical_fixtures::CFakeRagdoll ragdoll;

 private:
  std::string m_missing;
};

// Unrotated axes plus a position, so offsets local to the body equal offsets in the world and
// expectations can be written as plain sums.
CMatTransform At(const CMatVector3& position) {
  return CMatTransform(CMatVector3(1.0f, 0.0f, 0.0f), CMatVector3(0.0f, 1.0f, 0.0f), CMatVector3(0.0f, 0.0f, 1.0f),
                       position);
}

void ExpectNear(const CMatVector3& actual, const CMatVector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(PlayerPose, captured_points_follow_the_ragdoll_and_match_the_table) {
  CRagdollView view;
  const CMatVector3 ground(10.0f, 0.0f, 20.0f);
  view.ragdoll.Follow(ground, 0.0f, 0);
  CPlayerBodyPoints points(At(ground));
  points.BindRagdoll(&view);
  const CPlayerPose pose(4, ground, 0, 0.0f, points);
  EXPECT_FALSE(pose.UsesTablePoints());
  // Prone head with the forward offset: 8.5 ahead of the captured head.
  ExpectNear(pose.GetBodyPoint(0, false), ground + CMatVector3(8.5f, 2.0f, 0.0f));
  // With the flag set, another 8.5 is added along the facing: from ground x 10 the head goes to
  // 18.5 without it and to 27 with it.
  ExpectNear(pose.GetBodyPoint(0, true), ground + CMatVector3(17.0f, 2.0f, 0.0f));
  // Torso and pelvis lie 1.5 and 2.9 down the torso actor's Y axis.
  ExpectNear(pose.GetBodyPoint(2, false), pose.GetBodyPoint(1, false) - CMatVector3(0.0f, 2.5f, 0.0f));
  // Both gaps are 1 longer than the distances down the actor, 2.5 against 1.5 and 3.9 against 2.9,
  // so point 1 sits 1 above the torso actor's origin.
  ExpectNear(pose.GetBodyPoint(3, false), pose.GetBodyPoint(1, false) - CMatVector3(0.0f, 3.9f, 0.0f));
  // The table is indexed by point, then stance (0 here), then forward offset and height. Facing
  // angle 0 looks along +x, so the forward part is added to x.
  for (int32_t i : {1, 4, 5}) {
    SCOPED_TRACE(i);
    ExpectNear(pose.GetBodyPoint(i, false), ground + CMatVector3(0.0f, CPlayerPose::kHeightTable[i][0][1], 0.0f) +
                                                CMatVector3(CPlayerPose::kHeightTable[i][0][0], 0.0f, 0.0f));
  }
}

TEST(PlayerPose, unbound_or_missing_actors_leave_the_table_points) {
  const CMatVector3 ground(10.0f, 0.0f, 20.0f);
  CPlayerBodyPoints unbound(At(ground));
  const CPlayerPose never(4, ground, 2, 0.0f, unbound);
  ExpectNear(never.GetBodyPoint(0, false), ground + CMatVector3(0.0f, 17.0f, 0.0f));

  // One absent actor costs its own point and no other: point 4 falls back to the table height of
  // 3, while point 5 is still captured.
  CRagdollView withoutLegs("upLeg_Lf");
  withoutLegs.ragdoll.Follow(ground, 0.0f, 2);
  CPlayerBodyPoints points(At(ground));
  points.BindRagdoll(&withoutLegs);
  EXPECT_FALSE(points.IsCaptured(4));
  EXPECT_TRUE(points.IsCaptured(5));
  const CPlayerPose pose(4, ground, 2, 0.0f, points);
  ExpectNear(pose.GetBodyPoint(4, false), ground + CMatVector3(0.0f, 3.0f, 0.0f));
}

TEST(PlayerPose, table_points_zones_and_bounds) {
  // The facing is given with length 2 and must come out with length 1; otherwise the forward
  // offset of 3 expected below would be doubled.
  CPlayerPose pose(1, {0.0f, 0.0f, 0.0f}, 2, {0.0f, 0.0f, 2.0f});
  EXPECT_FLOAT_EQ(pose.GetFacing().z, 1.0f);
  ExpectNear(pose.GetBodyPoint(6, true), CMatVector3(0.0f, 12.2f, 3.0f));
  ExpectNear(pose.GetTargetPoint(1, false), CMatVector3(0.0f, 17.0f, 0.0f));
  ExpectNear(pose.GetHitZonePoint(1), CMatVector3(0.0f, 10.0f, 0.0f));
  EXPECT_EQ(pose.GetHitZonePoints(5).size(), 5u);
  EXPECT_TRUE(pose.GetHitZonePoints(4).empty());

  // Throw release: far from 100 on.
  pose.LookAt({100.0f, 0.0f, 0.0f});
  ExpectNear(pose.GetBodyPoint(11, false), CMatVector3(0.0f, 23.0f, 0.0f));
  // Distance alone picks the release height here: at 100 the hand is at 23, at 99 it is at 12.5.
  pose.LookAt({99.0f, 0.0f, 0.0f});
  ExpectNear(pose.GetBodyPoint(11, false), CMatVector3(0.0f, 12.5f, 0.0f));

  // Outside the table: the ground position, never a read past it.
  ExpectNear(pose.GetTargetPoint(0, true), CMatVector3());
  ExpectNear(pose.GetBodyPoint(10, true), CMatVector3());
  // A default pose has no character or stance set and still answers with the origin.
  const CPlayerPose empty;
  ExpectNear(empty.GetBodyPoint(0, true), CMatVector3());
}

// The throw angle is the first elevation in the order 45, 37, ... 5, 53,
// ... 77 degrees whose arc to the target is clear; with none clear, 45.
TEST(PlayerPose, the_throw_angle_is_the_first_clear_elevation) {
  tactical_fixtures::CRayWorld world;
  Logic::KS::CCombatRayCaster caster(world, {});
  Logic::KS::CPlayerPose thrower(1, CMatVector3(), 2, CMatVector3(1, 0, 0));
  const CMatVector3 target(60, 0, 0);
  thrower.LookAt(target);
  constexpr float kDegree = 0.0174532924f;
  EXPECT_NEAR(thrower.FindThrowAngle(caster, target), 45 * kDegree, 1e-6f);
  // A ceiling at 18 over the way: the arcs of 45 and 37 degrees rise into
  // it, the one of 29 passes under.
  world.AddBox(CMatVector3(10, 18, -20), CMatVector3(50, 20, 20), tactical_fixtures::CRayWorld::kGroupBuilding);
  // 45 and 37 are tried first and hit the ceiling, so the third candidate, 29 degrees or about
  // 0.506 radians, wins.
  const float under = thrower.FindThrowAngle(caster, target);
  EXPECT_NEAR(under, 29 * kDegree, 1e-6f);
  float clear = 0.0f;
  EXPECT_TRUE(thrower.FindClearThrowAngle(caster, target, clear));
  EXPECT_EQ(clear, under);
  std::vector<CMatVector3> arc;
  // Rebuilds the arc from the throwing point with the angle found and casts it again, so the
  // result is confirmed by the caster and not just by the search.
  Logic::KS::CCombatRayCaster::BuildThrowArc(arc, thrower.GetBodyPoint(11, true), target, under);
  EXPECT_TRUE(caster.IsArcClear(arc));
  // A wall round the target: nothing is clear.
  world.AddBox(CMatVector3(55, 0, -20), CMatVector3(57, 200, 20), tactical_fixtures::CRayWorld::kGroupBuilding);
  EXPECT_NEAR(thrower.FindThrowAngle(caster, target), 0.785398185f, 1e-6f);
  // The plain search returns 45 degrees both for a clear first try and for no clear arc. Only this
  // variant's return value tells the two apart.
  EXPECT_FALSE(thrower.FindClearThrowAngle(caster, target, clear));
}

}  // namespace
