/*
 * Exercises the campaign's message log: posting and reading messages, the messages that conquests
 * and losses trigger, the hourly gift packs and reminders, and the saved record. Events and hourly
 * checks go in with a game time, and the tests then look at the kinds of the posted messages and
 * at the counters. Where the log picks a kind at random, a copy of the generator taken beforehand
 * replays the same draws to work out the expected kinds.
 */
#include "rules/campaign/message_log.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "tests/rules/campaign/finances_fixture.h"

namespace message_log_test {

using FinancesFixture::CRecordingStatistics;
using FinancesFixture::CScriptedRandomSource;
using Logic::KS::CGameTime;
using Logic::KS::CWorldCommunication;

constexpr uint32_t kDay = 86400;

int32_t CountKind(const CWorldCommunication& log, int32_t kind) {
  int32_t count = 0;
  for (const auto& message : log.GetMessages()) count += message.kind == kind ? 1 : 0;
  return count;
}

TEST(MessageLogTest, MessagesAreNumberedFromOneAndMarkedRead) {
  CRecordingStatistics statistics;
  CBaseRandom random(1);
  CWorldCommunication log(&statistics, random);
  EXPECT_FALSE(log.HasUnread());
  // PostMessage returns the new message's id. Ids start at 1, so 0 can never name a message, which
  // the lookup with MarkRead(0) below relies on.
  EXPECT_EQ(log.PostMessage(0, CGameTime(180), u"", 0), 1u);
  EXPECT_EQ(log.PostMessage(41, CGameTime(200), u"none", 950), 2u);
  EXPECT_TRUE(log.HasUnread());
  EXPECT_TRUE(log.HasMessageOfKind(41));
  EXPECT_FALSE(log.HasMessageOfKind(42));

  EXPECT_EQ(log.FindMessage(3), nullptr);
  EXPECT_EQ(log.MarkRead(0), nullptr);
  ASSERT_NE(log.MarkRead(1), nullptr);
  // Message 2 is still unread, so reading one message must not clear the state of the whole log.
  EXPECT_TRUE(log.HasUnread());
  const auto* confirmation = log.MarkRead(2);
  ASSERT_NE(confirmation, nullptr);
  EXPECT_EQ(confirmation->value, 950);
  EXPECT_EQ(confirmation->text, u"none");
  EXPECT_FALSE(log.HasUnread());
}

TEST(MessageLogTest, ConquestsPostTheirMessagesOnceAtThreeAndFive) {
  CBaseRandom random(1);
  CWorldCommunication log(nullptr, random);
  // Holds a snapshot of the posted kinds after each conquest; index 0 belongs to the first
  // conquest, so index 2 is the state after three and index 4 after five.
  std::vector<std::vector<int32_t>> kindsAfter;
  for (int32_t taken = 1; taken <= 6; ++taken) {
    // Conquests lie three days apart, on days 3, 6, 9, 12, 15 and 18. The extra 5 seconds show
    // that counter 2 holds whole days: the last conquest gives 18.
    log.OnEvent(13, CGameTime(taken * 3 * kDay + 5), 40 + taken);
    std::vector<int32_t> kinds;
    for (const auto& message : log.GetMessages()) kinds.push_back(message.kind);
    kindsAfter.push_back(kinds);
  }
  EXPECT_EQ(kindsAfter[1], (std::vector<int32_t>{27}));
  EXPECT_EQ(kindsAfter[2], (std::vector<int32_t>{27, 28}));
  EXPECT_EQ(kindsAfter[3], (std::vector<int32_t>{27, 28}));
  EXPECT_EQ(kindsAfter[4], (std::vector<int32_t>{27, 28, 29}));
  EXPECT_EQ(kindsAfter[5], (std::vector<int32_t>{27, 28, 29}));
  EXPECT_EQ(log.GetCounters()[0], 6);
  EXPECT_EQ(log.GetCounters()[2], 18);  // the day of the last conquest
  for (const auto& message : log.GetMessages()) {
    EXPECT_TRUE(message.text.empty());
    EXPECT_EQ(message.value, 0);
  }
}

// The kinds first + random.NextBelow(choices) of `draws` draws, each kind
// once, in order of first appearance.
std::vector<int32_t> KindsPostedOnce(CBaseRandom random, int draws, int32_t first, uint32_t choices) {
  std::vector<int32_t> kinds;
  for (int i = 0; i < draws; ++i) {
    // The draw comes before the duplicate test, so a kind that was already posted still uses up a
    // number. Skipping that draw would shift the later ones and break the match with the log.
    const int32_t kind = first + static_cast<int32_t>(random.NextBelow(choices));
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  return kinds;
}

// Starts at index `from`, so that messages posted during a test's setup can be left out.
std::vector<int32_t> KindsOf(const CWorldCommunication& log, size_t from) {
  std::vector<int32_t> kinds;
  for (size_t i = from; i < log.GetMessages().size(); ++i) kinds.push_back(log.GetMessages()[i].kind);
  return kinds;
}

TEST(MessageLogTest, LossesCountAndPostEachLossKindAtMostOnce) {
  // The runtime's generator plays no part: the campaign's generator decides.
  CScriptedRandomSource rand({0, 0, 0, 0, 0});
  for (uint32_t seed : {1u, 2u, 3u, 77u}) {
    CBaseRandom random(seed);
    // Must be copied before the log handles an event, while the generator is still in its starting
    // state.
    const CBaseRandom twin = random;
    CWorldCommunication log(nullptr, random);
    log.OnEvent(13, CGameTime(kDay), 1);
    for (int i = 0; i < 5; ++i) log.OnEvent(6, CGameTime(2 * kDay + i), 1);
    // Index 0 is the message posted by the conquest, so the comparison starts at 1. The losses
    // choose between kinds 30 and 31, hence the first kind 30 and two choices.
    EXPECT_EQ(KindsOf(log, 1), KindsPostedOnce(twin, 5, 30, 2)) << seed;
  }
  CBaseRandom random(7);
  CWorldCommunication log(nullptr, random);
  log.OnEvent(13, CGameTime(kDay), 1);
  for (int i = 0; i < 5; ++i) log.OnEvent(6, CGameTime(2 * kDay + i), 1);
  // One conquest adds 1 and five losses take away 5, which leaves -4. Counter 1 counts just the
  // losses.
  EXPECT_EQ(log.GetCounters()[0], -4);
  EXPECT_EQ(log.GetCounters()[1], 5);
  // Other events leave the log alone.
  const size_t messages = log.GetMessages().size();
  for (int32_t kind : {1, 3, 9, 12}) log.OnEvent(kind, CGameTime(3 * kDay), 1);
  EXPECT_EQ(log.GetMessages().size(), messages);
}

// Bundles what an hourly check needs. Members are built in the order they are declared, and the
// log and the finances are given the members above them, so the order must stay as it is.
struct CHourlyParts {
  CHourlyParts() {
    // Puts the items of the gift packs into the catalogue, so that the finances have entries for
    // what the log delivers. It runs after the members are built, but before a check is made.
    for (const auto& pack : CWorldCommunication::kGiftPacks) {
      for (int16_t item : pack.items) FinancesFixture::AddItem(catalogue, {item, Logic::KS::kItemTypeItem, 10, 1});
    }
  }
  Logic::KS::CCatalogue catalogue;
  CBaseRandom random{1};
  CRecordingStatistics statistics;
  CWorldCommunication log{&statistics, random};
  Logic::KS::CWorldFinances finances{catalogue, random, statistics, log};
};

TEST(MessageLogTest, FirstHourlyCheckDeliversEveryGiftPackOnce) {
  CHourlyParts parts;
  // 54000 seconds is 15:00 on day 0; the second check below comes one hour later, at 57600.
  parts.log.HourlyCheck(CGameTime(54000), parts.finances);
  std::vector<int32_t> kinds;
  for (const auto& message : parts.log.GetMessages()) kinds.push_back(message.kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{9, 10, 11, 12}));
  std::vector<int16_t> items;
  for (const auto& slot : parts.finances.GetDeliveredItems()) items.push_back(slot.itemIndex);
  // Four packs of three items each, in the order in which their messages 9 to 12 are posted.
  EXPECT_EQ(items, (std::vector<int16_t>{71, 1131, 2097, 72, 1130, 2098, 73, 1128, 2095, 70, 1129, 2096}));
  // Counters 3 to 6 are the flags of the four packs. They stop the second check from delivering
  // again, so the totals stay at 4 messages and 12 items.
  for (int32_t flag = 3; flag <= 6; ++flag) EXPECT_EQ(parts.log.GetCounters()[flag], 1);

  parts.log.HourlyCheck(CGameTime(57600), parts.finances);
  EXPECT_EQ(parts.log.GetMessages().size(), 4u);
  EXPECT_EQ(parts.finances.GetDeliveredItems().size(), 12u);
}

TEST(MessageLogTest, SixIdleDaysPostOneReminderPerCheckUntilAllThreeExist) {
  CScriptedRandomSource rand({0, 0, 0, 0, 0, 0, 0, 0});
  CHourlyParts parts;
  // The check on day 5 must not draw a number: the twin is copied before it, yet is later compared
  // with just the eight checks of day 6.
  const CBaseRandom twin = parts.random;
  parts.log.HourlyCheck(CGameTime(5 * kDay + 3600), parts.finances);  // five days: not yet
  EXPECT_EQ(parts.log.GetMessages().size(), 4u);
  std::vector<int32_t> reminders;
  for (uint32_t hour = 0; hour < 8; ++hour) {
    const size_t before = parts.log.GetMessages().size();
    parts.log.HourlyCheck(CGameTime(6 * kDay + hour * 3600), parts.finances);
    // A check adds one reminder at most, and none when the drawn kind is already in the log.
    ASSERT_LE(parts.log.GetMessages().size(), before + 1);
    if (parts.log.GetMessages().size() > before) reminders.push_back(parts.log.GetMessages().back().kind);
  }
  // One draw of the campaign's generator per check.
  EXPECT_EQ(reminders, KindsPostedOnce(twin, 8, 32, 3));
  // Holds because the eight draws from seed 1 include each of the three kinds 32, 33 and 34 at
  // least once.
  EXPECT_EQ(reminders.size(), 3u);

  // A conquest restarts the count.
  CHourlyParts fresh;
  fresh.log.OnEvent(13, CGameTime(4 * kDay), 1);
  // From day 4 to day 9 at 23:00 is five whole days, one short of the six that bring a reminder.
  // Without the conquest the count would run from day 0 and already be past six.
  fresh.log.HourlyCheck(CGameTime(9 * kDay + 23 * 3600), fresh.finances);
  EXPECT_EQ(CountKind(fresh.log, 32) + CountKind(fresh.log, 33) + CountKind(fresh.log, 34), 0);
}

TEST(MessageLogTest, SavedLogKeepsTextsFlagsCountersAndItsNextId) {
  CBaseRandom random(1);
  CWorldCommunication log(nullptr, random);
  log.PostMessage(3, CGameTime(13980), u"abc", -7);
  log.PostMessage(38, CGameTime(99999), u"", 0);
  log.MarkRead(1);
  // This first loss posts a message too, so the log holds ids 1 to 3 when it is saved and the
  // reloaded log must continue with 4.
  log.OnEvent(6, CGameTime(kDay), 1);
  CWorldCommunication reloaded(nullptr, random);
  const FinancesFixture::Bytes bytes = FinancesFixture::ExpectSameBytesAfterReload(log, reloaded);
  EXPECT_EQ(reloaded.GetMessages(), log.GetMessages());
  EXPECT_EQ(reloaded.GetCounters(), log.GetCounters());
  EXPECT_EQ(reloaded.FindMessage(1)->text, u"abc");
  EXPECT_EQ(reloaded.FindMessage(1)->read, 1);
  EXPECT_EQ(reloaded.PostMessage(1, CGameTime(1), u"", 0), 4u);  // ids keep growing

  FinancesFixture::ExpectEveryTruncationRefused(log, bytes);
}

TEST(MessageLogTest, FirstVersionRecordLoadsWithoutCounters) {
  CBaseRandom random(1);
  CWorldCommunication log(nullptr, random);
  log.PostMessage(5, CGameTime(10), u"hi", 2);
  FinancesFixture::Bytes bytes = FinancesFixture::SaveRecord(log);
  // Byte 4 holds the version. The older record also lacks the 19 counters of 4 bytes at its end,
  // so the resize takes off 76 bytes; both changes are needed to make a valid version 1 record.
  bytes[4] = 1;
  bytes.resize(bytes.size() - 19 * 4);
  CWorldCommunication reloaded(nullptr, random);
  ASSERT_TRUE(FinancesFixture::LoadRecord(reloaded, bytes));
  EXPECT_EQ(reloaded.GetMessages(), log.GetMessages());
  for (int32_t counter : reloaded.GetCounters()) EXPECT_EQ(counter, 0);
  // Written back, it is a version 2 record again.
  EXPECT_EQ(FinancesFixture::SaveRecord(reloaded), FinancesFixture::SaveRecord(log));
}

}  // namespace message_log_test
