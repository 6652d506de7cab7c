/*
 * Sends seeding, draws and clock reads to the installed source, or to the built-in one while none
 * is installed. The choice is made afresh at each call through Current, so a newly installed
 * source serves from the next call on.
 */
#include "code_shared/base/random_source.h"

#include <atomic>
#include <ctime>

namespace random_source_cpp {

class CDefaultSource final : public CBaseRandomSource {
 public:
  void Srand(uint32_t seed) override { s_state = seed; }
  int32_t Rand() override {
    // Relies on unsigned wrap-around. From state 1 the first step gives 2745024, and the result is
    // 41.
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int32_t>((s_state >> 16) & 0x7FFFu);
  }
  uint32_t Clock() override { return static_cast<uint32_t>(std::clock()); }

 private:
  static thread_local uint32_t s_state;
};

thread_local uint32_t CDefaultSource::s_state = 1;

CDefaultSource g_default;
std::atomic<CBaseRandomSource*> g_installed{nullptr};

CBaseRandomSource& Current() {
  // Pairs with the release store, so a thread that sees the pointer also sees the source fully
  // built.
  CBaseRandomSource* source = g_installed.load(std::memory_order_acquire);
  return source != nullptr ? *source : g_default;
}

}  // namespace random_source_cpp

void BaseSetRandomSource(CBaseRandomSource* source) {
  random_source_cpp::g_installed.store(source, std::memory_order_release);
}

CBaseRandomSource* BaseInstalledRandomSource() {
  return random_source_cpp::g_installed.load(std::memory_order_acquire);
}

void BaseSrand(uint32_t seed) { random_source_cpp::Current().Srand(seed); }
int32_t BaseRand() { return random_source_cpp::Current().Rand(); }
uint32_t BaseClock() { return random_source_cpp::Current().Clock(); }
