#pragma once

#include <cstdint>

#include "code_shared/base/small_object_allocator.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/vector3.h"

class CBaseStreamIn;

namespace PatchGround {

// Which image a decal shows (a rectangle of a texture pair) and its size.
class CDecalTemplate : public CBaseSmallObject<> {
 public:
  // Reads the template record; check the stream's failed mark afterwards.
  CDecalTemplate(uint16_t id, CBaseStreamIn& stream);
  ~CDecalTemplate() override = default;

  uint32_t kind = 0;  // 0 colour overlay, 1 light-scale overlay
  uint16_t id = 0;
  uint32_t texturePairKey = 0;
  float sizeX = 0.0f;
  float sizeZ = 0.0f;
  float uvRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // u min, v min, u max, v max
  uint8_t normalFlag = 0;
};

// What static and dynamic decals share: placement, blend values and the
// world box that decides which patches the decal touches.
class CBaseDecal : public CBaseSmallObject<> {
 public:
  CBaseDecal() = default;
  ~CBaseDecal() override = default;

  // Bounds from the fields and a template size (x, z).
  void UpdateBounds(float sizeX, float sizeZ);
  const CMatBoundingBox& GetBounds() const { return m_bounds; }
  CMatBoundingBox GetTrieBox() const { return m_bounds; }

  uint32_t m_id = 0;
  float m_angle = 0.0f;
  float m_scale[2] = {1.0f, 1.0f};
  float m_position[2] = {0.0f, 0.0f};
  float m_opacity = 1.0f;
  float m_lightCentre = 0.0f;
  float m_lightWidth = 0.0f;
  float m_heightRange[2] = {-1000000.0f, 1000000.0f};
  uint32_t m_sortKey = 0;

 protected:
  CMatBoundingBox m_bounds{CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)};
};

// A decal of the level's terrain section.
class CDecal : public CBaseDecal {
 public:
  // Reads the decal record; check the stream's failed mark afterwards.
  CDecal(const CDecalTemplate* decalTemplate, CBaseStreamIn& stream);

  const CDecalTemplate* GetTemplate() const { return m_template; }
  uint32_t GetLayerMask() const { return m_layerMask; }

 private:
  const CDecalTemplate* m_template;
  uint32_t m_layerMask = 0;
};

}  // namespace PatchGround
