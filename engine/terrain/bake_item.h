#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/base/small_object_allocator.h"

class CDspStdTexture;

namespace PatchGround {

class CDecalManager;
class CDynamicDecals;
class CPatternManager;
class CTextureManager;
struct CPattern;
struct CPatchInstance;

// One decal as the bake draws it onto one patch.
struct CBakeOverlay {
  const CDspStdTexture* colourTexture = nullptr;
  const CDspStdTexture* normalTexture = nullptr;
  // Centre relative to the patch: metres right of its left edge and below
  // its far (largest z) edge.
  float x = 0.0f;
  float z = 0.0f;
  float halfExtentX = 0.0f;
  float halfExtentZ = 0.0f;
  // Rows (cos, -sin) and (sin, cos) of minus the decal's angle.
  std::array<float, 4> rotation{1.0f, 0.0f, 0.0f, 1.0f};
  float opacity = 1.0f;
  // (width, -height, left, bottom) of the image in texture units.
  std::array<float, 4> sourceRect{1.0f, -1.0f, 0.0f, 1.0f};
  float heightValue = 0.0f;
  int32_t kind = 0;  // 0 colour, 1 light scale
  float lightCentre = 0.0f;
  float lightWidth = 0.0f;
  int32_t sortKey = 0;
  int32_t order = 0;
};

// What one bake of one patch needs: its four layers' tiling in world-aligned
// texture space and the decals on it in drawing order.
class CBakeItem : public CBaseSmallObject<> {
 public:
  CBakeItem(const CPatternManager* patterns, CPatchInstance* instance, float cellSize, const CTextureManager* textures,
            const std::array<float, 2>& texelSize);

  void AddStaticDecals(CDecalManager* decals, uint32_t lightingVariant);
  void AddDynamicDecals(const CDynamicDecals& decals);

  CPatchInstance* instance;
  std::array<const CPattern*, 4> patterns{};
  std::array<float, 2> texelSize;
  // Per layer (scale u, scale v, offset u, offset v).
  std::array<std::array<float, 4>, 4> tilings{};
  // Per layer (cos, -sin, sin, cos) of the pattern's angle.
  std::array<std::array<float, 4>, 4> rotations{};
  std::vector<CBakeOverlay> overlays;

 private:
  void Sort();
  CBakeOverlay Place(float x, float z, float angle, float halfX, float halfZ) const;
};

}  // namespace PatchGround
