#pragma once

#include <cstdint>
#include <vector>

namespace PatchGround {

class CCachePagePool;
class CPatch;
struct CPatchInstance;

// Gives every patch that has to be baked its atlas slot, in the frame it
// becomes visible, and takes the slots of patches that left the view.
class CTextureBake {
 public:
  CTextureBake(CCachePagePool* pagePool, float cellSize, float heightRange, uint16_t texelsPerCell)
      : m_cellSize(cellSize), m_heightRange(heightRange), m_texelsPerCell(texelsPerCell), m_pagePool(pagePool) {}
  virtual ~CTextureBake() = default;
  CTextureBake(const CTextureBake&) = delete;
  CTextureBake& operator=(const CTextureBake&) = delete;

  void SetTexelsPerCell(uint16_t value) { m_texelsPerCell = value; }
  uint16_t GetTexelsPerCell() const { return m_texelsPerCell; }

  // Atlas pixels a patch asks for: texels per cell over its cells, reduced
  // below detail level 3 but never under one block.
  void SlotSize(const CPatch& patch, int32_t& width, int32_t& height) const;

  // Frees the slots of the off-screen instances, then assigns slots and
  // atlas rectangles to the instances to bake. Returns the instances that
  // got a slot, in bake-list order.
  std::vector<CPatchInstance*> Bake(const std::vector<CPatchInstance*>& bakeList,
                                    const std::vector<CPatchInstance*>& offScreen);

  float GetCellSize() const { return m_cellSize; }
  float GetHeightRange() const { return m_heightRange; }

 private:
  float m_cellSize;
  float m_heightRange;
  uint16_t m_texelsPerCell;
  CCachePagePool* m_pagePool;
};

}  // namespace PatchGround
