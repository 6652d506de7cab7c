#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

// A spatial hash of (id, position) entries over a rectangle of square cells
// in the x-z plane, answering radius queries. It is cleared and refilled,
// never updated: single entries cannot be removed.
//
// At most kBucketCount cells hold entries at one time; they share the
// buckets so that a grid over a large map stays small. Insert refuses an
// entry for a further cell rather than overfilling a bucket.
class CPositionGrid {
 public:
  static constexpr int kBucketCount = 256;
  // Bounds come from level data; a grid of more cells than this (a cell map
  // of 32 MiB) is refused as corrupt rather than allocated.
  static constexpr int32_t kMaxCellCount = 1 << 24;

  struct CEntry {
    uint32_t id = 0;
    CMatVector3 position;
  };

  // Supplies the bounds of the area a grid covers (the level's data).
  class CCornerSource {
   public:
    virtual ~CCornerSource() = default;
    virtual CMatVector3 GetMinCorner() const = 0;
    virtual CMatVector3 GetMaxCorner() const = 0;
  };

  CPositionGrid(float minX, float minZ, float maxX, float maxZ, float cellSize);
  CPositionGrid(const CCornerSource& corners, float cellSize);

  // Sizes the cell map from the bounds and clears. Bounds that make no cells
  // (an empty or inverted rectangle, a cell size that is not positive, or a
  // cell count above kMaxCellCount) leave a grid that holds nothing.
  void Init();
  void Clear();

  // False when the position lies outside the bounds or its cell would need a
  // bucket while all buckets are taken.
  bool Insert(uint32_t id, const CMatVector3& position);

  // Appends the entries within 3D distance strictly below radius of the
  // position, skipping the excluded id; nothing when the position is outside.
  void QueryInRadius(std::vector<CEntry>& out, const CMatVector3& position, float radius, uint32_t excludedId);
  bool IsAreaEmpty(uint32_t excludedId, const CMatVector3& position, float radius);
  // Appends the ids of the found entries to the caller's list.
  void QueryIds(const CMatVector3& position, float radius, std::vector<uint32_t>& outIds, uint32_t excludedId);

  int32_t GetColumns() const { return m_columns; }
  int32_t GetRows() const { return m_rows; }
  int32_t GetCellCount() const { return m_cellCount; }
  float GetCellSize() const { return m_cellSize; }
  // The bucket of a cell, or -1 when the cell is empty or no cell.
  int16_t GetCellBucket(int32_t cell) const;
  const std::vector<CEntry>& GetBucket(int bucket) const { return m_buckets[static_cast<size_t>(bucket)]; }

  // The cell of an inside position, or -1. A position on the max edge lies
  // inside; it goes into the last column or row.
  int32_t GetCellOf(const CMatVector3& position) const;

 private:
  bool IsInside(const CMatVector3& position) const;
  void ColumnRowOf(const CMatVector3& position, int32_t& column, int32_t& row) const;

  float m_minX;
  float m_minZ;
  float m_maxX;
  float m_maxZ;
  int32_t m_columns = 0;
  int32_t m_rows = 0;
  int32_t m_cellCount = 0;
  float m_cellSize;
  std::array<std::vector<CEntry>, kBucketCount> m_buckets;
  std::vector<int16_t> m_cellMap;
  std::vector<uint32_t> m_cellScratch;
  std::vector<CEntry> m_resultScratch;
};

}  // namespace Logic::KS
