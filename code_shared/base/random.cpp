/*
 * Draws pseudo-random numbers from two generators. CBaseRandom carries its own state: Seed fills
 * it, Next hands out one word at a time and calls Regenerate once they are used up, and the range
 * and float calls take one Next each. CBaseSimpleRandom draws through BaseRand instead, so its
 * sequence also depends on other users of that source.
 */
#include "code_shared/base/random.h"

#include <cmath>

#include "code_shared/base/random_source.h"

CBaseRandom::CBaseRandom(uint32_t seed) { Seed(seed); }

CBaseRandom::CBaseRandom() { Seed(BaseClock()); }

void CBaseRandom::Seed(uint32_t seed) {
  m_state[0] = seed;
  for (int32_t i = 1; i < kStateSize; ++i) {
    m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
  }
  // Marks every word as used, so the first Next regenerates before it reads.
  m_index = kStateSize;
}

void CBaseRandom::Regenerate() {
  constexpr int32_t kShift = 397;
  constexpr uint32_t kMatrix = 0x9908B0DFu;
  auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & 0x80000000u) | (lower & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  };
  // Split at the wrap-around points so the loops need no modulo.
  int32_t i = 0;
  for (; i < kStateSize - kShift; ++i) m_state[i] = twist(m_state[i], m_state[i + 1], m_state[i + kShift]);
  // From i = 227 on, the far word lies past the end and wraps to index 0, which this pass has
  // already renewed; the sequence depends on that order.
  for (; i < kStateSize - 1; ++i) m_state[i] = twist(m_state[i], m_state[i + 1], m_state[i + kShift - kStateSize]);
  m_state[kStateSize - 1] = twist(m_state[kStateSize - 1], m_state[0], m_state[kShift - 1]);
  m_index = 0;
}

uint32_t CBaseRandom::Next() {
  if (m_index >= kStateSize) Regenerate();
  uint32_t y = m_state[m_index++];
  // The scrambling works on a copy: the stored word must stay unchanged because Regenerate builds
  // on it.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint32_t CBaseRandom::NextBelow(uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(n) * Next()) >> 32); }

int32_t CBaseRandom::NextRange(int32_t lo, int32_t hi) {
  // Unsigned subtraction cannot overflow, even across the full int32_t range. For lo = -5 and hi =
  // 5 the span is 10, and a Next of 0x80000000 gives step 5, hence 0.
  const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(span) * Next()) >> 32);
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + step);
}

float CBaseRandom::NextFloat() {
  // The largest outputs round up to 1.0 in single precision; an index taken
  // as floor(f × n) would then reach n. They become the float just below 1.
  const float f = static_cast<float>(Next() * 0x1p-32);
  return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

float CBaseRandom::NextFloatRange(float lo, float hi) {
  const float f = static_cast<float>(lo + Next() * 0x1p-32 * (static_cast<double>(hi) - lo));
  // Rounding to single precision can land on hi. Stepping towards lo rather than down also works
  // when hi is the smaller bound.
  return (f == hi && lo != hi) ? std::nextafter(hi, lo) : f;
}

CBaseSimpleRandom::CBaseSimpleRandom(int32_t seed, uint32_t value) : m_seed(seed), m_value(value) {
  BaseSrand(static_cast<uint32_t>(seed));
}

uint32_t CBaseSimpleRandom::Next() {
  uint32_t bits = 0;
  for (int i = 0; i < 3; ++i) bits = (bits | static_cast<uint32_t>(BaseRand() % 255)) << 8;
  return bits | static_cast<uint32_t>(BaseRand() % 255);
}

int32_t CBaseSimpleRandom::Range(int32_t a, int32_t b) {
  const int64_t span = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
  // The product is signed and its shift rounds down: with a = 0 and b = -10, a Next of 1 already
  // gives -1.
  const int64_t product = static_cast<int64_t>(Next()) * span;
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(product >> 32));
}

float CBaseSimpleRandom::NextSignedFloat() { return static_cast<float>(static_cast<int32_t>(Next()) * 0x1p-32); }

float CBaseSimpleRandom::NextFloat() { return static_cast<float>(Next() * 0x1p-32); }
