#pragma once

// How well the walls around a grid point shield a character there from a
// threat: the formula the AI's cover search and the grid-point poses share.
#include <span>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

// An angular range {from, to} in radians within -pi to pi; from above to
// wraps through +-pi.
struct CCoverSector {
  float from = 0.0f;
  float to = 0.0f;
  bool operator==(const CCoverSector&) const = default;
};

// Angular distance from the direction of `point` seen from `position` to
// the nearer edge of the first sector facing it; 0 when none faces it (or
// the point is the position).
float CoverAngularMargin(std::span<const CCoverSector> sectors, const CMatVector3& position, const CMatVector3& point);
// 0 to 1: with m the margin and d the distance, sin(m) x d (d itself from a
// margin of 45 degrees on) over 500, at most 1; 0 when no sector faces the
// threat.
float CoverProtection(std::span<const CCoverSector> sectors, const CMatVector3& position, const CMatVector3& threat);

}  // namespace Logic::KS
