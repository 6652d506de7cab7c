#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

// The closest hit of a physics ray.
struct CCombatRayHit {
  CMatVector3 point;
  CMatVector3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;
  int32_t surface = 0;     // the struck material's value
  int16_t group = 0;       // collision group of the struck shape
  uint32_t ownerWord = 0;  // owner id in the low 24 bits, hit zone in the high 8
  bool hit = false;
};

// The ray casts the tactical rules ask of the level's collision world: the
// closest hit among shapes whose collision group bit (1 << group) is in the
// mask. Whoever runs the level hands the level instance an implementation;
// the tests and the headless fight use ray worlds of their own.
class CCombatRays {
 public:
  virtual ~CCombatRays() = default;
  // The direction is a unit vector; false on a miss (hit.hit is then false).
  virtual bool Raycast(CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction, uint32_t groupMask,
                       float length, bool staticOnly) = 0;
};

}  // namespace Logic::KS
