/*
 * Finds entries near a point without scanning them all, by sorting them into cells of the x-z
 * plane. Each cell map element holds -1 or the number of the bucket with that cell's entries; a
 * cell claims a bucket at its first Insert and keeps it until Clear. QueryInRadius walks the cells
 * around a point, and IsAreaEmpty and QueryIds are built on it. The queries write to scratch
 * vectors shared by the whole grid, so two of them must not run on one grid at the same time.
 */
#include "rules/campaign/position_grid.h"

#include <algorithm>
#include <cmath>

namespace Logic::KS {

CPositionGrid::CPositionGrid(float minX, float minZ, float maxX, float maxZ, float cellSize)
    : m_minX(minX), m_minZ(minZ), m_maxX(maxX), m_maxZ(maxZ), m_cellSize(cellSize) {
  Init();
}

CPositionGrid::CPositionGrid(const CCornerSource& corners, float cellSize) : m_cellSize(cellSize) {
  const CMatVector3 minCorner = corners.GetMinCorner();
  const CMatVector3 maxCorner = corners.GetMaxCorner();
  m_minX = minCorner.x;
  m_minZ = minCorner.z;
  m_maxX = maxCorner.x;
  m_maxZ = maxCorner.z;
  Init();
}

// Rounding up keeps a partial cell at the max side: an area of 100 by 30 with cells of 20 gives 5
// columns and 2 rows, 10 cells.
void CPositionGrid::Init() {
  m_columns = 0;
  m_rows = 0;
  m_cellCount = 0;
  // Bounds come from level data; values that make no sensible grid must not
  // reach the float-to-int conversions below.
  const double columns = std::ceil((static_cast<double>(m_maxX) - m_minX) / m_cellSize);
  const double rows = std::ceil((static_cast<double>(m_maxZ) - m_minZ) / m_cellSize);
  // The cell size needs its own test, because a negative size over an inverted rectangle would
  // give positive counts. A zero size makes the divisions infinite or NaN, which isfinite rejects.
  // The cap also keeps the product within int32_t.
  const bool usable = m_cellSize > 0.0f && std::isfinite(columns) && std::isfinite(rows) && columns >= 1.0 &&
                      rows >= 1.0 && columns * rows <= static_cast<double>(kMaxCellCount);
  if (usable) {
    m_columns = static_cast<int32_t>(columns);
    m_rows = static_cast<int32_t>(rows);
    m_cellCount = m_columns * m_rows;
  }
  m_cellMap.assign(static_cast<size_t>(m_cellCount), -1);
  Clear();
}

// Map and buckets must be reset together. A cell still naming an emptied bucket would share it
// with the next cell that claims it.
void CPositionGrid::Clear() {
  std::fill(m_cellMap.begin(), m_cellMap.end(), static_cast<int16_t>(-1));
  for (auto& bucket : m_buckets) bucket.clear();
}

// Both edges count as inside, and a NaN coordinate fails the comparisons. A grid without cells
// rejects every position, so the callers never index an empty map.
bool CPositionGrid::IsInside(const CMatVector3& position) const {
  return m_cellCount > 0 && m_minX <= position.x && position.x <= m_maxX && m_minZ <= position.z &&
         position.z <= m_maxZ;
}

void CPositionGrid::ColumnRowOf(const CMatVector3& position, int32_t& column, int32_t& row) const {
  column = static_cast<int32_t>(std::floor((position.x - m_minX) / m_cellSize));
  row = static_cast<int32_t>(std::floor((position.z - m_minZ) / m_cellSize));
  // The max edge belongs to the last cell: with a whole number of cells it
  // would otherwise name a column or row past the grid.
  if (column >= m_columns) column = m_columns - 1;
  if (row >= m_rows) row = m_rows - 1;
  if (column < 0) column = 0;
  if (row < 0) row = 0;
}

int32_t CPositionGrid::GetCellOf(const CMatVector3& position) const {
  if (!IsInside(position)) return -1;
  int32_t column = 0;
  int32_t row = 0;
  ColumnRowOf(position, column, row);
  // Cells are numbered row by row: with 5 columns, column 3 of row 1 is cell 8.
  return row * m_columns + column;
}

int16_t CPositionGrid::GetCellBucket(int32_t cell) const {
  if (cell < 0 || cell >= m_cellCount) return -1;
  return m_cellMap[static_cast<size_t>(cell)];
}

bool CPositionGrid::Insert(uint32_t id, const CMatVector3& position) {
  const int32_t cell = GetCellOf(position);
  if (cell < 0) return false;
  // A reference, so claiming a bucket below writes straight into the cell map.
  int16_t& bucket = m_cellMap[static_cast<size_t>(cell)];
  if (bucket < 0) {
    for (int i = 0; i < kBucketCount; ++i) {
      // Empty means unclaimed: a claimed bucket receives its first entry at once, and entries are
      // never removed singly.
      if (m_buckets[static_cast<size_t>(i)].empty()) {
        bucket = static_cast<int16_t>(i);
        break;
      }
    }
    if (bucket < 0) return false;
  }
  m_buckets[static_cast<size_t>(bucket)].push_back({id, position});
  return true;
}

void CPositionGrid::QueryInRadius(std::vector<CEntry>& out, const CMatVector3& position, float radius,
                                  uint32_t excludedId) {
  // Written as a negation so that a NaN radius is refused too.
  if (!IsInside(position) || !(radius > 0.0f)) return;
  int32_t column = 0;
  int32_t row = 0;
  ColumnRowOf(position, column, row);
  // A reach beyond the grid's size adds no cells; the cap keeps the sums below
  // in range for any radius.
  const double reachCells = std::ceil(static_cast<double>(radius) / m_cellSize);
  const int32_t limit = m_columns > m_rows ? m_columns : m_rows;
  // The comparison is made in double before the cast, so even an infinite radius ends at the
  // limit. A radius of 50 with cells of 20 gives a reach of 3, a square of 7 by 7 cells before
  // clipping to the grid.
  const int32_t reach = reachCells > limit ? limit : static_cast<int32_t>(reachCells);

  m_cellScratch.clear();
  for (int64_t r = int64_t{row} - reach; r <= int64_t{row} + reach; ++r) {
    if (r < 0 || r >= m_rows) continue;
    for (int64_t c = int64_t{column} - reach; c <= int64_t{column} + reach; ++c) {
      if (c < 0 || c >= m_columns) continue;
      m_cellScratch.push_back(static_cast<uint32_t>(r * m_columns + c));
    }
  }
  for (uint32_t cell : m_cellScratch) {
    const int16_t bucket = m_cellMap[cell];
    if (bucket < 0) continue;
    for (const CEntry& entry : m_buckets[static_cast<size_t>(bucket)]) {
      if (entry.id == excludedId) continue;
      const CMatVector3 d = entry.position - position;
      // The cells ignore height, so this test drops entries that are near in x and z but too far
      // above or below.
      if (std::sqrt(d.LengthSquared()) < radius) out.push_back(entry);
    }
  }
}

// Also true when the position is outside the grid or the radius is not above 0, since the query
// then finds nothing.
bool CPositionGrid::IsAreaEmpty(uint32_t excludedId, const CMatVector3& position, float radius) {
  m_resultScratch.clear();
  QueryInRadius(m_resultScratch, position, radius, excludedId);
  return m_resultScratch.empty();
}

void CPositionGrid::QueryIds(const CMatVector3& position, float radius, std::vector<uint32_t>& outIds,
                             uint32_t excludedId) {
  // QueryInRadius appends, so results of an earlier query would otherwise be reported again.
  m_resultScratch.clear();
  QueryInRadius(m_resultScratch, position, radius, excludedId);
  for (const CEntry& entry : m_resultScratch) outIds.push_back(entry.id);
}

}  // namespace Logic::KS
