#include "rules/campaign/trader.h"

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "rules/campaign/catalogue.h"
#include "tests/rules/campaign/finances_fixture.h"

namespace trader_test {

using Logic::KS::CCatalogue;
using Logic::KS::CWorldTrader;

TEST(TraderTest, NewTraderIsLockedWithoutMoneyOrStock) {
  CCatalogue catalogue;
  CWorldTrader trader(catalogue, "Hakim");
  EXPECT_EQ(trader.GetName(), "Hakim");
  EXPECT_TRUE(trader.IsLocked());
  EXPECT_EQ(trader.GetMoney(), 0);
  EXPECT_TRUE(trader.GetStock().IsEmpty());
  EXPECT_EQ(trader.GetStock().GetKind(), 3);
  trader.Unlock();
  EXPECT_FALSE(trader.IsLocked());
}

TEST(TraderTest, DailyRefillAddsASeventhUntilTheMoneyIsReached) {
  struct CCase {
    const char* name;
    bool locked;
    int32_t definitionMoney;
    int32_t money;
    std::vector<int32_t> afterEachDay;
  } cases[] = {
      {"refilled past the mark, then no more", false, 700, 650, {750, 750}},
      {"refilled twice", false, 700, 510, {610, 710, 710}},
      {"a locked trader never", true, 700, 0, {0, 0}},
      {"a trader without money to reach", false, 0, 0, {0}},
      {"near the top of 32 bits", false, INT32_MAX, INT32_MAX - 10, {INT32_MAX, INT32_MAX}},
  };
  CCatalogue catalogue;
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.name);
    CWorldTrader trader(catalogue, "T");
    if (!test.locked) trader.Unlock();
    trader.SetMoney(test.money);
    for (int32_t expected : test.afterEachDay) {
      trader.RefillDaily(test.definitionMoney);
      EXPECT_EQ(trader.GetMoney(), expected);
    }
  }
}

TEST(TraderTest, GoodsWithoutACatalogueRecordAreSkipped) {
  CCatalogue catalogue;
  FinancesFixture::AddItem(catalogue, {4, Logic::KS::kItemTypeWeapon, 300, 5});
  FinancesFixture::AddItem(catalogue, {6, Logic::KS::kItemTypeAmmunition, 20, 1, true, 12});
  CWorldTrader trader(catalogue, "Hakim");
  trader.AddGoods({4, 99, 6, 6});
  const auto& slots = trader.GetStock().GetSlots();
  int32_t weapons = 0;
  int32_t rounds = 0;
  for (const auto& [number, slot] : slots) {
    if (slot.itemIndex == 4) ++weapons;
    if (slot.itemIndex == 6) rounds += slot.amount;
    EXPECT_NE(slot.itemIndex, 99);
  }
  EXPECT_EQ(weapons, 1);
  EXPECT_EQ(rounds, 24);  // two boxes of 12
}

TEST(TraderTest, SavedTraderReadsBackByteIdenticalAndRefusesDamage) {
  CCatalogue catalogue;
  FinancesFixture::AddItem(catalogue, {4, Logic::KS::kItemTypeWeapon, 300, 5});
  CWorldTrader trader(catalogue, "Hakim \xE9");
  trader.Unlock();
  trader.SetMoney(1234);
  trader.AddGoods({4, 4});
  CWorldTrader reloaded(catalogue, "");
  const FinancesFixture::Bytes bytes = FinancesFixture::ExpectSameBytesAfterReload(trader, reloaded);
  EXPECT_EQ(reloaded.GetName(), trader.GetName());
  EXPECT_FALSE(reloaded.IsLocked());
  EXPECT_EQ(reloaded.GetMoney(), 1234);
  EXPECT_EQ(reloaded.GetStock().GetSlots().size(), 2u);

  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  auto created = CWorldTrader::CreateFromStream(catalogue, in);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(FinancesFixture::SaveRecord(*created), bytes);

  CWorldTrader other(catalogue, "Other");
  FinancesFixture::ExpectEveryTruncationRefused(other, bytes);
  EXPECT_EQ(other.GetName(), "Other");
  CBaseMemoryStreamIn shortStream(bytes.data(), static_cast<uint32_t>(bytes.size() - 1), false, false);
  EXPECT_EQ(CWorldTrader::CreateFromStream(catalogue, shortStream), nullptr);
}

}  // namespace trader_test
