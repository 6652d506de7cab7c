/*
 * Keeps 42 tallies for one campaign character and passes additions on to platform statistics. Add
 * changes a counter and forwards the same amount through the network interface where the table
 * names a statistic. SetCounter and LoadBody change the counters alone, so restoring a record
 * sends nothing to the platform.
 */
#include "rules/campaign/character_statistics.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"

namespace Logic::KS {

// Indexed by counter: counter 4 feeds statistic 3, counter 10 feeds none. Statistic 0 is a real
// target (counter 11), so zero cannot serve as the mark for none.
const int32_t CWorldCharacterStatistics::kPlatformStatistic[kCounterCount] = {
    1,  2,  4,  5,  3,  6,  27, 9,  27, 27,  //  0- 9
    27, 0,  27, 27, 27, 27, 27, 27, 27, 27,  // 10-19
    27, 27, 14, 27, 27, 16, 12, 27, 11, 27,  // 20-29
    25, 27, 22, 27, 23, 27, 27, 7,  8,  13,  // 30-39
    15, 10,                                  // 40-41
};

CWorldCharacterStatistics::CWorldCharacterStatistics(CNetwork* network)
    : CFileObject(FileTag::kWorldCharacterStatistics, FileVersion::kWorldCharacterStatistics), m_network(network) {}

void CWorldCharacterStatistics::Add(int32_t counter, int32_t amount) {
  if (counter < 0 || counter >= kCounterCount) return;
  // Wrapping rather than overflowing: a counter is a tally, not a rule input.
  m_counters[counter] =
      static_cast<int32_t>(static_cast<uint32_t>(m_counters[counter]) + static_cast<uint32_t>(amount));
  const int32_t statistic = kPlatformStatistic[counter];
  if (statistic != kNotMirrored && m_network != nullptr) m_network->AddStatInt(statistic, amount);
}

void CWorldCharacterStatistics::SetCounter(int32_t counter, int32_t value) {
  if (counter < 0 || counter >= kCounterCount) return;
  m_counters[counter] = value;
}

int32_t CWorldCharacterStatistics::GetCounter(int32_t counter) const {
  if (counter < 0 || counter >= kCounterCount) return 0;
  return m_counters[counter];
}

bool CWorldCharacterStatistics::LoadBody(CBaseStreamIn& stream, uint16_t version) {
  if (version != 1) return false;
  uint32_t count = 0;
  StreamReadU32(stream, count);
  // A record never holds more counters than there are; a larger count can
  // only be a damaged stream, and its excess values could not be placed.
  if (stream.HasFailed() || count > static_cast<uint32_t>(kCounterCount)) return false;
  // Values are read into a zeroed local array, so a stream that fails halfway leaves the present
  // counters untouched, and a record of 40 values sets counters 40 and 41 to 0.
  int32_t counters[kCounterCount] = {};
  for (uint32_t i = 0; i < count; ++i) StreamReadI32(stream, counters[i]);
  if (stream.HasFailed()) return false;
  for (int32_t i = 0; i < kCounterCount; ++i) m_counters[i] = counters[i];
  return true;
}

bool CWorldCharacterStatistics::SaveBody(CBaseStreamOut& stream) {
  // The count goes first, as LoadBody expects it; once a write fails, ok keeps the later ones from
  // running.
  bool ok = stream.WriteValue(&kCounterCount, 4);
  for (int32_t value : m_counters) ok = ok && stream.WriteValue(&value, 4);
  return ok;
}

}  // namespace Logic::KS
