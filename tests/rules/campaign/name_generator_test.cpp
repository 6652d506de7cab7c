/*
 * Pins down how character names are put together: which pools are drawn from, in what order and
 * with what bounds. A scripted generator answers the draws and notes the bounds, so a test can
 * select exact entries and see how many draws were made. The last test uses the campaign's own
 * generator to show that equal seeds give equal names.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/random.h"
#include "rules/campaign/name_generator.h"

namespace name_generator_test {

using namespace Logic::KS;

// Answers the scripted draws in order and records the bounds asked for.
struct CScriptedRandom {
  explicit CScriptedRandom(std::vector<uint32_t> scripted = {}) : draws(std::move(scripted)) {}
  std::vector<uint32_t> draws;
  std::vector<uint32_t> bounds;
  size_t next = 0;
  uint32_t NextBelow(uint32_t n) {
    bounds.push_back(n);
    // Returns the scripted value without reducing it below n, which lets a test answer out of
    // range. Once the script is used up, the answer is 0.
    return next < draws.size() ? draws[next++] : 0;
  }
};

TEST(NameGenerator, a_zero_generator_gives_the_first_names_of_the_pools) {
  // The expected bounds also give the number of draws: {35, 50} means a first name and then a
  // surname, {50} a surname alone.
  const struct {
    int32_t gender;
    const char* name;
    std::vector<uint32_t> bounds;
  } cases[] = {
      {0, "Jose Garcia", {35, 50}},
      {1, "Maria Garcia", {35, 50}},
      {2, "Garcia", {50}},  // no first name and no leading space
      {-1, "Garcia", {50}},
  };
  for (const auto& c : cases) {
    CScriptedRandom zero;
    EXPECT_EQ(GenerateCharacterName(zero, c.gender), c.name) << "gender " << c.gender;
    EXPECT_EQ(zero.bounds, c.bounds) << "gender " << c.gender;
  }
}

TEST(NameGenerator, the_first_draw_picks_the_first_name_and_the_second_the_surname) {
  // The last entries of both pools, 34 of 35 and 49 of 50.
  CScriptedRandom male({34, 49});
  EXPECT_EQ(GenerateCharacterName(male, 0), "Pablo Ortega");
  CScriptedRandom female({6, 31});
  EXPECT_EQ(GenerateCharacterName(female, 1), "Angel Santiago");
  CScriptedRandom variants({20});  // without a first name the one draw is the surname
  EXPECT_EQ(GenerateCharacterName(variants, 2), "Torrez");
  // A generator that answers out of range cannot read past a pool.
  CScriptedRandom faulty({35, 50});
  EXPECT_EQ(GenerateCharacterName(faulty, 0), "Jose Garcia");
}

TEST(NameGenerator, pools_hold_their_exact_spellings) {
  std::set<std::string> surnames;
  // The set drops duplicates, so its size equals the pool's count just when no surname repeats.
  for (uint32_t i = 0; i < kSurnameCount; ++i) surnames.insert(GetSurname(i));
  EXPECT_EQ(surnames.size(), kSurnameCount);  // no repeats
  for (const char* variant : {"Vargaz", "Rodriquez", "Reyez", "Rioz", "Moralez", "Florez", "Gonzales", "Gonzalez"}) {
    EXPECT_EQ(surnames.count(variant), 1u) << variant;
  }
  EXPECT_STREQ(GetSurname(10), "Gonzales");
  EXPECT_STREQ(GetSurname(22), "Gonzalez");
  EXPECT_STREQ(GetMaleFirstName(33), "Santiago");
  EXPECT_STREQ(GetFemaleFirstName(34), "Emilia");
  EXPECT_STREQ(GetFemaleFirstName(10), "Adrianna");
}

TEST(NameGenerator, the_campaign_generator_gives_a_reproducible_name) {
  CBaseRandom first(3735928559u);
  CBaseRandom second(3735928559u);
  const std::string name = GenerateCharacterName(first, 0);
  EXPECT_EQ(GenerateCharacterName(second, 0), name);
  EXPECT_NE(name.find(' '), std::string::npos);
}

}  // namespace name_generator_test
