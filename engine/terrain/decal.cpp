#include "engine/terrain/decal.h"

#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/math/transform.h"

namespace PatchGround {

CDecalTemplate::CDecalTemplate(uint16_t id_, CBaseStreamIn& stream) : id(id_) {
  uint8_t kindByte = 0;
  StreamReadU8(stream, kindByte);
  kind = kindByte;
  StreamReadU32(stream, texturePairKey);
  StreamReadF32(stream, sizeX);
  StreamReadF32(stream, sizeZ);
  for (float& v : uvRect) StreamReadF32(stream, v);
  StreamReadU8(stream, normalFlag);
}

void CBaseDecal::UpdateBounds(float sizeX, float sizeZ) {
  const float hx = sizeX * 0.5f * m_scale[0];
  const float hz = sizeZ * 0.5f * m_scale[1];
  const CMatBoundingBox local(CMatVector3(-hx, m_heightRange[0], -hz), CMatVector3(hx, m_heightRange[1], hz));
  const float c = std::cos(m_angle);
  const float s = std::sin(m_angle);
  const CMatTransform turn(CMatVector3(c, 0.0f, -s), CMatVector3(0.0f, 1.0f, 0.0f), CMatVector3(s, 0.0f, c),
                           CMatVector3(m_position[0], 0.0f, m_position[1]));
  m_bounds = local.Transformed(turn);
}

CDecal::CDecal(const CDecalTemplate* decalTemplate, CBaseStreamIn& stream) : m_template(decalTemplate) {
  StreamReadU32(stream, m_layerMask);
  StreamReadU32(stream, m_id);
  StreamReadF32(stream, m_angle);
  StreamReadF32(stream, m_scale[0]);
  StreamReadF32(stream, m_scale[1]);
  StreamReadF32(stream, m_position[0]);
  StreamReadF32(stream, m_position[1]);
  StreamReadF32(stream, m_opacity);
  StreamReadF32(stream, m_heightRange[0]);
  StreamReadF32(stream, m_heightRange[1]);
  StreamReadF32(stream, m_lightCentre);
  StreamReadF32(stream, m_lightWidth);
  StreamReadU32(stream, m_sortKey);
  UpdateBounds(m_template->sizeX, m_template->sizeZ);
}

}  // namespace PatchGround
