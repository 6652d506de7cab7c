/*
 * Decides by a fixed chain of tests how two side codes stand to each other, and matches a side
 * against a filter through that answer.
 */
#include "rules/campaign/side_relations.h"

namespace Logic::KS {

// The order of these tests also fixes the answers for codes outside 0 to 5.
int32_t GetSideRelation(int32_t a, int32_t b) {
  if (a == b) return kRelationFriendly;
  if ((a == 0 && b == 1) || (a == 1 && b == 0)) return kRelationFriendly;
  if (a == 5 || b == 5) return kRelationNeutral;
  // Side 4 is hostile to 0 alone; the reversed pair falls through to the last line, also hostile.
  if (a == 4) return b == 0 ? kRelationHostile : kRelationNeutral;
  if (a != 0 && b == 4) return kRelationNeutral;
  if ((a == 2 && b == 3) || (a == 3 && b == 2)) return kRelationNeutral;
  return kRelationHostile;
}

bool SideFilterMatches(const CSideFilter& filter, int32_t side) {
  if (filter.relation == kRelationAny || filter.side == kSideNone) return true;
  return GetSideRelation(filter.side, side) == filter.relation;
}

bool IsNeutralSide(int32_t side) { return side == kSideNeutral; }

}  // namespace Logic::KS
