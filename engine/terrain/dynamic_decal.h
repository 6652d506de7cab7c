#pragma once

#include <cstdint>

#include "engine/terrain/decal.h"

namespace PatchGround {

struct CMaterial;

// A decal the game lays while it runs. Every change marks it moved, so that
// the next terrain update bakes the ground under it again.
class CDynamicDecal : public CBaseDecal {
 public:
  static constexpr uint8_t kBoundsStale = 1;
  static constexpr uint8_t kMoved = 2;
  static constexpr uint8_t kCreation = 4;

  // The template must exist: its size gives the bounds.
  CDynamicDecal(const CMaterial* decalTemplate, uint32_t handle, bool creationFlag);

  void SetPosition(float x, float z);
  void SetAngle(float radians);
  void SetScale(float x, float z);
  void SetOpacity(float opacity);
  void SetHeightRange(float low, float high);
  void SetSortKey(uint32_t key);
  void SetOrder(uint32_t order);
  void SetLightCentre(float value);
  void SetLightWidth(float value);

  void RefreshBounds();
  void ClearMoved() { m_flags = static_cast<uint8_t>(m_flags & ~kMoved); }

  uint8_t GetFlags() const { return m_flags; }
  bool IsMoved() const { return (m_flags & kMoved) != 0; }
  uint32_t GetOrder() const { return m_order; }
  const CMaterial* GetTemplate() const { return m_template; }

 private:
  void Touch() { m_flags = static_cast<uint8_t>(m_flags | kBoundsStale | kMoved); }

  uint8_t m_flags;
  const CMaterial* m_template;
  uint32_t m_order = 0;
};

}  // namespace PatchGround
