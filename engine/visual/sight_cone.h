#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/base/referenceable.h"
#include "code_shared/math/vector3.h"

namespace Visual {

// What a character sees from where: filled by the game layer and copied into
// each cone and fan.
struct CSightDescription {
  static constexpr uint32_t kSurfaceOffsetCount = 11;

  CMatVector3 origin;
  CMatVector3 forward;  // unit
  CMatVector3 up;       // unit, orthogonal to forward
  float halfAngle = 0.0f;
  float range = 0.0f;
  // 0 casts no rays: every ray ends at full range.
  uint32_t rayGroupMask = 0;
  uint32_t filterMask = 0;
  uint32_t filterValue = 0;
  // Scales the part of each cone direction along up (below 1 flattens).
  float verticalFactor = 1.0f;
  // A hit ends this far off the surface along its normal, by the hit
  // shape's collision group (0 to 10; other groups use no offset).
  std::array<float, kSurfaceOffsetCount> surfaceOffsets{};

  // The end of one ray along a unit direction. Casts go through the physics
  // system's shared reader lock, so any thread may call this.
  CMatVector3 CastRay(const CMatVector3& direction) const;
};

// The translucent cone of what a character sees: rings of rays around the
// forward direction, closed by an apex skirt and a cap. The rim stops at
// whatever the rays hit. Built and written on one thread.
class CSightCone : public CBaseReferenceable {
 public:
  // Below 4 segments or 1 ring the minimum is used.
  CSightCone(const CSightDescription& description, uint8_t segments, uint8_t rings);

  uint32_t GetVertexCount() const;
  uint32_t GetIndexCount() const;
  // Casts the rays on first use. The buffers hold GetVertexCount vertices
  // and GetIndexCount indices. False, with nothing written, when the vertex
  // count does not fit 16-bit indices.
  bool WriteGeometry(CMatVector3* vertices, uint16_t* indices);
  // Inside when within range and within the half angle plus `margin`
  // (radians) of forward once the vertical factor is undone.
  bool Contains(const CMatVector3& point, float margin) const;

  uint8_t GetSegments() const { return m_segments; }
  uint8_t GetRings() const { return m_rings; }
  const std::vector<CMatVector3>& GetRayEnds() const { return m_ends; }

 private:
  void BuildRays();

  CSightDescription m_description;
  uint8_t m_segments;
  uint8_t m_rings;
  float m_inverseVerticalFactor;
  std::vector<CMatVector3> m_ends;
};

// A flat fan of rays across the forward direction, previewing a sight line.
class CSightFan {
 public:
  // Below 2 points the minimum is used.
  CSightFan(const CSightDescription& description, uint8_t points);

  uint32_t GetVertexCount() const { return m_points + 1u; }
  uint32_t GetIndexCount() const { return 3u * m_points - 3u; }
  void WriteGeometry(CMatVector3* vertices, uint16_t* indices);

  uint8_t GetPoints() const { return m_points; }

 private:
  void BuildRays();

  CSightDescription m_description;
  uint8_t m_points;
  std::vector<CMatVector3> m_ends;
};

}  // namespace Visual
