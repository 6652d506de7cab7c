#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace PatchGround {

class CBuffer;
class CCachePagePool;
class CColorBakePass;
class CDecalManager;
class CDynamicDecals;
class CEdgeDilation;
class CLayerMaskManager;
class CNormalBakePass;
class COverlayShaders;
class CPatch;
class CPatternManager;
class CTextureManager;
struct CPatchInstance;

// The managers of the world whose patches are baked.
struct CBakeSources {
  const CLayerMaskManager* layerMasks = nullptr;
  const CTextureManager* textures = nullptr;
  const CPatternManager* patterns = nullptr;
  CDecalManager* decals = nullptr;
  const CDynamicDecals* dynamicDecals = nullptr;
};

// Gives every patch that has to be baked its atlas slot, in the frame it
// becomes visible, and takes the slots of patches that left the view.
class CTextureBake {
 public:
  // Without a display (or a buffer) slots are still given out, but nothing
  // is drawn.
  CTextureBake(CCachePagePool* pagePool, CBuffer* buffer, float cellSize, float heightRange, uint16_t texelsPerCell);
  virtual ~CTextureBake();
  CTextureBake(const CTextureBake&) = delete;
  CTextureBake& operator=(const CTextureBake&) = delete;

  void SetTexelsPerCell(uint16_t value) { m_texelsPerCell = value; }
  uint16_t GetTexelsPerCell() const { return m_texelsPerCell; }

  // Atlas pixels a patch asks for: texels per cell over its cells, reduced
  // below detail level 3 but never under one block.
  void SlotSize(const CPatch& patch, int32_t& width, int32_t& height) const;

  // Frees the slots of the off-screen instances, then assigns slots and
  // atlas rectangles to the instances to bake and draws their colour and
  // normal images. Returns the instances that got a slot, in bake-list
  // order.
  std::vector<CPatchInstance*> Bake(const CBakeSources& sources, const std::vector<CPatchInstance*>& bakeList,
                                    const std::vector<CPatchInstance*>& offScreen, uint8_t layerMask,
                                    uint32_t lightingVariant);
  CEdgeDilation* GetEdgeDilation() const { return m_dilation.get(); }
  // The layer mask the colour pass baked with last (255 before any bake).
  uint8_t GetLayerMask() const;

  float GetCellSize() const { return m_cellSize; }
  float GetHeightRange() const { return m_heightRange; }

 private:
  float m_cellSize;
  float m_heightRange;
  uint16_t m_texelsPerCell;
  std::unique_ptr<COverlayShaders> m_overlays;
  std::unique_ptr<CEdgeDilation> m_dilation;
  CCachePagePool* m_pagePool;
  std::unique_ptr<CColorBakePass> m_colourPass;
  std::unique_ptr<CNormalBakePass> m_normalPass;
};

}  // namespace PatchGround
