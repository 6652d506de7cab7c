#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/path.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"
#include "tools/level_stream/level_stream_source.h"

namespace navmesh_builder_test {

std::unique_ptr<CNavMeshRECAST> BuildFromText(const std::string& text, const std::string& folder = "") {
  NavMeshSource source;
  std::string error;
  if (!ParseNavMeshSource(text, folder, source, error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  std::vector<uint8_t> tile;
  if (!BuildNavTile(source, tile, error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return LoadNavBlock(MakeNavMeshBlock(tile));
}

std::vector<CMatVector3> Corners(const CNavPath& path) {
  std::vector<CMatVector3> corners;
  for (const CNavPathPoint& p : path.GetPoints()) corners.push_back(p.Position());
  return corners;
}

// Horizontal distance from p to the axis-aligned rectangle [x0, x1] x [z0, z1].
float DistanceToRect(const CMatVector3& p, float x0, float z0, float x1, float z1) {
  const float dx = std::max({x0 - p.x, 0.0f, p.x - x1});
  const float dz = std::max({z0 - p.z, 0.0f, p.z - z1});
  return std::hypot(dx, dz);
}

// The smallest distance from the path (sampled every 0.25) to the rectangle.
float PathClearance(const std::vector<CMatVector3>& points, float x0, float z0, float x1, float z1) {
  float closest = 1e9f;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const CMatVector3 d = points[i + 1] - points[i];
    const int steps = std::max(1, int(std::hypot(d.x, d.z) / 0.25f));
    for (int s = 0; s <= steps; ++s) {
      closest = std::min(closest, DistanceToRect(points[i] + d * (float(s) / float(steps)), x0, z0, x1, z1));
    }
  }
  return closest;
}

// Ground 100 x 80; a box 30 high (x 40-60, z 0-40) that a path must go
// round; a platform 8 high at x 80-100, z 0-30 reached only by a ramp from
// the ground at z 66 up to its north edge.
const char kCourse[] = R"(
agent 3 18 1
ground 0 0 100 80 0
box 40 0 0 60 30 40 0
box 80 0 0 100 8 30
ramp 90 0 66 90 8 30 10
)";

TEST(NavMeshBuilder, PathsGoRoundABoxAndUpARampKeepingTheAgentsClearance) {
  std::unique_ptr<CNavMeshRECAST> mesh = BuildFromText(kCourse);
  ASSERT_NE(mesh, nullptr);
  CNavPath path(CMatVector3(10, 0, 10), CMatVector3(90, 8, 10));
  ASSERT_TRUE(mesh->FindPath(path, 0));
  const std::vector<CMatVector3> points = Corners(path);
  ASSERT_GE(points.size(), 3u);
  EXPECT_NEAR(points.back().y, 8.0f, 0.6f);
  // Round the box's open end with the agent's radius to spare.
  EXPECT_GE(PathClearance(points, 40, 0, 60, 40), 3.0f - 0.6f);
  float highestZ = 0.0f;
  bool onRamp = false;
  for (const CMatVector3& p : points) {
    highestZ = std::max(highestZ, p.z);
    onRamp |= p.z > 30.0f && p.x > 80.0f;
  }
  EXPECT_GT(highestZ, 40.0f);  // past the box's end
  EXPECT_TRUE(onRamp);         // up the ramp: the platform's walls are too high to step
  // Nothing walkable within the radius of the box's sides or on its top.
  CMatVector3 nextToBox(38.5f, 0, 20);
  NavPolyRef ref = 0;
  ASSERT_TRUE(mesh->FindNearestPoint(nextToBox, ref, 0, std::array<float, 3>{5, 2, 5}.data()));
  EXPECT_GE(DistanceToRect(nextToBox, 40, 0, 60, 40), 3.0f - 0.6f);
  CMatVector3 onBox(50, 30, 20);
  EXPECT_FALSE(mesh->FindNearestPoint(onBox, ref, 0, std::array<float, 3>{4, 2, 4}.data()) && ref != 0);
}

TEST(NavMeshBuilder, AZeroRadiusMeshReachesTheWallsThatAClearanceMeshKeepsOffFrom) {
  const std::string wall = "ground 0 0 60 20 0\nwall 30 0 30 14 2 0 20\n";
  std::unique_ptr<CNavMeshRECAST> thin = BuildFromText("agent 0 18 1\n" + wall);
  std::unique_ptr<CNavMeshRECAST> wide = BuildFromText("agent 3 18 1\n" + wall);
  ASSERT_NE(thin, nullptr);
  ASSERT_NE(wide, nullptr);
  float thinWall = 0.0f;
  float wideWall = 0.0f;
  EXPECT_TRUE(thin->DistanceToWall(CMatVector3(25, 0, 8), thinWall, 20.0f, 0));
  EXPECT_TRUE(wide->DistanceToWall(CMatVector3(25, 0, 8), wideWall, 20.0f, 0));
  EXPECT_NEAR(thinWall, 4.0f, 1.1f);  // the wall's face at x 29
  EXPECT_NEAR(wideWall, 1.0f, 1.1f);  // the mesh ends 3 before it
  // The gap of 6 beside the wall (z 14-20) is too narrow for a radius-4 agent.
  std::unique_ptr<CNavMeshRECAST> fat = BuildFromText("agent 4 18 1\n" + wall);
  ASSERT_NE(fat, nullptr);
  EXPECT_FALSE(fat->IsReachable(CMatVector3(10, 0, 10), CMatVector3(50, 0, 10), 0));
}

TEST(NavMeshBuilder, ObjGeometryBuildsAsFloorAndLowCeilingsAreNoFloor) {
  char folder[] = "/tmp/kst_navmesh_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string objPath = std::string(folder) + "/course.obj";
  {
    std::ofstream obj(objPath);
    // Two quads (OBJ's anticlockwise faces) and a roof 10 up over the
    // second half: too low for an agent of height 18.
    obj << "o floor\nv 0 0 0\nv 0 0 40\nv 40 0 40\nv 40 0 0\nvn 0 1 0\nf 1//1 2//1 3//1 4//1\n"
        << "v 40 0 0\nv 40 0 40\nv 80 0 40\nv 80 0 0\nf -4 -3 -2 -1\n"
        << "v 50 10 0\nv 80 10 0\nv 80 10 40\nv 50 10 40\nf -4 -3 -2 -1\n";
  }
  std::unique_ptr<CNavMeshRECAST> mesh = BuildFromText("agent 1 18 1\nobj course.obj\n", folder);
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->IsReachable(CMatVector3(5, 0, 20), CMatVector3(45, 0, 20), 0));
  EXPECT_FALSE(mesh->IsReachable(CMatVector3(5, 0, 20), CMatVector3(70, 0, 20), 0));
  std::remove(objPath.c_str());
  rmdir(folder);
}

TEST(NavMeshBuilder, AStripMarksTheFloorAlongASlantedSegment) {
  // A diagonal road 10 wide across a floor of area 1.
  std::unique_ptr<CNavMeshRECAST> mesh = BuildFromText(
      "cell 1 0.5\nagent 0 2 1\nground 0 0 100 100 0\n"
      "strip 10 10 90 90 10 2\n");
  ASSERT_NE(mesh, nullptr);
  const struct {
    float x, z;
    int area;
  } points[] = {{50, 50, 2}, {30, 32, 2}, {80, 78, 2}, {50, 70, 1}, {20, 80, 1}, {5, 5, 1}};
  for (const auto& p : points) EXPECT_EQ(mesh->GetAreaAt(CMatVector3(p.x, 0, p.z), 0), p.area) << p.x << "," << p.z;
}

// A mark with flags gives them to the polygons of its area that reach into
// it, and to no others: a door's footprint inside a wider doorway area.
TEST(NavMeshBuilder, AMarksFlagsGoToThePolygonsReachingIntoIt) {
  const std::unique_ptr<CNavMeshRECAST> mesh =
      BuildFromText("agent 1 4 1\nground 0 0 60 20 0\nmark 20 -1 0 40 5 20 4\nmark 28 -1 0 32 5 20 4 8\n");
  ASSERT_NE(mesh, nullptr);
  const float extents[3] = {0.5f, 4.0f, 0.5f};
  const auto flagsAt = [&](float x) {
    CMatVector3 point(x, 0, 10);
    NavPolyRef ref = 0;
    EXPECT_TRUE(mesh->FindNearestPoint(point, ref, 0, extents)) << x;
    return std::make_pair(int(mesh->GetPolyArea(ref)), int(mesh->GetPolyFlags(ref)));
  };
  EXPECT_EQ(flagsAt(10), std::make_pair(1, 1));
  EXPECT_EQ(flagsAt(30), std::make_pair(4, 9));
  EXPECT_EQ(flagsAt(50), std::make_pair(1, 1));
  NavMeshSource source;
  std::string error;
  EXPECT_FALSE(ParseNavMeshSource("mark 0 0 0 1 1 1 4 70000\n", "", source, error));
}

// A source that includes another builds the other's floor with its own
// marks over it (a level's doorways over a shared ground); a source that
// includes itself is refused instead of recursing without end.
TEST(NavMeshBuilder, AnIncludedSourceBuildsUnderTheIncludingOnesMarks) {
  char folder[] = "/tmp/kst_navmesh_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base = std::string(folder) + "/base.navsrc";
  const std::string self = std::string(folder) + "/self.navsrc";
  std::ofstream(base) << "agent 1 4 1\nground 0 0 60 20 0\n";
  std::ofstream(self) << "include self.navsrc\n";
  const std::unique_ptr<CNavMeshRECAST> mesh = BuildFromText("include base.navsrc\nmark 28 -1 0 32 5 20 4 8\n", folder);
  ASSERT_NE(mesh, nullptr);
  const float extents[3] = {0.5f, 4.0f, 0.5f};
  for (const auto& [x, flags] : {std::make_pair(10.0f, 1), std::make_pair(30.0f, 9), std::make_pair(50.0f, 1)}) {
    CMatVector3 point(x, 0, 10);
    NavPolyRef ref = 0;
    ASSERT_TRUE(mesh->FindNearestPoint(point, ref, 0, extents)) << x;
    EXPECT_EQ(int(mesh->GetPolyFlags(ref)), flags) << x;
  }
  NavMeshSource source;
  std::string error;
  EXPECT_FALSE(ParseNavMeshSource("include self.navsrc\n", folder, source, error));
  EXPECT_NE(error.find("includes nested too deep"), std::string::npos) << error;
  std::remove(base.c_str());
  std::remove(self.c_str());
  rmdir(folder);
}

TEST(NavMeshBuilder, SourceErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"ground 0 0 10 10\n", "line 1: bad ground statement"},
      {"# comment\n\nfloor 1 2\n", "line 3: unknown statement 'floor'"},
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: face vertex 3 out of range"},
      {"v 0 0 0\nf 1 1\n", "line 2: a face needs three vertices"},
      {"area 64\n", "line 1: bad area statement"},
      {"ground 0 0 nan 10 0\n", "line 1: bad ground statement"},
      {"link 0 0 0 1 1 1 2 5 both\n", "line 1: bad link statement"},
      {"obj missing.obj\n", "line 1: cannot read /nonexistent/missing.obj: no such file"},
      {"include missing.navsrc\n", "line 1: cannot read /nonexistent/missing.navsrc: no such file"},
      {"include\n", "line 1: include needs a file name"},
      {"cell 0 0.5\n", "line 1: bad cell statement"},
      {"strip 0 0 10 10 0 2\n", "line 1: bad strip statement"},
      {"strip 0 0 10 10 4\n", "line 1: bad strip statement"},
  };
  for (const auto& c : cases) {
    NavMeshSource source;
    std::string error;
    EXPECT_FALSE(ParseNavMeshSource(c.text, "/nonexistent", source, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  NavMeshSource empty;
  std::vector<uint8_t> tile;
  std::string error;
  EXPECT_FALSE(BuildNavTile(empty, tile, error));
  EXPECT_EQ(error, "no floor");
  NavMeshSource huge;
  huge.floors.push_back({0, 0, 1e7f, 1e7f, 0, 1});
  EXPECT_FALSE(BuildNavTile(huge, tile, error));
  EXPECT_EQ(error, "too large for the cell size");
}

TEST(NavMeshBuilder, TheTacticalFixtureHasItsBuildingIslandAndLadder) {
  std::unique_ptr<CNavMeshRECAST> mesh = LoadNavTacticalFixture();
  ASSERT_NE(mesh, nullptr);
  CMatVector3 low;
  CMatVector3 high;
  mesh->GetBounds(low, high);
  EXPECT_NEAR(low.x, 0.0f, 1.0f);
  EXPECT_NEAR(high.x, 200.0f, 1.0f);
  EXPECT_NEAR(high.z, 200.0f, 1.0f);
  // Into the building only through its doorway, whose floor is area 4.
  CNavPath inside(CMatVector3(90, 0, 20), CMatVector3(90, 0, 100));
  ASSERT_TRUE(mesh->FindPath(inside, 0));
  for (const CMatVector3& p : Corners(inside)) {
    if (p.z > 58.0f && p.z < 62.0f) {
      EXPECT_GE(p.x, 84.0f + 2.4f);
      EXPECT_LE(p.x, 96.0f - 2.4f);
    }
  }
  EXPECT_EQ(mesh->GetAreaAt(CMatVector3(90, 0, 60), 3), 4);
  EXPECT_EQ(mesh->GetAreaAt(CMatVector3(165, 0, 40), 3), 3);
  EXPECT_EQ(mesh->GetAreaAt(CMatVector3(20, 0, 20), 3), 1);
  // The island is floor but out of reach.
  EXPECT_EQ(mesh->GetAreaAt(CMatVector3(172, 25, 172), 3), 1);
  EXPECT_FALSE(mesh->IsReachable(CMatVector3(20, 0, 20), CMatVector3(172, 25, 172), 0));
  // The tower's top only by the ladder.
  CNavPath up(CMatVector3(30, 0, 120), CMatVector3(30, 30, 160));
  ASSERT_TRUE(mesh->FindPath(up, 0));
  EXPECT_NEAR(up.GetPoints().back().y, 30.0f, 0.6f);
  std::vector<CMatVector3> ends;
  ASSERT_TRUE(mesh->GetOffMeshConnectionPoints(kNavTacticalLadderId, ends));
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], CMatVector3(30, 0, 145));
  EXPECT_EQ(ends[1], CMatVector3(30, 30, 155));
}

TEST(NavMeshBuilder, ALevelSourceCarriesTheMeshBuiltFromItsNavigationSource) {
  const std::string path = NavTacticalFixturePath();
  const std::string folder = path.substr(0, path.find_last_of('/'));
  Kit::LevelStream::LogicPart part;
  std::string error;
  ASSERT_TRUE(
      Kit::LevelStream::ParseLogicPartSource("version 4\nnavmesh_source tactical.navsrc\n", part, error, folder))
      << error;
  EXPECT_TRUE(part.hasNavMesh);
  EXPECT_EQ(part.navMeshData, NavTacticalFixtureBlock());
  EXPECT_FALSE(Kit::LevelStream::ParseLogicPartSource("navmesh_source missing.navsrc\n", part, error, folder));
  EXPECT_EQ(error, "line 1: cannot read " + folder + "/missing.navsrc: no such file");
}

}  // namespace navmesh_builder_test
