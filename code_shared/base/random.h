#pragma once

#include <cstdint>

// MT19937, the generator of the campaign and tactical rules: a campaign is
// reproducible from its seed. Not locked; one owner thread.
class CBaseRandom {
 public:
  static constexpr int32_t kStateSize = 624;

  explicit CBaseRandom(uint32_t seed);
  // Seeded from the processor-time count of the random source.
  CBaseRandom();

  // Restarts the sequence.
  void Seed(uint32_t seed);
  // The same state: both draw the same sequence from here on.
  bool operator==(const CBaseRandom&) const = default;
  uint32_t Next();

  // [0, n): the high 32 bits of n × Next. 0 for n = 0.
  uint32_t NextBelow(uint32_t n);
  // lo + the high 32 bits of (hi - lo, as unsigned) × Next: [lo, hi) when lo < hi.
  int32_t NextRange(int32_t lo, int32_t hi);
  // Next × 2^-32 as a float in [0, 1); never 1.0.
  float NextFloat();
  // lo + Next × 2^-32 × (hi - lo); never hi itself when lo != hi.
  float NextFloatRange(float lo, float hi);

 private:
  void Regenerate();

  uint32_t m_state[kStateSize];
  int32_t m_index = kStateSize;
};

// A small generator over the runtime's rand (through the random source), for
// display noise and portraits. Objects share the one per-thread runtime
// state; constructing one reseeds it.
class CBaseSimpleRandom {
 public:
  // Stores both values and seeds the runtime generator with `seed`; `value`
  // is kept for the owner and not used here.
  CBaseSimpleRandom(int32_t seed, uint32_t value);

  // Four draws, each mod 255, one per byte from the top: no byte is ever 0xFF.
  uint32_t Next();
  // a + the high 32 bits of the signed product of Next (unsigned) and (b - a).
  int32_t Range(int32_t a, int32_t b);
  // Next as signed × 2^-32: [-0.5, 0.5).
  float NextSignedFloat();
  // Next as unsigned × 2^-32: [0, 1).
  float NextFloat();

  int32_t GetSeed() const { return m_seed; }
  uint32_t GetValue() const { return m_value; }

 private:
  int32_t m_seed;
  uint32_t m_value;
};
