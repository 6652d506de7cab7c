/*
 * Checks how a path is turned into numbered markers on the ground. The fixture loads a navigation
 * mesh and lays a flat box under it, and one track is rebuilt from several paths, so leftovers
 * from an earlier build would show up.
 */
#include <gtest/gtest.h>

#include <memory>

#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/path.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/path_marker_track.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace {

using Logic::KS::CPathMarkerTrack;

class PathMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = LoadNavTacticalFixture();
    // A fatal failure in SetUp keeps the test body from running, which would otherwise dereference
    // a null mesh.
    ASSERT_NE(mesh, nullptr);
    // The top of the box is at 0.5 while the paths run at height 0, so a height of 0.5 shows that
    // a point was set on the ground.
    rays.AddBox(CMatVector3(0.0f, -1.0f, 0.0f), CMatVector3(200.0f, 0.5f, 200.0f));
  }

  std::unique_ptr<CNavMeshRECAST> mesh;
  tactical_fixtures::CRayWorld rays;
  Logic::KS::CCombatRayCaster caster{rays, {}};
};

TEST_F(PathMarkers, a_marker_every_seven_units_short_of_the_end_set_on_the_ground) {
  CPathMarkerTrack track;
  // Exactly 7 units long: the first marker would fall on the end point and is left out.
  const CNavPath exact(CMatVector3(10.0f, 0.0f, 10.0f), CMatVector3(10.0f, 0.0f, 17.0f));
  track.BuildMarkers(exact, *mesh, caster);
  EXPECT_TRUE(track.GetMarkers().empty());
  EXPECT_EQ(track.GetMarkerCount(), 1);
  EXPECT_FLOAT_EQ(track.GetEndPoint().y, 0.5f);

  const CNavPath north(CMatVector3(10.0f, 0.0f, 10.0f), CMatVector3(10.0f, 0.0f, 40.0f));
  track.BuildMarkers(north, *mesh, caster);
  // Over 30 units the markers fall at 7, 14, 21 and 28. Their numbers start at 2, so the count is
  // one more than the list's size.
  EXPECT_EQ(track.GetMarkerCount(), 5);
  ASSERT_EQ(track.GetMarkers().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Logic::KS::CPathMarker& marker = track.GetMarkers()[i];
    EXPECT_EQ(marker.number, static_cast<int32_t>(i) + 2);
    EXPECT_NEAR(marker.position.z, 10.0f + 7.0f * static_cast<float>(i + 1), 0.5f);
    EXPECT_FLOAT_EQ(marker.position.y, 0.5f);
    // A path along +z has a heading of a quarter turn, measured from the x axis.
    EXPECT_NEAR(marker.heading, 1.5707963f, 1e-5f);
  }
  EXPECT_EQ(track.GetEndPoint(), CMatVector3(10.0f, 0.5f, 40.0f));

  track.BuildMarkers(CNavPath(), *mesh, caster);
  EXPECT_TRUE(track.GetMarkers().empty());
  EXPECT_EQ(track.GetMarkerCount(), 0);
  EXPECT_EQ(track.GetEndPoint(), CMatVector3(0.0f, 0.5f, 0.0f));
}

}  // namespace
