/*
 * Checks the money log: when a new booking joins an earlier entry, and how the log is written and
 * read. Entries of kind 17 with the same clock value are merged into one, while the other kinds
 * tested here get an entry per booking. The record tests compare exact bytes and then damage them,
 * expecting a refused load to leave the log as it was.
 */
#include "rules/campaign/transactions.h"

#include <gtest/gtest.h>

#include "tests/rules/campaign/finances_fixture.h"

namespace transactions_test {

using Logic::KS::CGameTime;
using Logic::KS::CTransactions;

// Three bookings made in order, then the number of entries they leave and the contents of the
// first one.
struct CAddCase {
  const char* name;
  struct CAdd {
    uint32_t time;
    int32_t kind;
    int32_t amount;
    int32_t balance;
  } adds[3];
  size_t expectedCount;
  int32_t firstAmount;
  int32_t firstBalance;
};

// In the first case the third booking reaches back past the kind 3 entry: 50 + 30 gives 80, and
// the entry takes the later balance of 380. Kind and time must both match, so times 100 and 160
// stay apart.
TEST(TransactionsTest, MoneyPickedUpAtOneClockValueFormsOneEntry) {
  const CAddCase cases[] = {
      {"pickups around another kind merge", {{100, 17, 50, 150}, {100, 3, 200, 350}, {100, 17, 30, 380}}, 2, 80, 380},
      {"pickups a minute apart stay apart", {{100, 17, 50, 150}, {160, 17, 30, 180}, {160, 3, 1, 181}}, 3, 50, 150},
      {"other kinds never merge", {{100, 3, 50, 150}, {100, 3, 30, 180}, {100, 4, -10, 170}}, 3, 50, 150},
  };
  for (const CAddCase& test : cases) {
    SCOPED_TRACE(test.name);
    CTransactions log;
    for (const auto& add : test.adds) {
      log.Add(CGameTime(add.time), add.kind, add.amount, add.balance, add.kind == 17 ? u"first" : u"");
    }
    ASSERT_EQ(log.GetCount(), test.expectedCount);
    EXPECT_EQ(log.GetEntry(0)->amount, test.firstAmount);
    EXPECT_EQ(log.GetEntry(0)->balance, test.firstBalance);
    // An index one past the last entry yields null.
    EXPECT_EQ(log.GetEntry(test.expectedCount), nullptr);
  }
}

TEST(TransactionsTest, MergedPickupKeepsTheFirstText) {
  CTransactions log;
  log.Add(CGameTime(5), 17, 10, 10, u"crate");
  log.Add(CGameTime(5), 17, 10, 20, u"body");
  ASSERT_EQ(log.GetCount(), 1u);
  EXPECT_EQ(log.GetEntry(0)->text, u"crate");
}

// INT32_MAX - 5 plus 10 does not fit, so the pickup gets its own entry although kind and time
// match.
TEST(TransactionsTest, PickupSumBeyondThirtyTwoBitsStartsANewEntry) {
  CTransactions log;
  log.Add(CGameTime(5), 17, INT32_MAX - 5, 0, u"");
  log.Add(CGameTime(5), 17, 10, 0, u"");
  ASSERT_EQ(log.GetCount(), 2u);
  EXPECT_EQ(log.GetEntry(0)->amount, INT32_MAX - 5);
}

TEST(TransactionsTest, RecordIsWrittenFieldByFieldAndReadBackUnchanged) {
  CTransactions log;
  // The four bytes of this time all differ, which makes the low-byte-first order visible. The kind
  // is written before the time, and -3805 appears as 23 F1 FF FF.
  log.Add(CGameTime(0x01020304), 4, -3805, 36195, u"");
  log.Add(CGameTime(7), 18, 250, 36445, u"Ab");
  CTransactions reloaded;
  const FinancesFixture::Bytes bytes = FinancesFixture::ExpectSameBytesAfterReload(log, reloaded);
  const FinancesFixture::Bytes expected = {
      0x74, 0x63, 0x72, 0x74, 0x01, 0x00,  // 'trct', version 1
      0x02, 0x00, 0x00, 0x00,              // two entries
      0x04, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x23, 0xF1, 0xFF, 0xFF,
      0x63, 0x8D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // an empty text is a count of 0 and no units
      0x12, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00,
      0x5D, 0x8E, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x62, 0x00,
  };
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(reloaded.GetEntries(), log.GetEntries());
}

TEST(TransactionsTest, DamagedRecordIsRefusedAndTheLogKept) {
  CTransactions log;
  log.Add(CGameTime(1), 3, 150, 40150, u"x");
  CTransactions other;
  other.Add(CGameTime(9), 16, 500, 500, u"quest");
  FinancesFixture::Bytes bytes = FinancesFixture::SaveRecord(other);
  FinancesFixture::ExpectEveryTruncationRefused(log, bytes);

  bytes[4] = 2;  // a version this build cannot read
  EXPECT_FALSE(FinancesFixture::LoadRecord(log, bytes));
  // The version is put back so that the next refusal can come from the count alone, which claims
  // 255 entries where one follows.
  bytes[4] = 1;
  bytes[6] = 0xFF;  // an entry count far beyond the bytes that follow
  EXPECT_FALSE(FinancesFixture::LoadRecord(log, bytes));
  ASSERT_EQ(log.GetCount(), 1u);
  EXPECT_EQ(log.GetEntry(0)->text, u"x");
}

}  // namespace transactions_test
