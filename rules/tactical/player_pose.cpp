#include "rules/tactical/player_pose.h"

#include <cmath>

namespace Logic::KS {

void CPlayerPose::SetPosition(const CMatVector3& position) {
  m_position = position;
  m_bodyPointsValid = false;
}

void CPlayerPose::LookAt(const CMatVector3& point) {
  const float dx = point.x - m_position.x;
  const float dz = point.z - m_position.z;
  // Looking at the own position keeps the heading.
  if (dx != 0.0f || dz != 0.0f) m_heading = std::atan2(dz, dx);
  m_bodyPointsValid = false;
}

}  // namespace Logic::KS
