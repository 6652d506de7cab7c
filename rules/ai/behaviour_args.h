#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

// The argument blocks the brain kinds hand to behaviour functions.

struct StrollArgs {
  float Radius;
  float DuckChance;
  float WaitMin;
  float WaitMax;
};

struct LookAtNoiseArgs {
  // 0 the most recently seen known character, 1 the best-scored one, 2 the
  // given direction.
  int32_t Source;
  CMatVector3 Direction;
  float NonHostileChance;
  float WaitMax;
  uint8_t LookAround;
};

struct InvestigateArgs {
  float LatestChance;
  float Reach;
  float WaitMax;
};

struct KeepDistanceArgs {
  float Unused;
  float NearDistance;
  float FarDistance;
};

struct TakeCoverArgs {
  float Radius;
  int32_t Weighting;
  uint8_t FireBonus;
  uint8_t AllowProne;
};

struct CoverSpotArgs {
  CMatVector3 Center;
  CMatVector3 Facing;  // unit, or zero
  float Radius;
  uint8_t FireBonus;
  uint8_t AllowProne;
};

// How FindReachablePointNear looks for a point: mode 0 a point walkable in
// a straight line, 1 a point the move entity can reach, others none.
struct ReachSearch {
  ReachSearch() = default;
  ReachSearch(int32_t mode, float radius, uint32_t tries) : Mode(mode), Radius(radius), Tries(tries) {}
  int32_t Mode = 0;
  float Radius = 0.0f;
  uint32_t Tries = 0;
};

struct TacticalMoveArgs {
  CMatVector3 Target;
  float StopDistance;
  ReachSearch Search;
  int32_t MoveMode;  // 3: walk without looking for cover
};

struct AttackPositionArgs {
  CMatVector3 Center;
  float Radius;
};

struct StanceListArgs {
  std::vector<int32_t> Stances;
  float Wait;
};

struct RangeArgs {
  float Range;
};

}  // namespace Logic::KS
