#pragma once

#include <cstdint>

namespace Logic::KS {

// Side codes 0 to 5 are sides (0 the player's); 6 is no side, and in a filter
// any side.
inline constexpr int32_t kSidePlayer = 0;
inline constexpr int32_t kSideNeutral = 5;
inline constexpr int32_t kSideNone = 6;

inline constexpr int32_t kRelationFriendly = 0;
inline constexpr int32_t kRelationNeutral = 1;
inline constexpr int32_t kRelationHostile = 2;
// Only in a filter: any relation matches.
inline constexpr int32_t kRelationAny = 3;

struct CSideFilter {
  int32_t side = kSideNone;
  int32_t relation = kRelationAny;
};

// The fixed relation table; symmetric, and defined for any codes.
int32_t GetSideRelation(int32_t first, int32_t second);
bool SideFilterMatches(const CSideFilter& filter, int32_t side);
bool IsNeutralSide(int32_t side);

}  // namespace Logic::KS
