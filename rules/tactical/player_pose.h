#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

// Where a character stands and looks, in which stance; the planning side
// moves a copy of it to preview where orders leave the character.
class CPlayerPose {
 public:
  CPlayerPose() = default;
  CPlayerPose(int32_t characterId, const CMatVector3& position, int32_t stance)
      : m_characterId(characterId), m_position(position), m_stance(stance) {}

  int32_t GetCharacterId() const { return m_characterId; }
  const CMatVector3& GetPosition() const { return m_position; }
  int32_t GetStance() const { return m_stance; }
  void SetStance(int32_t stance) { m_stance = stance; }
  // Heading in radians, atan2 of the horizontal look direction (z, x).
  float GetHeading() const { return m_heading; }
  // The body points follow the stance; a stance change marks them stale.
  bool HasBodyPoints() const { return m_bodyPointsValid; }
  void InvalidateBodyPoints() { m_bodyPointsValid = false; }

  void SetPosition(const CMatVector3& position);
  void LookAt(const CMatVector3& point);

 private:
  int32_t m_characterId = -1;
  CMatVector3 m_position;
  int32_t m_stance = 3;
  float m_heading = 0.0f;
  bool m_bodyPointsValid = true;
};

}  // namespace Logic::KS
