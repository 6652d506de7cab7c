#include "engine/terrain/dynamic_decal.h"

#include "engine/terrain/material_library.h"

namespace PatchGround {

CDynamicDecal::CDynamicDecal(const CMaterial* decalTemplate, uint32_t handle, bool creationFlag)
    : m_flags(creationFlag ? 7 : 3), m_template(decalTemplate) {
  m_id = handle;
  RefreshBounds();
}

void CDynamicDecal::SetPosition(float x, float z) {
  m_position[0] = x;
  m_position[1] = z;
  Touch();
}

void CDynamicDecal::SetAngle(float radians) {
  m_angle = radians;
  Touch();
}

void CDynamicDecal::SetScale(float x, float z) {
  m_scale[0] = x;
  m_scale[1] = z;
  Touch();
}

void CDynamicDecal::SetOpacity(float opacity) {
  m_opacity = opacity;
  Touch();
}

void CDynamicDecal::SetHeightRange(float low, float high) {
  m_heightRange[0] = low;
  m_heightRange[1] = high;
  Touch();
}

void CDynamicDecal::SetSortKey(uint32_t key) {
  m_sortKey = key;
  Touch();
}

void CDynamicDecal::SetOrder(uint32_t order) {
  m_order = order;
  Touch();
}

void CDynamicDecal::SetLightCentre(float value) {
  m_lightCentre = value;
  Touch();
}

void CDynamicDecal::SetLightWidth(float value) {
  m_lightWidth = value;
  Touch();
}

void CDynamicDecal::RefreshBounds() {
  if ((m_flags & kBoundsStale) == 0) return;
  UpdateBounds(m_template->sizeX, m_template->sizeZ);
  m_flags = static_cast<uint8_t>(m_flags & ~kBoundsStale);
}

}  // namespace PatchGround
