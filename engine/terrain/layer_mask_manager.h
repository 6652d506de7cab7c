#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CBaseProgress;
class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

// Which part of which mask texture weighs the four layers of a patch.
struct CLayerMaskPlacement {
  uint16_t texture = 0;
  std::array<float, 4> rect{1.0f, 1.0f, 0.0f, 0.0f};  // scale u, scale v, offset u, offset v
  uint16_t value1 = 0;
  uint16_t value2 = 0;
};

class CLayerMaskManager {
 public:
  CLayerMaskManager();
  virtual ~CLayerMaskManager();
  CLayerMaskManager(const CLayerMaskManager&) = delete;
  CLayerMaskManager& operator=(const CLayerMaskManager&) = delete;

  // Reads the "Layer Mask Textures" section. False when it ends early or a
  // placement names a texture the section does not hold.
  bool Read(CBaseStreamIn& stream, CBaseProgress* progress);

  // The placement's mask texture with its rectangle; null (rectangle
  // untouched) for an index the manager does not hold.
  CDspStdTexture* GetPlacement(uint32_t index, std::array<float, 4>& rect) const;

  uint32_t GetPlacementCount() const { return static_cast<uint32_t>(m_placements.size()); }
  uint32_t GetTextureCount() const { return static_cast<uint32_t>(m_textures.size()); }
  const CLayerMaskPlacement& GetPlacementRecord(uint32_t index) const { return m_placements[index]; }

 private:
  std::vector<std::unique_ptr<CDspStdTexture>> m_textures;
  std::vector<CLayerMaskPlacement> m_placements;
};

}  // namespace PatchGround
