/*
 * Pins how the sides regard each other, first as a full table, then for the value that means no
 * side, then through the filters built on a side and a relation. The functions under test are
 * called with plain values and keep nothing between calls, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "rules/campaign/side_relations.h"

namespace {

using Logic::KS::CSideFilter;
using Logic::KS::GetSideRelation;
using Logic::KS::IsNeutralSide;
using Logic::KS::kRelationAny;
using Logic::KS::kRelationFriendly;
using Logic::KS::kRelationHostile;
using Logic::KS::kRelationNeutral;
using Logic::KS::kSideNone;
using Logic::KS::SideFilterMatches;

TEST(SideRelations, table_holds_for_every_pair_of_sides) {
  // Symmetric, with 0 for a side towards itself. Sides 0 and 1 differ only towards side 4, where
  // row 0 has 2 and row 1 has 1, so one cannot stand in for the other.
  constexpr int32_t kTable[6][6] = {
      {0, 0, 2, 2, 2, 1}, {0, 0, 2, 2, 1, 1}, {2, 2, 0, 1, 1, 1},
      {2, 2, 1, 0, 1, 1}, {2, 1, 1, 1, 0, 1}, {1, 1, 1, 1, 1, 0},
  };
  for (int32_t a = 0; a < 6; ++a) {
    for (int32_t b = 0; b < 6; ++b) EXPECT_EQ(GetSideRelation(a, b), kTable[a][b]) << a << "," << b;
  }
}

TEST(SideRelations, no_side_is_friendly_to_itself_neutral_to_4_and_5_hostile_to_the_rest) {
  EXPECT_EQ(GetSideRelation(kSideNone, kSideNone), kRelationFriendly);
  for (int32_t side : {4, 5}) {
    EXPECT_EQ(GetSideRelation(kSideNone, side), kRelationNeutral) << side;
    EXPECT_EQ(GetSideRelation(side, kSideNone), kRelationNeutral) << side;
  }
  for (int32_t side : {0, 1, 2, 3}) {
    EXPECT_EQ(GetSideRelation(kSideNone, side), kRelationHostile) << side;
    EXPECT_EQ(GetSideRelation(side, kSideNone), kRelationHostile) << side;
  }
}

TEST(SideRelations, filters_match_by_relation_or_match_everything) {
  const CSideFilter enemiesOfPlayer{0, kRelationHostile};
  // Runs one past the table's last side, because 6 has to count as hostile to side 0 as well.
  for (int32_t side = 0; side <= 6; ++side) {
    const bool hostile = side == 2 || side == 3 || side == 4 || side == 6;
    EXPECT_EQ(SideFilterMatches(enemiesOfPlayer, side), hostile) << side;
    // In a filter kSideNone is a wildcard: it matches sides 0 to 3 here although the relation
    // asked for is friendly and kSideNone itself is hostile to them.
    EXPECT_TRUE(SideFilterMatches(CSideFilter{kSideNone, kRelationFriendly}, side)) << side;
    EXPECT_TRUE(SideFilterMatches(CSideFilter{2, kRelationAny}, side)) << side;
  }
  EXPECT_TRUE(IsNeutralSide(5));
  EXPECT_FALSE(IsNeutralSide(6));
  EXPECT_FALSE(IsNeutralSide(0));
}

}  // namespace
