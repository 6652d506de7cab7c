/*
 * Tests a grid that sorts positions into square cells by x and z and finds the ids within a
 * radius. A cell gets one of a limited number of buckets when its first entry arrives, and a query
 * then measures true distances in three dimensions. Outside positions, radii of zero or less and
 * unusable bounds give refusals or empty results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rules/campaign/position_grid.h"

namespace {

using Logic::KS::CPositionGrid;

std::vector<uint32_t> GridQuery(CPositionGrid& grid, const CMatVector3& at, float radius,
                                uint32_t excluded = 0xFFFFFFFFu) {
  std::vector<uint32_t> ids;
  grid.QueryIds(at, radius, ids, excluded);
  return ids;
}

TEST(PositionGrid, world_map_grid_has_36_by_36_cells) {
  CPositionGrid grid(0, 0, 2880, 2880, 80);
  EXPECT_EQ(grid.GetColumns(), 36);
  EXPECT_EQ(grid.GetRows(), 36);
  EXPECT_EQ(grid.GetCellCount(), 36 * 36);
  // Partial cells round up.
  CPositionGrid uneven(-10, 0, 95, 40, 20);
  // 105 / 20 = 5.25 columns, rounded up to 6; 40 / 20 gives exactly 2 rows.
  EXPECT_EQ(uneven.GetColumns(), 6);
  EXPECT_EQ(uneven.GetRows(), 2);
}

TEST(PositionGrid, cells_share_buckets_and_new_cells_take_the_lowest_empty_one) {
  CPositionGrid grid(0, 0, 2880, 2880, 80);
  EXPECT_TRUE(grid.Insert(1, CMatVector3(10, 0, 10)));
  EXPECT_TRUE(grid.Insert(2, CMatVector3(70, 5, 70)));
  EXPECT_TRUE(grid.Insert(3, CMatVector3(100, 0, 10)));  // column 1, row 0
  // A cell's number is row * columns + column, so 1 * 36 + 0 = 36.
  EXPECT_TRUE(grid.Insert(4, CMatVector3(10, 0, 100)));  // column 0, row 1 = cell 36
  EXPECT_EQ(grid.GetCellBucket(0), 0);
  EXPECT_EQ(grid.GetCellBucket(1), 1);
  EXPECT_EQ(grid.GetCellBucket(36), 2);
  EXPECT_EQ(grid.GetBucket(0).size(), 2u);
  // -1 marks a cell that has no bucket because nothing was inserted there.
  EXPECT_EQ(grid.GetCellBucket(2), -1);
  EXPECT_FALSE(grid.Insert(9, CMatVector3(-1, 0, 10)));
  EXPECT_FALSE(grid.Insert(9, CMatVector3(10, 0, 2881)));
  grid.Clear();
  EXPECT_EQ(grid.GetCellBucket(0), -1);
  EXPECT_TRUE(grid.GetBucket(0).empty());
}

TEST(PositionGrid, radius_is_strict_3d_distance_and_the_excluded_id_is_skipped) {
  CPositionGrid grid(0, 0, 2880, 2880, 80);
  const CMatVector3 centre(400, 0, 400);
  grid.Insert(1, centre);
  grid.Insert(2, CMatVector3(400 + 80, 0, 400));     // exactly at the radius
  grid.Insert(3, CMatVector3(400 + 79.9f, 0, 400));  // just inside
  grid.Insert(4, CMatVector3(400, 60, 400 + 60));    // y counts: distance 84.85
  grid.Insert(5, CMatVector3(400 - 150, 0, 400));    // two cells away
  EXPECT_EQ(GridQuery(grid, centre, 80), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(GridQuery(grid, centre, 80, 1), (std::vector<uint32_t>{3}));
  // The remaining four lie between 79.9 and 150 away, so a query must look further than the
  // neighbouring cells.
  EXPECT_EQ(GridQuery(grid, centre, 200, 1).size(), 4u);
  // The excluded id comes first here, whereas QueryIds takes it last.
  EXPECT_FALSE(grid.IsAreaEmpty(0, centre, 1));
  EXPECT_TRUE(grid.IsAreaEmpty(1, centre, 1)) << "only the excluded entry is there";
  EXPECT_TRUE(GridQuery(grid, CMatVector3(-5, 0, 400), 1000).empty()) << "outside positions find nothing";
  EXPECT_TRUE(GridQuery(grid, centre, 0).empty());
  EXPECT_TRUE(GridQuery(grid, centre, -3).empty());
  // A radius far beyond the grid reaches every entry without running away.
  EXPECT_EQ(GridQuery(grid, centre, 1e30f).size(), 5u);
}

TEST(PositionGrid, positions_on_the_far_edges_go_into_the_last_cells) {
  CPositionGrid grid(0, 0, 2880, 2880, 80);
  // 2880 / 80 = 36 would be one past the last index 35. The far edge belongs to the grid, so such
  // positions are pulled back into the last column or row.
  EXPECT_EQ(grid.GetCellOf(CMatVector3(2880, 0, 2880)), 36 * 36 - 1);
  EXPECT_EQ(grid.GetCellOf(CMatVector3(2880, 0, 0)), 35);
  EXPECT_EQ(grid.GetCellOf(CMatVector3(0, 0, 2880)), 35 * 36);
  EXPECT_TRUE(grid.Insert(7, CMatVector3(2880, 0, 2880)));
  EXPECT_TRUE(grid.Insert(8, CMatVector3(2870, 0, 2870)));
  EXPECT_EQ(grid.GetBucket(grid.GetCellBucket(36 * 36 - 1)).size(), 2u);
  // Entry 8 lies 10 away on both axes, a distance of about 14.1.
  EXPECT_EQ(GridQuery(grid, CMatVector3(2880, 0, 2880), 20), (std::vector<uint32_t>{7, 8}));
}

TEST(PositionGrid, a_257th_occupied_cell_is_refused_while_filled_cells_still_take_entries) {
  CPositionGrid grid(0, 0, 2880, 2880, 80);
  // One entry at the centre of each of the cells 0 to 255, which uses up the 256 buckets.
  for (uint32_t i = 0; i < 256; ++i) {
    ASSERT_TRUE(grid.Insert(
        i, CMatVector3(40.0f + 80.0f * static_cast<float>(i % 36), 0, 40.0f + 80.0f * static_cast<float>(i / 36))));
  }
  // Column 4 of row 7, which is cell 7 * 36 + 4 = 256, the first one without an entry.
  const CMatVector3 next(40.0f + 80.0f * (256 % 36), 0, 40.0f + 80.0f * (256 / 36));
  EXPECT_FALSE(grid.Insert(999, next));
  EXPECT_EQ(grid.GetCellBucket(grid.GetCellOf(next)), -1);
  EXPECT_TRUE(GridQuery(grid, next, 10).empty());
  // Falls into cell 0, which already has a bucket and so needs no new one. It lies about 7.1 from
  // the query point below.
  EXPECT_TRUE(grid.Insert(1000, CMatVector3(45, 0, 45)));
  EXPECT_EQ(GridQuery(grid, CMatVector3(40, 0, 40), 10), (std::vector<uint32_t>{0, 1000}));
}

TEST(PositionGrid, unusable_bounds_make_a_grid_that_holds_nothing) {
  struct Case {
    float minX, minZ, maxX, maxZ, cell;
  };
  // In turn: a cell size of zero, a negative one, a minimum above the maximum, no extent at all,
  // and far too many cells to count.
  for (const Case& c : {Case{0, 0, 100, 100, 0}, Case{0, 0, 100, 100, -5}, Case{100, 0, 0, 100, 10},
                        Case{0, 0, 0, 0, 10}, Case{0, 0, 1e30f, 1e30f, 1}}) {
    CPositionGrid grid(c.minX, c.minZ, c.maxX, c.maxZ, c.cell);
    EXPECT_EQ(grid.GetCellCount(), 0);
    EXPECT_FALSE(grid.Insert(1, CMatVector3(0, 0, 0)));
    EXPECT_TRUE(grid.IsAreaEmpty(0, CMatVector3(0, 0, 0), 10));
  }
}

class CGridBoxCorners : public CPositionGrid::CCornerSource {
 public:
  CMatVector3 GetMinCorner() const override { return CMatVector3(-100, -7, -50); }
  CMatVector3 GetMaxCorner() const override { return CMatVector3(100, 7, 50); }
};

TEST(PositionGrid, corner_source_gives_the_bounds_in_x_and_z) {
  // The source is a temporary, so the grid must read both corners during construction. 200 / 40
  // gives 5 columns and 100 / 40 = 2.5 rounds up to 3 rows; y plays no part.
  CPositionGrid grid(CGridBoxCorners(), 40);
  EXPECT_EQ(grid.GetColumns(), 5);
  EXPECT_EQ(grid.GetRows(), 3);
  EXPECT_TRUE(grid.Insert(1, CMatVector3(-100, 0, -50)));
  EXPECT_EQ(grid.GetCellOf(CMatVector3(-100, 0, -50)), 0);
}

}  // namespace
