/*
 * Tests two random generators and the replaceable source behind them. One generator must match the
 * standard Mersenne Twister draw for draw, and the other builds each value from four draws of the
 * shared source. That source supplies seeding, raw numbers and a clock value, and a test that
 * installs its own must put the default back. The remaining checks cover the bounds, where
 * rounding or an empty range could give a wrong value.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/base/random_source.h"

namespace random_test {

TEST(Random, matches_the_reference_mersenne_twister) {
  CBaseRandom random(5489);
  EXPECT_EQ(random.Next(), 3499211612u);
  EXPECT_EQ(random.Next(), 581869302u);

  // Across several regenerations and another seed.
  CBaseRandom ours(3735928559u);
  std::mt19937 reference(3735928559u);
  // The state holds 624 words, so 2000 draws regenerate it several times.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours.Next(), reference()) << i;
}

TEST(Random, seed_restarts_the_sequence) {
  CBaseRandom random(42);
  const uint32_t first = random.Next();
  random.Next();
  random.Seed(42);
  EXPECT_EQ(random.Next(), first);
}

TEST(Random, bounded_draws_stay_in_range) {
  CBaseRandom random(1);
  // A bound of zero has no valid result below it, so zero is the agreed answer.
  EXPECT_EQ(random.NextBelow(0), 0u);
  EXPECT_EQ(random.NextRange(5, 5), 5);
  bool sawLow = false;
  bool sawHigh = false;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(random.NextBelow(1), 0u);
    // The upper end is excluded: the range gives the six values from -3 to 2, and both ends must
    // turn up.
    const int32_t r = random.NextRange(-3, 3);
    EXPECT_GE(r, -3);
    EXPECT_LE(r, 2);
    sawLow |= r == -3;
    sawHigh |= r == 2;
    const float f = random.NextFloatRange(2.0f, 4.0f);
    EXPECT_GE(f, 2.0f);
    EXPECT_LT(f, 4.0f);
  }
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawHigh);
}

// A generator positioned just before an output of at least 0xFFFFFF80: such
// outputs round to 1.0 in single precision.
CBaseRandom BeforeLargeOutput() {
  CBaseRandom probe(5489);
  // Counts only the draws before the large one, so replaying that many leaves the large output as
  // the next. About one output in 2^25 qualifies, so the search may take millions of draws.
  uint64_t draws = 0;
  while (probe.Next() < 0xFFFFFF80u) ++draws;
  CBaseRandom positioned(5489);
  for (uint64_t i = 0; i < draws; ++i) positioned.Next();
  return positioned;
}

TEST(Random, largest_outputs_do_not_round_up_to_one) {
  const CBaseRandom start = BeforeLargeOutput();
  // Each check works on a fresh copy, because one draw would move the generator past the large
  // output.
  CBaseRandom a = start;
  EXPECT_LT(a.NextFloat(), 1.0f);
  CBaseRandom b = start;
  EXPECT_LT(b.NextFloatRange(0.0f, 1.0f), 1.0f);
  CBaseRandom c = start;
  // With the ends reversed, the excluded end is the lower one, so the result must stay above zero.
  EXPECT_GT(c.NextFloatRange(1.0f, 0.0f), 0.0f);
  CBaseRandom d = start;
  EXPECT_LT(d.NextBelow(10), 10u);
}

TEST(RandomSource, default_rand_matches_the_runtime_sequence) {
  BaseSrand(1);
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int32_t value : expected) EXPECT_EQ(BaseRand(), value);
  BaseSrand(1);
  EXPECT_EQ(BaseRand(), 41);
}

class CountingSource : public CBaseRandomSource {
 public:
  // The seed becomes the next number returned, which makes each later draw predictable.
  void Srand(uint32_t seed) override { m_next = static_cast<int32_t>(seed); }
  int32_t Rand() override { return m_next++; }
  uint32_t Clock() override { return 5489; }

 private:
  int32_t m_next = 0;
};

TEST(RandomSource, installed_source_feeds_both_generators) {
  CountingSource source;
  BaseSetRandomSource(&source);
  // Without a seed argument the generator takes the source's clock value, 5489, and so gives the
  // same first output as the test with that seed.
  CBaseRandom clockSeeded;
  EXPECT_EQ(clockSeeded.Next(), 3499211612u);

  CBaseSimpleRandom simple(254, 0xEA8965F5u);
  EXPECT_EQ(simple.GetValue(), 0xEA8965F5u);
  // Draws 254, 255, 256, 257 taken mod 255.
  EXPECT_EQ(simple.Next(), 0xFE000102u);
  // The source is a local object, so it must be uninstalled before it goes out of scope.
  BaseSetRandomSource(nullptr);
}

TEST(SimpleRandom, no_byte_is_ever_0xff) {
  CBaseSimpleRandom random(1, 0);
  for (int i = 0; i < 5000; ++i) {
    const uint32_t v = random.Next();
    // Each byte is a remainder modulo 255, so 0xFE is the largest possible.
    for (int shift = 0; shift < 32; shift += 8) ASSERT_NE((v >> shift) & 0xFFu, 0xFFu);
  }
}

TEST(SimpleRandom, same_seed_gives_same_sequence_and_floats_stay_in_range) {
  CBaseSimpleRandom first(7, 0);
  std::vector<uint32_t> values;
  for (int i = 0; i < 20; ++i) values.push_back(first.Next());
  // Constructing this reseeds the shared source, so the first sequence had to be collected
  // beforehand.
  CBaseSimpleRandom second(7, 0);
  for (uint32_t v : values) EXPECT_EQ(second.Next(), v);

  for (int i = 0; i < 1000; ++i) {
    const float s = second.NextSignedFloat();
    EXPECT_GE(s, -0.5f);
    EXPECT_LT(s, 0.5f);
    const float u = second.NextFloat();
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    const int32_t r = second.Range(-10, 10);
    EXPECT_GE(r, -10);
    EXPECT_LT(r, 10);
  }
}

}  // namespace random_test
