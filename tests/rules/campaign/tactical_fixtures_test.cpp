// The shared tactical fixtures answer as the physics kit and the animated
// ragdoll would, so that the rules tested over them mean the same in play.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/rules/tactical_fixtures/fake_ragdoll.h"
#include "tests/rules/tactical_fixtures/ray_world.h"

namespace tactical_fixtures_test {

using tactical_fixtures::CFakeRagdoll;
using tactical_fixtures::CRayWorld;

// The ray starts at height 5 and runs along x. It meets the sphere at 6 - 1 = 5 and the boxes at
// 10 and 20. The nearest shape is added last, so an answer in order of adding would fail.
TEST(RayWorld, AnswersTheClosestHitAmongMaskedShapes) {
  CRayWorld world;
  world.AddBox(CMatVector3(10, 0, -5), CMatVector3(12, 10, 5)).surface = 4;
  world.AddBox(CMatVector3(20, 0, -5), CMatVector3(22, 10, 5), CRayWorld::kGroupBuilding);
  CRayWorld::CShape& body = world.AddSphere(CMatVector3(6, 5, 0), 1.0f, CRayWorld::kGroupCharacter);
  body.ownerWord = 0x02000007;
  const CMatVector3 origin(0, 5, 0);
  const CMatVector3 east(1, 0, 0);
  Logic::KS::CCombatRayHit hit;

  ASSERT_TRUE(world.Raycast(hit, origin, east, 0x3FF, 100.0f, false));
  EXPECT_FLOAT_EQ(hit.distance, 5.0f);
  EXPECT_EQ(hit.group, CRayWorld::kGroupCharacter);
  EXPECT_EQ(hit.ownerWord, 0x02000007u);
  EXPECT_EQ(hit.normal, CMatVector3(-1, 0, 0));

  ASSERT_TRUE(world.Raycast(hit, origin, east, 0x3FF, 100.0f, true));  // spheres are not static
  EXPECT_FLOAT_EQ(hit.distance, 10.0f);
  EXPECT_EQ(hit.surface, 4);
  EXPECT_EQ(hit.point, CMatVector3(10, 5, 0));
  // The mask has one bit per group, so the two nearer shapes are passed over and the building at
  // 20 is hit.
  ASSERT_TRUE(world.Raycast(hit, origin, east, 1u << CRayWorld::kGroupBuilding, 100.0f, false));
  EXPECT_FLOAT_EQ(hit.distance, 20.0f);
  // The building's face lies at 20, just beyond the reach of 19.5.
  EXPECT_FALSE(world.Raycast(hit, origin, east, 1u << CRayWorld::kGroupBuilding, 19.5f, false));
  // The same result object is used for every cast, so a miss has to clear the hit left by the cast
  // before.
  EXPECT_FALSE(hit.hit);
  EXPECT_FALSE(world.Raycast(hit, origin, CMatVector3(-1, 0, 0), 0x3FF, 100.0f, false));
  // Casts that miss are counted as well: three hits and two misses.
  EXPECT_EQ(world.GetCastCount(), 5);
}

TEST(FakeRagdoll, ActorsGiveTheTablePointsOfEachStance) {
  CFakeRagdoll ragdoll;
  EXPECT_EQ(ragdoll.FindActor("HEAD"), 0);
  EXPECT_EQ(ragdoll.FindActor("upleg_rt"), 3);
  // An unknown name gives -1 and not the index of some actor.
  EXPECT_EQ(ragdoll.FindActor("tail"), -1);
  const float heading = std::numbers::pi_v<float> / 2;  // facing +z
  const CMatVector3 ground(50, 2, 60);
  struct CCase {
    int32_t stance;
    float head[2];   // forward offset, height
    float chest[2];  // the torso actor 1 unit up its Y axis
    float knee[2];   // a leg actor 2 units down
  };
  // In stance 0 the points share the height 2 and spread along the heading, from 8.5 ahead to 6
  // behind. In the other two they stand above the ground point, with no forward offset.
  const CCase cases[] = {
      {0, {8.5f, 2}, {3.5f, 2}, {-6, 2}},
      {1, {0, 12}, {0, 9}, {0, 3}},
      {2, {0, 17}, {0, 12}, {0, 3}},
  };
  for (const CCase& test : cases) {
    ragdoll.Follow(ground, heading, test.stance);
    // The heading turns a forward offset into +z, so x stays 50. The head in stance 0 is expected
    // at (50, 2 + 2, 60 + 8.5) = (50, 4, 68.5).
    const auto expect = [&](int32_t actor, const float cell[2], float along) {
      const CMatTransform& pose = ragdoll.GetActorPose(actor);
      const CMatVector3 point = pose.position + pose.axisY * along;
      EXPECT_NEAR(point.x, 50.0f, 1e-4f) << test.stance;
      EXPECT_NEAR(point.z, 60.0f + cell[0], 1e-4f) << test.stance;
      EXPECT_NEAR(point.y, 2.0f + cell[1], 1e-4f) << test.stance;
    };
    expect(0, test.head, 0.0f);
    expect(1, test.chest, 1.0f);
    expect(2, test.knee, -2.0f);
    // Both leg actors give the same knee point, as the legs have no sideways offset.
    expect(3, test.knee, -2.0f);
  }
}

}  // namespace tactical_fixtures_test
