#pragma once

#include <cstdint>

#include "rules/campaign/file_object.h"
#include "rules/campaign/network.h"

namespace Logic::KS {

// What one campaign character has done, in 42 counters. Most counters mirror
// their additions into a platform statistic (see kPlatformStatistic).
class CWorldCharacterStatistics : public CFileObject {
 public:
  static constexpr int32_t kCounterCount = 42;
  // Mark of a counter that feeds no platform statistic.
  static constexpr int32_t kNotMirrored = 27;
  // Counters that the character's own rules count.
  static constexpr int32_t kDamageTaken = 15;
  static constexpr int32_t kBleedingHitsTaken = 16;
  static constexpr int32_t kWoundingDamageTaken = 17;
  static constexpr int32_t kDaysInService = 36;

  // The platform statistic of each counter (kNotMirrored: none).
  static const int32_t kPlatformStatistic[kCounterCount];

  // The interface may be null (tests, tools): counting then stays local.
  explicit CWorldCharacterStatistics(CNetwork* network);

  // counter += amount and the same amount to its platform statistic.
  // Counters outside 0..41 are ignored.
  void Add(int32_t counter, int32_t amount);
  // Sets the counter only; the platform statistic is not touched.
  void SetCounter(int32_t counter, int32_t value);
  // 0 for a counter outside 0..41.
  int32_t GetCounter(int32_t counter) const;

  CNetwork* GetNetwork() const { return m_network; }
  void SetNetwork(CNetwork* network) { m_network = network; }

 protected:
  // Version 1: a u32 count (at most 42) and that many i32 counters; counters
  // the record does not hold become 0.
  bool LoadBody(CBaseStreamIn& stream, uint16_t version) override;
  bool SaveBody(CBaseStreamOut& stream) override;

 private:
  CNetwork* m_network;
  int32_t m_counters[kCounterCount] = {};
};

}  // namespace Logic::KS
