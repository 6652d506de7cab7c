#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/character_statistics.h"
#include "tests/rules/campaign/world_character_fixture.h"

namespace character_statistics_test {

using Logic::KS::CWorldCharacterStatistics;
using world_character_fixture::BytesOf;
using world_character_fixture::CRecordingNetwork;

TEST(CharacterStatistics, AddingMirrorsIntoThePlatformStatisticOfTheCounterOnly) {
  struct Case {
    int32_t counter;
    int32_t amount;
    int32_t statistic;  // -1: not mirrored
  };
  const Case cases[] = {{0, 1, 1},   {1, 1, 2},   {2, 1, 4},   {4, 1, 3},   {6, 1, -1},  {7, 30, 9},
                        {11, 1, 0},  {15, 12, -1}, {22, 40, 14}, {25, 7, 16}, {26, 1, 12}, {28, 1, 11},
                        {30, 1, 25}, {32, 1, 22}, {34, 1, 23},  {37, 1, 7},  {38, 1, 8},  {39, 1, 13},
                        {40, 1, 15}, {41, 1, 10}};
  for (const Case& c : cases) {
    CRecordingNetwork network;
    CWorldCharacterStatistics statistics(&network);
    statistics.Add(c.counter, c.amount);
    statistics.Add(c.counter, c.amount);
    EXPECT_EQ(statistics.GetCounter(c.counter), 2 * c.amount) << "counter " << c.counter;
    if (c.statistic < 0) {
      EXPECT_TRUE(network.added.empty()) << "counter " << c.counter;
    } else {
      const std::vector<CRecordingNetwork::CCall> expected = {{c.statistic, c.amount}, {c.statistic, c.amount}};
      EXPECT_EQ(network.added, expected) << "counter " << c.counter;
    }
  }
}

TEST(CharacterStatistics, SettingACounterAndOutOfRangeCountersNeverReachThePlatform) {
  CRecordingNetwork network;
  CWorldCharacterStatistics statistics(&network);
  statistics.SetCounter(36, 12);
  statistics.Add(42, 5);
  statistics.Add(-1, 5);
  EXPECT_EQ(statistics.GetCounter(36), 12);
  EXPECT_EQ(statistics.GetCounter(42), 0);
  EXPECT_TRUE(network.added.empty());
}

TEST(CharacterStatistics, RecordRoundTripsByteForByteAndShortRecordsZeroTheRest) {
  CWorldCharacterStatistics statistics(nullptr);
  for (int32_t i = 0; i < CWorldCharacterStatistics::kCounterCount; ++i) statistics.SetCounter(i, 100 + i);
  CBaseMemoryStreamOut first;
  ASSERT_TRUE(statistics.Save(first));
  const std::vector<uint8_t> bytes = BytesOf(first);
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
  tooMany[6] = 43;
  std::vector<uint8_t> truncated = BytesOf(out);
  truncated.resize(truncated.size() - 1);
  std::vector<uint8_t> otherVersion = BytesOf(out);
  otherVersion[4] = 2;
  for (const auto& bytes : {tooMany, truncated, otherVersion}) {
    CWorldCharacterStatistics target(nullptr);
    target.SetCounter(3, 9);
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    EXPECT_FALSE(target.Load(in));
    EXPECT_EQ(target.GetCounter(3), 9);
  }
}

}  // namespace character_statistics_test
