#pragma once

#include <cstdint>

// The one place where randomness taken from the C runtime comes from: its
// `srand`/`rand` generator and the processor-time count that seeds generators
// by default. The default source reproduces the runtime the program was made
// for (the linear congruential generator with multiplier 214013, increment
// 2531011 and a 15-bit result from bits 16 to 30 of the state, one state per
// thread, starting as if seeded with 1), independent of the host's libc.
// Tests and headless runs install their own source to fix the sequence.
class CBaseRandomSource {
 public:
  virtual ~CBaseRandomSource() = default;

  virtual void Srand(uint32_t seed) = 0;
  // 0 to 32767.
  virtual int32_t Rand() = 0;
  // The processor-time count.
  virtual uint32_t Clock() = 0;
};

// Installs `source` for all threads (null restores the default). The caller
// keeps it alive while installed. Not meant to change while other threads draw.
void BaseSetRandomSource(CBaseRandomSource* source);
// The source installed now; null while the default serves.
CBaseRandomSource* BaseInstalledRandomSource();

// Through the installed source.
void BaseSrand(uint32_t seed);
int32_t BaseRand();
uint32_t BaseClock();
