/*
 * Checks the grid of tactical points from generation to file and query. One group of tests shares
 * a grid generated over a real navigation mesh: it looks at where points arise, writes them out,
 * reads them back and queries them by path distance. Fake rays with chosen passing directions
 * isolate how sectors are formed, and a hand-made square covers the polygon test. The file tests
 * feed damaged or repeated cells to the loader and check what the grid holds afterwards.
 */
#include "rules/ai/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh_recast.h"
#include "tools/navmesh/navmesh_fixture.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/ngrid/ngrid_collision.h"
#include "tools/ngrid/ngrid_generate.h"

namespace Logic::KS {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Hands back the loader's own verdict, so the same helper serves files that must load and files
// that must be refused.
bool LoadBytes(CGrid& grid, const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return grid.Load(stream);
}

std::vector<uint8_t> Written(const std::vector<Kit::NGridCell>& cells) {
  std::vector<uint8_t> bytes;
  // An ASSERT cannot be used in a function that returns a value, so a failed write is recorded
  // here and the bytes are still returned.
  EXPECT_TRUE(Kit::WriteNGrid(cells, bytes));
  return bytes;
}

// The tactical test ground with its grid generated once.
class GeneratedGrid : public ::testing::Test {
 protected:
  // Runs once for the whole group. The tests share the grid, and a query writes path distances
  // into its points, so no test may count on the distances left by another.
  static void SetUpTestSuite() {
    mesh = LoadNavTacticalFixture().release();
    std::string error;
    ASSERT_TRUE(ReadNavMeshSourceFile(NavTacticalFixturePath(), source, error)) << error;
    ASSERT_NE(mesh, nullptr);
    Kit::NavSourceRays rays(source);
    generated = new CGrid(mesh, &rays);
    // The visit is what fills the grid; until then it has no cells.
    mesh->Visit(*generated);
  }
  static void TearDownTestSuite() {
    // The grid was built with the mesh's address, so it goes first.
    delete generated;
    delete mesh;
  }

  static inline CNavMeshRECAST* mesh = nullptr;
  static inline NavMeshSource source;
  static inline CGrid* generated = nullptr;
};

TEST_F(GeneratedGrid, generates_points_by_walls_only_and_reads_back_what_it_wrote) {
  size_t points = 0;
  size_t insideCorner = 0;
  for (const auto& [polygon, cell] : generated->GetCells()) {
    EXPECT_EQ(cell->Polygon, polygon);
    for (const auto& point : cell->Points) {
      ++points;
      EXPECT_NE(point->GetFlags() & CGridPoint::kFlagHasSectors, 0u);
      const CMatVector3& at = point->GetPosition();
      // Points lie on a lattice of 5 units counted from the world's origin and not from a corner
      // of their polygon.
      EXPECT_EQ(std::fmod(at.x, 5.0f), 0.0f);
      EXPECT_EQ(std::fmod(at.z, 5.0f), 0.0f);
      // Open ground far from every wall finds no sector and keeps no point.
      EXPECT_FALSE(at.x > 20.0f && at.x < 40.0f && at.z > 20.0f && at.z < 40.0f);
      // Strictly between 100 and 120 the lattice has 105, 110 and 115 on each axis, so nine
      // positions are possible and at least four are asked for below.
      if (at.x > 100.0f && at.x < 120.0f && at.z > 100.0f && at.z < 120.0f) ++insideCorner;
      for (int32_t stance = 0; stance < CGridPoint::kStanceCount; ++stance) {
        for (const auto& [from, to] : point->GetSectors(stance)) {
          EXPECT_GE(from, -kPi - 1e-5f);
          EXPECT_LE(to, kPi + 1e-5f);
        }
      }
    }
  }
  ASSERT_GT(points, 20u);
  // The building's north-east corner inside holds lattice points of its floor.
  EXPECT_GE(insideCorner, 4u);

  const std::vector<uint8_t> bytes = Written(Kit::NGridCellsOf(*generated));
  CGrid read(mesh);
  ASSERT_TRUE(LoadBytes(read, bytes));
  ASSERT_EQ(read.GetCells().size(), generated->GetCells().size());
  for (const auto& [polygon, cell] : generated->GetCells()) {
    const CGridCell* other = read.FindCell(polygon);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->Points.size(), cell->Points.size());
    for (size_t i = 0; i < cell->Points.size(); ++i) {
      EXPECT_EQ(other->Points[i]->GetFlags(), cell->Points[i]->GetFlags());
      EXPECT_EQ(other->Points[i]->GetPosition(), cell->Points[i]->GetPosition());
      // Path distances are not restored from the file: a loaded point starts as unqueried,
      // whatever the generated one holds.
      EXPECT_EQ(other->Points[i]->GetPathDistance(), CGridPoint::kUnqueriedDistance);
      for (int32_t stance = 0; stance < CGridPoint::kStanceCount; ++stance) {
        EXPECT_EQ(other->Points[i]->GetSectors(stance), cell->Points[i]->GetSectors(stance));
      }
    }
  }
}

