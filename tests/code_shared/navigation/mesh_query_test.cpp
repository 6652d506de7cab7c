/*
 * Runs path, ray, wall, flag and visitor queries against a small fixture level and compares them
 * with its known geometry. The level has a block starting near x = 40, an area-3 strip around x =
 * 70 to 80, an island near x = 130 and a ladder link up to ground at height 10. Queries take a
 * preset number, which selects the polygon flags to accept and the cost of each area. Flag changes
 * are written into the mesh itself, so each NavMeshQueries test loads its own copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <DetourNavMeshQuery.h>

#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/path.h"
#include "tests/code_shared/navigation/nav_fixture.h"

namespace {

// Ground polygons and off-mesh links of the fixture, as Visit reports them.
struct PolyRecord {
  CMatVector3 centroid;
  uint8_t area = 0;
  uint8_t type = 0;
  uint16_t flags = 0;
  size_t vertices = 0;
};

class RecordingVisitor : public CNavMeshVisitor {
 public:
  void VisitPolygon(NavPolyRef ref, const CMatVector3& centroid, const std::vector<CMatVector3>& vertices,
                    const uint8_t* area, const uint8_t* type, const uint16_t* flags) override {
    // The pointers are read without a null check. Records are keyed by reference, so a polygon
    // visited twice would overwrite its record and not raise the count.
    polys[ref] = PolyRecord{centroid, *area, *type, *flags, vertices.size()};
  }
  std::map<NavPolyRef, PolyRecord> polys;
};

class CountingListener : public CNavMeshListener {
 public:
  void OnNavMeshEvent(Logic::CObject* object, int32_t flags) override {
    ++calls;
    lastObject = object;
    lastFlags = flags;
  }
  int32_t calls = 0;
  Logic::CObject* lastObject = nullptr;
  int32_t lastFlags = 0;
};

// Returns 0 when nothing is found, as ref then keeps its start value. The narrow box picks the
// polygon under the point, and its height of 5 keeps ground at 0 apart from ground at 10.
NavPolyRef PolyAt(CNavMesh& mesh, float x, float y, float z) {
  CMatVector3 p(x, y, z);
  NavPolyRef ref = 0;
  const float extents[3] = {0.5f, 5.0f, 0.5f};
  mesh.FindNearestPoint(p, ref, 7, extents);
  return ref;
}

// Checking corners is enough: a straight segment between two points right of x cannot cross to the
// left. An empty path passes.
bool PathStaysRightOf(const CNavPath& path, float x) {
  for (const CNavPathPoint& p : path.GetPoints()) {
    if (p.x < x) {
      return false;
    }
  }
  return true;
}

}  // namespace

// GoogleTest builds a new fixture object for each test and skips the body if the assertion in
// SetUp fails, so tests may use mesh unchecked.
class NavMeshQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = LoadNavFixture();
    ASSERT_NE(mesh, nullptr);
  }
  std::unique_ptr<CNavMeshRECAST> mesh;
};

TEST(NavFilterPresets, EachPresetHasTheFlagsAndAreaCostsOfTheTable) {
  struct Row {
    uint16_t include, exclude;
    float costs[7];
  };
  // The row index is the preset number and the costs are for areas 0 to 6. Presets 0 to 4 differ
  // only in excluded bits, 5 accepts only flag 32, 6 weighs the areas differently and 7 treats
  // areas 1 to 6 alike.
  const Row rows[8] = {
      {1, 0x04, {0, 1, 1, 5, 1, 0, 0}},    {1, 0x08, {0, 1, 1, 5, 1, 0, 0}}, {1, 0x10, {0, 1, 1, 5, 1, 0, 0}},
      {1, 0x0A, {0, 1, 1, 5, 1, 0, 0}},    {1, 0x0C, {0, 1, 1, 5, 1, 0, 0}}, {32, 0, {0, 1, 1, 5, 1, 0, 0}},
      {1, 0, {0, 2.5f, 1, 3, 1.5f, 2, 4}}, {1, 0, {0, 1, 1, 1, 1, 1, 1}},
  };
  for (int32_t type = 0; type < 8; ++type) {
    CNavFilterPreset preset;
    preset.costs[0] = 99.0f;  // the fill starts from zero
    GetNavFilterPreset(preset, type);
    EXPECT_EQ(preset.include, rows[type].include) << type;
    EXPECT_EQ(preset.exclude, rows[type].exclude) << type;
    for (int32_t a = 0; a < 7; ++a) {
      EXPECT_EQ(preset.costs[a], rows[type].costs[a]) << type << " area " << a;
    }
    dtQueryFilter filter;
    ToDetourFilter(filter, preset);
    EXPECT_EQ(filter.getIncludeFlags(), rows[type].include);
    EXPECT_EQ(filter.getExcludeFlags(), rows[type].exclude);
    EXPECT_EQ(filter.getAreaCost(3), rows[type].costs[3]);
    // Areas beyond the seven in the preset keep the Detour default cost of 1; 63 is the last area
    // Detour has.
    EXPECT_EQ(filter.getAreaCost(7), 1.0f);
    EXPECT_EQ(filter.getAreaCost(63), 1.0f);
  }
  const int32_t entityPresets[3][3] = {{1, 1, 5}, {2, 1, 5}, {4, 4, 5}};
  for (int32_t type = 0; type < 3; ++type) {
    for (int32_t column = 0; column < 3; ++column) {
      EXPECT_EQ(NavMoveEntityPreset(type, column), entityPresets[type][column]);
    }
  }
  EXPECT_EQ(NavExtentsOfClass(6)[0], 30.0f);
  EXPECT_EQ(NavExtentsOfClass(6)[2], 15.0f);
  EXPECT_EQ(NavExtentsOfClass(9)[1], 1000.0f);
}

TEST(NavMeshFactory, ANoMeshRequestGivesNullAndNullIsDestroyedQuietly) {
  EXPECT_EQ(CreateNavMesh(true, "x"), nullptr);
  DestroyNavMesh(nullptr);
  CNavMesh* mesh = CreateNavMesh(false, "root");
  ASSERT_NE(mesh, nullptr);
  // The cast holds because the factory creates a CNavMeshRECAST.
  EXPECT_EQ(static_cast<CNavMeshRECAST*>(mesh)->GetName(), "root");
  DestroyNavMesh(mesh);
}

TEST(NavMeshListeners, RemovingTakesTheFirstEqualEntryAndIgnoresUnknownListeners) {
  CNavMeshRECAST mesh("m");
  CountingListener a;
  CountingListener b;
  mesh.AddListener(&a);
  mesh.AddListener(&b);
  mesh.AddListener(&a);
  CountingListener stranger;
  mesh.RemoveListener(&stranger);
  EXPECT_EQ(mesh.GetListeners().size(), 3u);
  // The list is a, b, a. Removing the first a leaves b, a, so a listener added twice must also be
  // removed twice.
  mesh.RemoveListener(&a);
  ASSERT_EQ(mesh.GetListeners().size(), 2u);
  EXPECT_EQ(mesh.GetListeners()[0], &b);
  mesh.NotifyListeners(nullptr, 8);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(b.lastFlags, 8);
}

TEST_F(NavMeshQueries, NearestPointHonoursTheBoxAndThePresetFlags) {
  CMatVector3 p(10, 3, 10);
  NavPolyRef ref = 0;
  ASSERT_TRUE(mesh->FindNearestPolyBySize(p, ref, 0, 5));
  EXPECT_NE(ref, 0u);
  EXPECT_NEAR(p.y, 0.0f, 0.6f);
  // Inside the block no polygon lies within the small box of class 7.
  CMatVector3 inside(50, 0, 50);
  const CMatVector3 before = inside;
  NavPolyRef none = 123;
  EXPECT_FALSE(mesh->FindNearestPolyBySize(inside, none, 0, 7));
  EXPECT_EQ(inside, before);
  EXPECT_EQ(none, 123u);
  // Area 7 is the answer where no polygon is found, one above the areas 0 to 6 that the presets
  // price.
  EXPECT_EQ(mesh->GetAreaAt(inside, 7), 7);
  EXPECT_EQ(mesh->GetAreaAt(CMatVector3(80, 0, 50), 7), 3);
  // Preset 5 needs flag 32, which only MarkConnectedPolys writes.
  CMatVector3 q(10, 0, 10);
  EXPECT_FALSE(mesh->SnapPointBySize(q, 5, 7));
  // A polygon carrying an excluded bit is invisible to that preset only.
  const NavPolyRef poly = PolyAt(*mesh, 10, 0, 10);
  ASSERT_NE(poly, 0u);
  // Flag 1 is kept so that both presets still include the polygon. Bit 4 is excluded by preset 0
  // but not by preset 1, which excludes 8.
  mesh->GetDetourMesh()->setPolyFlags(poly, 1 | 4);
  EXPECT_FALSE(mesh->SnapPointBySize(q, 0, 0));
  EXPECT_TRUE(mesh->SnapPointBySize(q, 1, 0));
}

TEST_F(NavMeshQueries, PathsGoAroundTheBlockAndWeighAreasByPreset) {
  CNavPath around(CMatVector3(30, 0, 50), CMatVector3(70, 0, 50));
  ASSERT_TRUE(mesh->FindPath(around, 7));
  const auto& points = around.GetPoints();
  ASSERT_GE(points.size(), 3u);
  EXPECT_EQ(points.front().flags, kNavPathStart);
  EXPECT_EQ(points.back().flags, kNavPathEnd);
  // The straight line is 40 long but runs through the block, so the route needs at least one bend
  // between start and end.
  EXPECT_GT(around.GetLength(), 60.0f);
  EXPECT_TRUE(mesh->IsReachable(CMatVector3(30, 0, 50), CMatVector3(70, 0, 50), 0));

  // Along the area-3 strip: cost 1 walks straight, cost 5 detours west of it.
  CNavPath cheap(CMatVector3(70, 0, 10), CMatVector3(70, 0, 90));
  ASSERT_TRUE(mesh->FindPath(cheap, 7));
  EXPECT_TRUE(PathStaysRightOf(cheap, 59.0f));
  CNavPath costly(CMatVector3(70, 0, 10), CMatVector3(70, 0, 90));
  ASSERT_TRUE(mesh->FindPath(costly, 0));
  // Preset 0 charges 5 for area 3, so the longer way round is cheaper and at least one corner lies
  // left of x = 41.
  EXPECT_FALSE(PathStaysRightOf(costly, 41.0f));
}

TEST_F(NavMeshQueries, AnIslandIsUnreachableAndThePathIsLeftAlone) {
  const CMatVector3 start(10, 0, 10);
  const CMatVector3 island(130, 0, 10);
  EXPECT_FALSE(mesh->IsReachable(start, island, 7));
  CNavPath path(start, island);
  EXPECT_FALSE(mesh->FindPath(path, 7));
  ASSERT_EQ(path.GetPoints().size(), 2u);
  EXPECT_EQ(path.GetPoints()[1].Position(), island);
  // Still 0 and not kNavPathEnd: a failed search must not leave half of a result in the path.
  EXPECT_EQ(path.GetPoints()[1].flags, 0);
}

TEST_F(NavMeshQueries, StartAndGoalOnOnePolygonGiveTheTwoEndCorners) {
  CNavPath path(CMatVector3(5, 0, 5), CMatVector3(6, 0, 6));
  ASSERT_TRUE(mesh->FindPath(path, 7));
  ASSERT_EQ(path.GetPoints().size(), 2u);
  EXPECT_EQ(path.GetPoints()[0].flags, kNavPathStart);
  EXPECT_EQ(path.GetPoints()[1].flags, kNavPathEnd);
}

TEST_F(NavMeshQueries, RaysStopAtWallsAndReportTheHitFraction) {
  EXPECT_TRUE(mesh->IsRayClear(CMatVector3(10, 0, 10), CMatVector3(90, 0, 10), 7));
  float fraction = -1.0f;
  EXPECT_TRUE(mesh->Raycast(CMatVector3(10, 0, 10), CMatVector3(90, 0, 10), fraction, 7));
  EXPECT_EQ(fraction, 1.0f);
  EXPECT_FALSE(mesh->IsRayClear(CMatVector3(30, 0, 50), CMatVector3(70, 0, 50), 7));
  EXPECT_FALSE(mesh->Raycast(CMatVector3(30, 0, 50), CMatVector3(70, 0, 50), fraction, 7));
  // The wall at x = 40 is 10 along a ray of 40, so 0.25. The tolerance of 0.03 is 1.2 units.
  EXPECT_NEAR(fraction, 0.25f, 0.03f);
  // A point off the mesh fails before any walk and leaves the fraction.
  fraction = -1.0f;
  EXPECT_FALSE(mesh->Raycast(CMatVector3(50, 0, 50), CMatVector3(10, 0, 10), fraction, 7));
  EXPECT_EQ(fraction, -1.0f);
}

TEST_F(NavMeshQueries, WallDistanceFindsTheNearestEdge) {
  float distance = 0.0f;
  CMatVector3 hit;
  CMatVector3 normal;
  ASSERT_TRUE(mesh->FindWallHit(CMatVector3(33, 0, 50), distance, hit, normal, 20.0f, 7));
  EXPECT_NEAR(distance, 7.0f, 1.1f);  // the block's edge lies within one cell of x 40
  EXPECT_NEAR(hit.x, 40.0f, 1.1f);
  // The normal points from the wall back to the querying point, here towards lower x.
  EXPECT_LT(normal.x, -0.9f);
  ASSERT_TRUE(mesh->DistanceToWall(CMatVector3(20, 0, 50), distance, 5.0f, 7));
  // Finding no wall still counts as success, with the distance capped at the search radius.
  EXPECT_EQ(distance, 5.0f);  // no wall within the radius
  float height = -1.0f;
  EXPECT_TRUE(mesh->GetPolyHeight(PolyAt(*mesh, 15, 10, 120), CMatVector3(15, 10, 120), height));
  EXPECT_NEAR(height, 10.0f, 0.6f);
}

TEST_F(NavMeshQueries, VisitReportsGroundPolygonsAndTheLadderLink) {
  RecordingVisitor visitor;
  mesh->Visit(visitor);
  int32_t links = 0;
  for (const auto& [ref, poly] : visitor.polys) {
    EXPECT_EQ(poly.flags, 1);
    if (poly.type == 1) {
      ++links;
      EXPECT_EQ(poly.vertices, 2u);
      EXPECT_EQ(mesh->GetOffMeshConnectionUserId(ref), kNavFixtureLadderId);
    } else {
      EXPECT_GE(poly.vertices, 3u);
      EXPECT_EQ(mesh->GetOffMeshConnectionUserId(ref), 0u);
      EXPECT_EQ(poly.area, mesh->GetPolyArea(ref));
    }
  }
  EXPECT_EQ(links, 1);
  EXPECT_EQ(mesh->GetOffMeshConnectionUserId(0), 0u);
  // An invalid reference gives the fallback area 7 and no flags instead of a failure.
  EXPECT_EQ(mesh->GetPolyArea(0xFFFFFFF0u), 7);
  EXPECT_EQ(mesh->GetPolyFlags(0xFFFFFFF0u), 0);

  std::vector<CMatVector3> points(1);
  EXPECT_FALSE(mesh->GetOffMeshConnectionPoints(12345, points));
  EXPECT_EQ(points.size(), 1u);
  ASSERT_TRUE(mesh->GetOffMeshConnectionPoints(kNavFixtureLadderId, points));
  // The two end points are appended to the one entry already there, and the failed call above
  // added nothing. Callers wanting just the link must start with an empty vector.
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1], CMatVector3(10, 0, 97));
  EXPECT_EQ(points[2], CMatVector3(10, 10, 113));
}

TEST_F(NavMeshQueries, PathsClimbTheLadderLinkWithItsCornerFlag) {
  CNavPath path(CMatVector3(10, 0, 60), CMatVector3(10, 10, 120));
  ASSERT_TRUE(mesh->FindPath(path, 7));
  bool sawLink = false;
  for (const CNavPathPoint& p : path.GetPoints()) {
    // The flags are bits, so the link is tested with a mask and not by equality.
    sawLink = sawLink || (p.flags & kNavPathOffMesh) != 0;
  }
  EXPECT_TRUE(sawLink);
}

TEST_F(NavMeshQueries, CircleSearchStartsAtTheCentreAndMarkingReachesOnlyConnectedPolygons) {
  std::vector<CNavPolyCircleEntry> found;
  const CMatVector3 centre(10, 0, 10);
  mesh->FindPolysAroundCircle(found, centre, 30.0f, 7, false);
  ASSERT_FALSE(found.empty());
  // The polygon under the centre comes first, at no cost and with the centre as its entry point;
  // later entries carry the point where they were entered.
  EXPECT_EQ(found[0].cost, 0.0f);
  EXPECT_EQ(found[0].entry, centre);
  for (size_t i = 1; i < found.size(); ++i) {
    EXPECT_NE(found[i].entry, centre);
  }
  std::vector<CNavPolyCircleEntry> none;
  mesh->FindPolysAroundCircle(none, CMatVector3(50, 0, 50), 30.0f, 7, false);
  EXPECT_TRUE(none.empty());

  ASSERT_TRUE(mesh->MarkConnectedPolys(centre, 3, 32));
  // Marking adds the bit and keeps the others, 1 | 32 = 33. The island is not connected and stays
  // at 1, and preset 5, which needs flag 32, now finds ground.
  EXPECT_EQ(mesh->GetPolyFlags(PolyAt(*mesh, 90, 0, 90)), 33);
  EXPECT_EQ(mesh->GetPolyFlags(PolyAt(*mesh, 130, 0, 10)), 1);
  CMatVector3 q(10, 0, 10);
  EXPECT_TRUE(mesh->SnapPointBySize(q, 5, 7));
}

TEST_F(NavMeshQueries, FootprintFlagsFollowTheirModesAndAlwaysNotify) {
  CountingListener listener;
  mesh->AddListener(&listener);
  CNavObjectShape door;
  door.object = reinterpret_cast<Logic::CObject*>(&listener);  // only handed through
  door.position = CMatVector3(8, 0, 8);
  door.extents = CMatVector3(1, 2, 1);
  const NavPolyRef poly = PolyAt(*mesh, 9, 0, 9);
  ASSERT_NE(poly, 0u);
  EXPECT_TRUE(mesh->IsPolyInObjectShape(poly, door, 64, true));
  EXPECT_FALSE(mesh->IsPolyInObjectShape(PolyAt(*mesh, 90, 0, 90), door, 64, true));

  // The fourth-from-last pair of arguments is the bits and the mode: mode 1 sets them, 1 | 16 =
  // 17, and mode 0 clears them.
  mesh->SetFlagsInObjectShape(door, 16, 1, 64, true);
  EXPECT_EQ(mesh->GetPolyFlags(poly), 17);
  mesh->SetFlagsInObjectShape(door, 16, 1, 64, true);  // already set: unchanged
  EXPECT_EQ(mesh->GetPolyFlags(poly), 17);
  // Clearing acts only when all the given bits are set: 24 is 16 | 8, and the polygon has just 16.
  mesh->SetFlagsInObjectShape(door, 24, 0, 64, true);  // only some of the bits: unchanged
  EXPECT_EQ(mesh->GetPolyFlags(poly), 17);
  mesh->SetFlagsInObjectShape(door, 16, 0, 64, true);
  EXPECT_EQ(mesh->GetPolyFlags(poly), 1);
  mesh->ToggleFlagsInObjectShape(door, 8, 64, true);
  EXPECT_EQ(mesh->GetPolyFlags(poly), 9);
  // Four set or clear calls and one toggle, two of which changed nothing, so listeners must not
  // take a call as proof of a change. They receive the bits passed in, 8, not the resulting flags,
  // 9.
  EXPECT_EQ(listener.calls, 5);
  EXPECT_EQ(listener.lastFlags, 8);
  EXPECT_EQ(listener.lastObject, door.object);

  CNavObjectShape sphere = door;
  sphere.shapeKind = 1;
  // Shape kind 1 matches no polygon here, so the flags stay at 9 where a toggle would have given
  // 1, yet the listener is still told.
  mesh->ToggleFlagsInObjectShape(sphere, 8, 64, true);
  EXPECT_EQ(listener.calls, 6);
  EXPECT_EQ(mesh->GetPolyFlags(poly), 9);
  EXPECT_FALSE(mesh->IsPolyInObjectShape(poly, sphere, 64, true));
}
