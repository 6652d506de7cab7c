#include "platform/steamworks/offline_store.h"

#include <gtest/gtest.h>

#include <cstring>

namespace offline_store_test {

SteamOfflineStore SampleStore() {
  SteamOfflineStore store;
  store.intStats = {{"KILLS", -3}, {"HEADSHOTS", 12}};
  store.floatStats = {{"DISTANCE", 2.5f}};
  store.achievements = {"ACH_FIRST", "ACH_SECOND"};
  return store;
}

// Rewrites the trailing checksum so that a damaged body is judged on its
// structure, not only on the checksum.
void Reseal(std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

TEST(OfflineStore, WhatIsWrittenReadsBackTheSame) {
  const SteamOfflineStore original = SampleStore();
  const std::vector<uint8_t> bytes = SteamOfflineWriteStore(original);
  SteamOfflineStore read;
  std::string error;
  ASSERT_TRUE(SteamOfflineReadStore(bytes.data(), bytes.size(), read, error)) << error;
  EXPECT_EQ(read.intStats, original.intStats);
  EXPECT_EQ(read.floatStats, original.floatStats);
  EXPECT_EQ(read.achievements, original.achievements);

  const std::vector<uint8_t> empty = SteamOfflineWriteStore(SteamOfflineStore{});
  EXPECT_TRUE(SteamOfflineReadStore(empty.data(), empty.size(), read, error)) << error;
  EXPECT_TRUE(read.intStats.empty() && read.achievements.empty());
}

TEST(OfflineStore, EveryTruncationIsRefusedAndLeavesTheTargetAlone) {
  const std::vector<uint8_t> bytes = SteamOfflineWriteStore(SampleStore());
  for (size_t size = 0; size < bytes.size(); ++size) {
    SteamOfflineStore target;
    target.intStats["KEEP"] = 1;
    std::string error;
    EXPECT_FALSE(SteamOfflineReadStore(bytes.data(), size, target, error)) << size;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(target.intStats.at("KEEP"), 1);
  }
}

TEST(OfflineStore, DamagedStoresAreRefused) {
  const std::vector<uint8_t> good = SteamOfflineWriteStore(SampleStore());
  // The first statistic's name length sits after magic, version and count.
  const size_t firstNameLength = 4 + 4 + 4 + 1;
  const struct {
    const char* what;
    size_t offset;
    uint8_t value;
    bool reseal;
  } cases[] = {
      {"bad magic", 0, 'X', true},
      {"checksum mismatch", 20, 0x55, false},
      {"newer version", 4, 2, true},
      {"huge statistic count", 10, 0x7F, true},
      {"name longer than the file", firstNameLength + 2, 0x01, true},
      {"zero-length name", firstNameLength, 0, true},
      {"unknown statistic type", firstNameLength - 1, 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    if (c.reseal) Reseal(bytes);
    SteamOfflineStore target;
    std::string error;
    EXPECT_FALSE(SteamOfflineReadStore(bytes.data(), bytes.size(), target, error));
    EXPECT_TRUE(target.intStats.empty());
  }

  std::vector<uint8_t> trailing = good;
  trailing.insert(trailing.end() - 4, uint8_t{0});
  Reseal(trailing);
  SteamOfflineStore target;
  std::string error;
  EXPECT_FALSE(SteamOfflineReadStore(trailing.data(), trailing.size(), target, error));
  EXPECT_NE(error.find("trailing"), std::string::npos) << error;
}

}  // namespace offline_store_test