// Rays that pass (hit at 5 units) in the listed directions only, by whole
// multiples of 10 degrees; `near` makes the passing hits 2 units away.
class DirectionRays : public CCombatRays {
 public:
  DirectionRays(std::vector<int> degrees, float distance) : m_degrees(std::move(degrees)), m_distance(distance) {}
  bool Raycast(CCombatRayHit& hit, const CMatVector3&, const CMatVector3& direction, uint32_t mask, float length,
               bool) override {
    // These checks run on each ray the grid casts, so a change to the mask or the length used for
    // sectors fails here.
    EXPECT_EQ(mask, 513u);
    EXPECT_EQ(length, 15.0f);
    // The angle runs from the x axis towards z and is rounded to a whole degree, so float error
    // cannot miss a listed direction.
    const int angle = static_cast<int>(std::lround(std::atan2(direction.z, direction.x) * 180.0f / kPi));
    hit = CCombatRayHit();
    for (int passing : m_degrees) {
      // Comparing modulo 360 treats -180 and 180 as one direction: 180 - (-180) = 360 leaves 0.
      if ((passing - angle) % 360 == 0) {
        hit.hit = true;
        hit.distance = m_distance;
      }
    }
    return hit.hit;
  }

 private:
  std::vector<int> m_degrees;
  float m_distance;
};

TEST(GridSectors, runs_of_five_or_more_passing_directions_become_sectors) {
  std::vector<int> forward;
  for (int degrees = -90; degrees <= 80; degrees += 10) forward.push_back(degrees);
  struct Case {
    std::vector<int> passing;
    float distance;
    std::vector<std::pair<int, int>> sectors;  // degrees
  };
  // Four directions in a row are too few and five are enough. Hits at 2 units make no sector even
  // over the full forward run. The forward list ends at 80 yet its sector ends at 90, while the
  // shorter runs end at their last direction. The last case crosses 180, so its sector goes from
  // 170 to -150 and has a start greater than its end.
  const Case cases[] = {
      {forward, 5.0f, {{-90, 90}}},
      {forward, 2.0f, {}},
      {{0, 10, 20, 30, 40, 50, 60}, 5.0f, {{0, 60}}},
      {{0, 10, 20, 30}, 5.0f, {}},
      {{-80, -70, -60, -50, -40, 100, 110, 120, 130, 140, 150}, 5.0f, {{-80, -40}, {100, 150}}},
      {{170, 180, -170, -160, -150}, 5.0f, {{170, -150}}},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(::testing::PrintToString(entry.passing));
    DirectionRays rays(entry.passing, entry.distance);
    // No mesh is needed, because AddPoint is given the polygon's number directly.
    CGrid grid(nullptr, &rays);
    grid.AddPoint(7, CMatVector3(1.0f, 0.0f, 2.0f));
    const CGridCell* cell = grid.FindCell(7);
    ASSERT_NE(cell, nullptr);
    if (entry.sectors.empty()) {
      // The cell is created even when the point finds no sector; only the point is left out.
      EXPECT_TRUE(cell->Points.empty());
      continue;
    }
    ASSERT_EQ(cell->Points.size(), 1u);
    EXPECT_EQ(cell->Points[0]->GetFlags(), CGridPoint::kFlagHasSectors);
    // The fake rays ignore where they start, so each stance must come out with the same sectors.
    for (int32_t stance = 0; stance < CGridPoint::kStanceCount; ++stance) {
      const auto& sectors = cell->Points[0]->GetSectors(stance);
      ASSERT_EQ(sectors.size(), entry.sectors.size());
      for (size_t i = 0; i < sectors.size(); ++i) {
        EXPECT_NEAR(sectors[i].from * 180.0f / kPi, static_cast<float>(entry.sectors[i].first), 1e-3f);
        EXPECT_NEAR(sectors[i].to * 180.0f / kPi, static_cast<float>(entry.sectors[i].second), 1e-3f);
      }
    }
  }
}

