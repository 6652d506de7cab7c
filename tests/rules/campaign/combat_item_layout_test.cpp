/*
 * Checks which item kinds get a physics layout, with what settings, and how long actors can be
 * made from it. The layout object does its work in the constructor, calling a logging physics kit,
 * so the tests compare the recorded calls as text. A release ends its use, either explicitly or
 * through the destructor, but never through both.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/combat_item_layout.h"
#include "tests/rules/campaign/combat_physics_fixture.h"

namespace combat_item_layout_test {

using namespace Logic::KS;

using combat_physics_fixture::CLoggedPhysics;

TEST(CombatItemLayout, smoke_and_grenade_build_their_layouts_with_the_fixed_settings) {
  // Each list is the full call sequence of one constructor: layout, material settings, then shape.
  // Numbers appear with six decimals. The smoke sphere is static (the 1 after its name) and gets
  // no mass, while the grenade is not static and weighs 10.
  const struct {
    int32_t kind;
    std::vector<std::string> calls;
  } cases[] = {
      {2,
       {"layout smokesphere 1 0 5", "smokesphere static 0.000000 -1.000000", "smokesphere dynamic 0.000000 -1.000000",
        "smokesphere restitution 0.000000", "sphere smokesphere 8.000000 identity"}},
      {6,
       {"layout grenade 0 0 1", "grenade static 0.300000 -1.000000", "grenade dynamic 0.100000 -1.000000",
        "grenade restitution 0.200000", "capsule grenade 0.500000 1.000000 identity", "mass 10.000000"}},
  };
  for (const auto& c : cases) {
    CLoggedPhysics physics;
    CCombatItemLayout layout(c.kind, physics);
    EXPECT_TRUE(layout.HasLayout());
    // Compared while the layout is still alive, so the destructor's release is not yet in the log.
    EXPECT_EQ(physics.log.calls, c.calls) << "kind " << c.kind;
  }
}

TEST(CombatItemLayout, other_kinds_have_no_layout_and_make_no_actor) {
  for (int32_t kind = 0; kind < 12; ++kind) {
    // Kinds 2 and 6 are left out, which leaves ten that must not touch the physics at all, not
    // even on Release.
    if (kind == CCombatItemLayout::kKindSmokeEmission || kind == CCombatItemLayout::kKindGrenade) continue;
    CLoggedPhysics physics;
    CCombatItemLayout layout(kind, physics);
    EXPECT_FALSE(layout.HasLayout()) << kind;
    EXPECT_EQ(layout.CreateActor(CMatVector3(1, 2, 3)), nullptr) << kind;
    layout.Release();
    EXPECT_TRUE(physics.log.calls.empty()) << kind;
  }
}

TEST(CombatItemLayout, actors_stand_at_the_position_unrotated_until_the_layout_is_released) {
  CLoggedPhysics physics;
  {
    CCombatItemLayout layout(6, physics);
    ASSERT_NE(layout.CreateActor(CMatVector3(1, 2, 3)), nullptr);
    ASSERT_EQ(physics.actorPoses.size(), 1u);
    const CMatTransform& pose = physics.actorPoses[0];
    // The actor must come from the very layout that the constructor requested.
    EXPECT_EQ(physics.actorLayouts[0], physics.layouts[0].get());
    EXPECT_EQ(pose.axisX.x, 1.0f);
    EXPECT_EQ(pose.axisY.y, 1.0f);
    EXPECT_EQ(pose.axisZ.z, 1.0f);
    EXPECT_EQ(pose.axisX.y, 0.0f);
    EXPECT_EQ(pose.position.x, 1.0f);
    EXPECT_EQ(pose.position.y, 2.0f);
    EXPECT_EQ(pose.position.z, 3.0f);

    layout.Release();
    // A released layout makes no further actors, even though the object itself still exists.
    EXPECT_EQ(layout.CreateActor(CMatVector3(0, 0, 0)), nullptr);
  }
  // Released once, not again by the destructor.
  int32_t releases = 0;
  // Adds 1 for each matching line. The inner block has ended, so a second release by the
  // destructor would be counted.
  for (const std::string& call : physics.log.calls) releases += call == "release";
  EXPECT_EQ(releases, 1);

  CLoggedPhysics other;
  { CCombatItemLayout layout(2, other); }
  // Without an explicit Release the destructor has to do it, as its last call.
  EXPECT_EQ(other.log.calls.back(), "release");
}

}  // namespace combat_item_layout_test
