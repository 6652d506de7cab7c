/*
 * Tests how a squad manager turns one clicked point into a destination for each selected
 * character. On open ground it uses a pattern for the group size, shrunk to the room available; if
 * that gets too tight it falls back to a grid, and a click just inside a building becomes a line
 * along the wall. Reachability is asked of the mesh, which here is a plane with boxes as
 * obstacles. Callers have to look at both the return value and the list, since success can come
 * with no destinations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "rules/tactical/player_squad.h"
#include "tests/rules/tactical_fixtures/box_nav_mesh.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace player_squad_formation_test {

using namespace Logic::KS;
using tactical_fixtures::CFakeControl;

class Formation : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.SetNavMesh(&mesh);
    for (int32_t i = 0; i < 7; ++i) {
      tactical_fixtures::CFakePlayer& body = world.AddCharacter(
          i + 1, "M" + std::to_string(i), 0, CMatVector3(-100.0f + 3.0f * static_cast<float>(i), 0.0f, -100.0f));
      controls.push_back(std::make_unique<CFakeControl>(body));
    }
  }
  // Hands out borrowed pointers to the first n controls. The index is not checked, so n must not
  // exceed the seven made in SetUp.
  std::vector<CPlayerControl*> First(size_t n) {
    std::vector<CPlayerControl*> list;
    for (size_t i = 0; i < n; ++i) list.push_back(controls[i].get());
    return list;
  }

  tactical_fixtures::CTacticalWorld world;
  tactical_fixtures::CBoxNavMesh mesh;
  // Built from the random source of the world, which is therefore declared above it. The manager
  // also gets a pointer to the mesh, and both outlive it because members are destroyed in reverse
  // order.
  CPlayerSquadManager manager{world.random};
  std::vector<std::unique_ptr<CFakeControl>> controls;
  std::vector<CMatVector3> out;
};

TEST_F(Formation, open_ground_spreads_the_pattern_fifteen_units_out) {
  const CMatVector3 target(0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(manager.ComputeFormation(First(1), target, out, false));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0].x, 0.0f);
  EXPECT_FLOAT_EQ(out[0].z, 0.0f);

  ASSERT_TRUE(manager.ComputeFormation(First(2), target, out, false));
  ASSERT_EQ(out.size(), 2u);
  // The two points lie on the diagonal at distance 15, so each coordinate is 15 / 1.4142, about
  // 10.61.
  const float diagonal = 15.0f / std::sqrt(2.0f);
  EXPECT_NEAR(out[0].x, diagonal, 1e-4f);
  EXPECT_NEAR(out[0].z, diagonal, 1e-4f);
  EXPECT_NEAR(out[1].x, -diagonal, 1e-4f);
  EXPECT_NEAR(out[1].z, -diagonal, 1e-4f);

  // A wall 10 away pulls the points in to 10.
  mesh.AddBox(10.0f, -50.0f, 12.0f, 50.0f);
  ASSERT_TRUE(manager.ComputeFormation(First(6), target, out, true));
  ASSERT_EQ(out.size(), 6u);
  EXPECT_NEAR(out[1].Length(), 10.0f, 1e-4f);
  EXPECT_NEAR(out[1].z, 10.0f, 1e-4f);
  // The first point is the offset (8.5, 4.25) direction brought to length 10, giving x of about
  // -8.94. It lies on the side away from the wall, so the nearest obstacle shrinks the pattern as
  // a whole and not just the points facing it.
  EXPECT_NEAR(out[0].x, -10.0f * 8.5f / std::hypot(8.5f, 4.25f), 1e-4f);

  // Seven on open ground: true with no destinations.
  mesh.boxes.clear();
  ASSERT_TRUE(manager.ComputeFormation(First(7), target, out, false));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(manager.ComputeFormation({}, target, out, false));
}

TEST_F(Formation, a_tight_pattern_falls_back_to_the_grid) {
  // The four-pattern needs 6.01 of room; the wall leaves 5.
  mesh.AddBox(5.0f, -50.0f, 7.0f, 50.0f);
  ASSERT_TRUE(manager.ComputeFormation(First(4), CMatVector3(), out, false));
  ASSERT_EQ(out.size(), 4u);
  const std::vector<CMatVector3> expected = {CMatVector3(0.0f, 0.0f, 0.0f), CMatVector3(-8.5f, 0.0f, 0.0f),
                                             CMatVector3(0.0f, 0.0f, 8.5f), CMatVector3(0.0f, 0.0f, -8.5f)};
  // The grid steps by 8.5 from the target. The cell at x = +8.5 is absent because it lies behind
  // the wall, which spans 5 to 7.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR((out[i] - expected[i]).Length(), 0.0f, 1e-4f) << i;
  }
  // Boxed in so that fewer than asked fit: false, nothing out.
  mesh.AddBox(-7.0f, -50.0f, -5.0f, 50.0f);
  mesh.AddBox(-5.0f, 5.0f, 5.0f, 7.0f);
  mesh.AddBox(-5.0f, -7.0f, 5.0f, -5.0f);
  // The four boxes leave a room from -5 to 5 both ways, so the next grid step of 8.5 is outside
  // and the centre alone fits. The list still held four points from the call before and must be
  // emptied.
  EXPECT_FALSE(manager.ComputeFormation(First(4), CMatVector3(), out, false));
  EXPECT_TRUE(out.empty());
}

TEST_F(Formation, a_click_on_a_building_lines_up_along_its_wall) {
  mesh.AddBox(0.0f, -100.0f, 40.0f, 100.0f);
  // Two units inside the west face.
  ASSERT_TRUE(manager.ComputeFormation(First(3), CMatVector3(2.0f, 0.0f, 10.0f), out, false));
  ASSERT_EQ(out.size(), 3u);
  // The face is at x = 0, and the line stands 0.51 in front of it.
  for (const CMatVector3& point : out) EXPECT_NEAR(point.x, -0.51f, 1e-3f);
  EXPECT_NEAR(out[0].z, 10.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(out[1].z - 10.0f), 8.5f, 1e-3f);
  // Which neighbour comes first is left open; the sum fixes them on opposite sides, 18.5 + 1.5 =
  // 20.
  EXPECT_NEAR(out[1].z + out[2].z, 20.0f, 1e-3f);
  // Deep inside: no wall point near enough, nothing anywhere near.
  EXPECT_FALSE(manager.ComputeFormation(First(3), CMatVector3(20.0f, 0.0f, 10.0f), out, false));
}

TEST_F(Formation, an_unreachable_target_is_refused_in_every_branch) {
  mesh.reachable = [](const CMatVector3&, const CMatVector3& to) { return to.x < 50.0f; };
  mesh.AddBox(60.0f, -10.0f, 80.0f, 10.0f);
  // The first target takes the open ground branch. The second is 1 inside the box's west face and
  // takes the wall branch, whose line near x = 60 is still beyond the reachable limit of 50.
  for (const CMatVector3& target : {CMatVector3(100.0f, 0.0f, 0.0f), CMatVector3(61.0f, 0.0f, 0.0f)}) {
    mesh.reachabilityPresets.clear();
    EXPECT_FALSE(manager.ComputeFormation(First(2), target, out, true));
    // Exactly one query per target: the refusal comes before other points are tried.
    ASSERT_EQ(mesh.reachabilityPresets.size(), 1u);
    EXPECT_EQ(mesh.reachabilityPresets[0], 1);
  }
}

TEST_F(Formation, a_group_is_made_for_the_able_selection) {
  CPlayerControlList selection;
  selection.Add(controls[0].get(), false);
  EXPECT_TRUE(manager.CreateFormationGroup(selection, CMatVector3(), false));
  mesh.reachable = [](const CMatVector3&, const CMatVector3&) { return false; };
  // Without a formation no group is made, and the caller learns it from the return value.
  EXPECT_FALSE(manager.CreateFormationGroup(selection, CMatVector3(), false));
}

}  // namespace player_squad_formation_test