TEST_F(GeneratedGrid, query_keeps_points_strictly_inside_the_path_radius) {
  const CMatVector3 centre(90.0f, 0.0f, 90.0f);
  std::vector<CGridPoint*> found;
  generated->QueryPoints(centre, 40.0f, found, 1);
  ASSERT_GT(found.size(), 3u);
  for (const CGridPoint* point : found) {
    EXPECT_LT(point->GetPathDistance(), 40.0f);
    // A path can never be shorter than the straight line; the small allowance is for rounding.
    EXPECT_GE(point->GetPathDistance() + 1e-3f, (point->GetPosition() - centre).Length());
  }
  // A query whose radius is exactly a point's distance leaves that point out;
  // the out list is appended to.
  CGridPoint* far = found[0];
  for (CGridPoint* point : found) {
    if (point->GetPathDistance() > far->GetPathDistance()) far = point;
  }
  // The distance is copied out because it lives in the shared point, where the next queries may
  // write it again.
  const float distance = far->GetPathDistance();
  // The null entry is a marker: if the query cleared the list instead of appending, it would be
  // gone.
  std::vector<CGridPoint*> again = {nullptr};
  generated->QueryPoints(centre, distance, again, 1);
  EXPECT_EQ(again[0], nullptr);
  EXPECT_EQ(std::count(again.begin(), again.end(), far), 0);
  again.clear();
  // This is the next float above the point's distance, the smallest larger radius, so the same
  // point must now be found.
  generated->QueryPoints(centre, std::nextafter(distance, 100.0f), again, 1);
  EXPECT_EQ(std::count(again.begin(), again.end(), far), 1);
  // Polygons without a cell add nothing: an empty grid finds nothing.
  CGrid empty(mesh);
  again.clear();
  empty.QueryPoints(centre, 40.0f, again, 1);
  EXPECT_TRUE(again.empty());
}

TEST(GridPolygon, lattice_points_are_inside_on_edges_and_at_vertices) {
  // Wound as the mesh's polygons are, and the other way round (outside).
  const std::vector<CMatVector3> square = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
  const std::vector<CMatVector3> reversed(square.rbegin(), square.rend());
  EXPECT_TRUE(CGrid::IsInsidePolygon(5.0f, 5.0f, square));
  EXPECT_TRUE(CGrid::IsInsidePolygon(0.0f, 0.0f, square));
  EXPECT_TRUE(CGrid::IsInsidePolygon(5.0f, 0.0f, square));
  EXPECT_FALSE(CGrid::IsInsidePolygon(15.0f, 5.0f, square));
  EXPECT_FALSE(CGrid::IsInsidePolygon(5.0f, 5.0f, reversed));
  // A polygon with no edges has none that could put the point outside, so the answer is true.
  EXPECT_TRUE(CGrid::IsInsidePolygon(5.0f, 5.0f, {}));
}

TEST(GridFile, refuses_short_or_overcounted_files_and_keeps_what_it_had) {
  Kit::NGridCell cell;
  cell.polygon = 5;
  Kit::NGridPoint point;
  point.flags = 1;
  point.position[0] = 10.0f;
  point.sectors[2] = {{-1.0f, 1.0f}, {2.0f, 3.0f}};
  // Two points in the cell give a count that a half-finished load would be likely to disturb.
  cell.points = {point, point};
  const std::vector<uint8_t> good = Written({cell});

  CGrid grid(nullptr);
  ASSERT_TRUE(LoadBytes(grid, good));
  ASSERT_EQ(grid.GetCells().size(), 1u);

  std::vector<std::vector<uint8_t>> bad;
  // Takes each shorter beginning of the good file, from no bytes up to one byte missing, so the
  // cut falls at each possible place.
  for (size_t size = 0; size < good.size(); ++size) bad.emplace_back(good.begin(), good.begin() + size);
  std::vector<uint8_t> manyCells = good;
  // Raising this one byte makes the file claim far more cells than its bytes can hold; the next
  // case does the same for points.
  manyCells[3] = 0x40;
  bad.push_back(manyCells);
  std::vector<uint8_t> manyPoints = good;
  manyPoints[11] = 0x7F;
  bad.push_back(manyPoints);
  // The same grid takes all the bad files in turn, and after each refusal it must still hold
  // polygon 5 with its two points.
  for (const std::vector<uint8_t>& bytes : bad) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(LoadBytes(grid, bytes));
    ASSERT_NE(grid.FindCell(5), nullptr);
    EXPECT_EQ(grid.FindCell(5)->Points.size(), 2u);
  }
}

TEST(GridFile, a_repeated_polygon_keeps_the_last_cell) {
  Kit::NGridCell first;
  first.polygon = 9;
  // The cells differ in size, 3 points against 1, so a final count of 1 rules out both keeping the
  // first and merging to 4. The height of 4 confirms that it is the second cell's point.
  first.points.resize(3);
  Kit::NGridCell second;
  second.polygon = 9;
  second.points.resize(1);
  second.points[0].position[1] = 4.0f;
  CGrid grid(nullptr);
  ASSERT_TRUE(LoadBytes(grid, Written({first, second})));
  ASSERT_EQ(grid.GetCells().size(), 1u);
  ASSERT_EQ(grid.FindCell(9)->Points.size(), 1u);
  EXPECT_EQ(grid.FindCell(9)->Points[0]->GetPosition().y, 4.0f);
}

}  // namespace
}  // namespace Logic::KS
