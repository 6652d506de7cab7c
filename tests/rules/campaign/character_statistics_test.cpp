/*
 * Exercises a block of campaign counters from three sides: the values held in memory, the amounts
 * passed on to a platform network, and the binary record written by Save and read by Load. A
 * recording network collects the forwarded calls, so each expectation compares a whole call list
 * with a table. The record tests take the bytes of a real Save, alter single positions and feed
 * them back, which ties them to the record's layout. Those tests pass a null network, so counters
 * can be set, saved and loaded without a platform.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/character_statistics.h"
#include "tests/rules/campaign/world_character_fixture.h"

namespace character_statistics_test {

using Logic::KS::CWorldCharacterStatistics;
using world_character_fixture::BytesOf;
using world_character_fixture::CRecordingNetwork;

TEST(CharacterStatistics, AddingMirrorsEveryCounterIntoItsPlatformStatisticOnly) {
  // The platform statistic of counters 0-41 in order; 27: not mirrored.
  const int32_t statisticOf[] = {
      1,  2,  4,  5,  3,  6,  27, 9,  27, 27,  //  0- 9
      27, 0,  27, 27, 27, 27, 27, 27, 27, 27,  // 10-19
      27, 27, 14, 27, 27, 16, 12, 27, 11, 27,  // 20-29
      25, 27, 22, 27, 23, 27, 27, 7,  8,  13,  // 30-39
      15, 10,                                  // 40-41
  };
  static_assert(std::size(statisticOf) == CWorldCharacterStatistics::kCounterCount);
  for (int32_t counter = 0; counter < CWorldCharacterStatistics::kCounterCount; ++counter) {
    // A fresh pair for each counter keeps the recorded calls and the other 41 values free of
    // earlier rounds.
    CRecordingNetwork network;
    CWorldCharacterStatistics statistics(&network);
    // The amount differs per counter and is never 0, so a wrong index shows. Counter 2 adds 5
    // twice: it must read 10, and the network must hold {4, 5} two times, not one call with the
    // sum.
    const int32_t amount = 3 + counter;
    statistics.Add(counter, amount);
    statistics.Add(counter, amount);
    for (int32_t other = 0; other < CWorldCharacterStatistics::kCounterCount; ++other) {
      EXPECT_EQ(statistics.GetCounter(other), other == counter ? 2 * amount : 0) << counter << " " << other;
    }
    const int32_t statistic = statisticOf[counter];
    std::vector<CRecordingNetwork::CCall> expected;
    // For the marker 27 the expected list stays empty, so a counter without a statistic must cause
    // no call at all.
    if (statistic != 27) expected = {{statistic, amount}, {statistic, amount}};
    EXPECT_EQ(network.added, expected) << "counter " << counter;
  }
}

TEST(CharacterStatistics, SettingACounterAndOutOfRangeCountersNeverReachThePlatform) {
  CRecordingNetwork network;
  CWorldCharacterStatistics statistics(&network);
  statistics.SetCounter(36, 12);
  // Valid indexes are 0 to 41. One past the end and one below the start are both ignored, and
  // reading index 42 gives 0.
  statistics.Add(42, 5);
  statistics.Add(-1, 5);
  EXPECT_EQ(statistics.GetCounter(36), 12);
  EXPECT_EQ(statistics.GetCounter(42), 0);
  EXPECT_TRUE(network.added.empty());
}

TEST(CharacterStatistics, RecordRoundTripsByteForByteAndShortRecordsZeroTheRest) {
  CWorldCharacterStatistics statistics(nullptr);
  // Distinct values, 100 to 141, reveal any counter stored in the wrong place.
  for (int32_t i = 0; i < CWorldCharacterStatistics::kCounterCount; ++i) statistics.SetCounter(i, 100 + i);
  CBaseMemoryStreamOut first;
  ASSERT_TRUE(statistics.Save(first));
  const std::vector<uint8_t> bytes = BytesOf(first);
  // 6 header bytes, a 4-byte count and 42 values of 4 bytes: 178 in all. The version sits at byte
  // 4 and the count starts at byte 6.
  ASSERT_EQ(bytes.size(), 6u + 4u + 42u * 4u);
  EXPECT_EQ(bytes[0], 0x63);  // 'c' 't' 's' 'c' reversed
  EXPECT_EQ(bytes[3], 0x63);

  CWorldCharacterStatistics loaded(nullptr);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(loaded.Load(in));
  CBaseMemoryStreamOut second;
  ASSERT_TRUE(loaded.Save(second));
  EXPECT_EQ(BytesOf(second), bytes);

  // A record of 40 counters: the last two become 0.
  std::vector<uint8_t> shortRecord(bytes.begin(), bytes.begin() + 6 + 4 + 40 * 4);
  shortRecord[6] = 40;
  // Nonzero values beforehand prove that Load itself clears the counters missing from the record.
  loaded.SetCounter(40, 7);
  loaded.SetCounter(41, 7);
  CBaseMemoryStreamIn shortIn(shortRecord.data(), static_cast<uint32_t>(shortRecord.size()), false, false);
  ASSERT_TRUE(loaded.Load(shortIn));
  EXPECT_EQ(loaded.GetCounter(39), 139);
  EXPECT_EQ(loaded.GetCounter(40), 0);
  EXPECT_EQ(loaded.GetCounter(41), 0);
}

TEST(CharacterStatistics, DamagedRecordsAreRefusedAndChangeNothing) {
  CWorldCharacterStatistics statistics(nullptr);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(statistics.Save(out));
  std::vector<uint8_t> tooMany = BytesOf(out);
  // One more than the 42 counters that exist.
  tooMany[6] = 43;
  std::vector<uint8_t> truncated = BytesOf(out);
  // Losing one byte leaves the last counter with three of its four bytes.
  truncated.resize(truncated.size() - 1);
  std::vector<uint8_t> otherVersion = BytesOf(out);
  otherVersion[4] = 2;
  for (const auto& bytes : {tooMany, truncated, otherVersion}) {
    CWorldCharacterStatistics target(nullptr);
    // The records hold 0 for counter 3, so a load that failed halfway, after writing some
    // counters, would show 0 here instead of 9.
    target.SetCounter(3, 9);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    EXPECT_FALSE(target.Load(in));
    EXPECT_EQ(target.GetCounter(3), 9);
  }
}

}  // namespace character_statistics_test
