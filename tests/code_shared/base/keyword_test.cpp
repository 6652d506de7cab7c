/*
 * Tests a word lookup in a table that ends with an entry of value -1, which is also the answer for
 * a missing word. The search ignores case and takes the first match, so "Box" with 9 is hidden by
 * "box" with 2.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_shared/base/keyword.h"

namespace keyword_test {

const CBaseKeyword kPhysicsWords[] = {
    {"material", 0}, {"wheel", 1}, {"box", 2}, {"sphere", 3}, {"capsule", 4}, {"Box", 9}, {"end", -1},
};

TEST(Keyword, lookup_ignores_case_and_earlier_entries_win) {
  EXPECT_EQ(LookupKeyword("MATERIAL", kPhysicsWords), 0);
  EXPECT_EQ(LookupKeyword("Capsule", kPhysicsWords), 4);
  EXPECT_EQ(LookupKeyword("box", kPhysicsWords), 2);
  EXPECT_EQ(LookupKeyword("BOX", kPhysicsWords), 2);
}

TEST(Keyword, missing_words_the_end_entry_and_prefixes_give_minus_one) {
  EXPECT_EQ(LookupKeyword("end", kPhysicsWords), -1);
  EXPECT_EQ(LookupKeyword("", kPhysicsWords), -1);
  EXPECT_EQ(LookupKeyword("wheels", kPhysicsWords), -1);
  EXPECT_EQ(LookupKeyword("whee", kPhysicsWords), -1);
  // All five characters count, so the embedded zero does not cut the word down to "box".
  EXPECT_EQ(LookupKeyword(std::string("box\0x", 5), kPhysicsWords), -1);
}

TEST(Keyword, four_letter_codes_are_found) {
  const CBaseKeyword table[] = {{"Noise", ('n' << 24) | ('o' << 16) | ('i' << 8) | 's'}, {"end", -1}};
  EXPECT_EQ(LookupKeyword("noise", table), 1852795251);
}

}  // namespace keyword_test
