/*
 * Checks how a trader holds money and stock, restocks, trades and is saved. Each test fills its
 * own catalogue before building a trader on it, since goods and item units are looked up there.
 * The settlement test puts a CWorldFinances beside the trader and compares both sides after one
 * call, while the save test sends the trader through the fixture's byte helpers. The last test
 * counts item units over single slots, a character's inventory and a trader's stock, which must
 * agree.
 */
#include "rules/campaign/trader.h"

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_units.h"
#include "rules/campaign/message_log.h"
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

// The mark is tested before the seventh is added, so a refill may pass it: with 700 the step is
// 100, and 650 becomes 750, then stays. From 510 the days give 610, 710 and 710. Close to the
// 32-bit limit the sum stops at INT32_MAX instead of wrapping to a negative purse.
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
  // Item 99 has no record in this catalogue, yet the goods listed after it must still arrive.
  trader.AddGoods({4, 99, 6, 6});
  const auto& slots = trader.GetStock().GetSlots();
  int32_t weapons = 0;
  int32_t rounds = 0;
  for (const auto& [number, slot] : slots) {
    if (slot.itemIndex == 4) ++weapons;
    // Rounds are summed by amount instead of by slot, so the test holds whether or not the two
    // boxes share one stack.
    if (slot.itemIndex == 6) rounds += slot.amount;
    EXPECT_NE(slot.itemIndex, 99);
  }
  EXPECT_EQ(weapons, 1);
  EXPECT_EQ(rounds, 24);  // two boxes of 12
}

TEST(TraderTest, SavedTraderReadsBackByteIdenticalAndRefusesDamage) {
  CCatalogue catalogue;
  FinancesFixture::AddItem(catalogue, {4, Logic::KS::kItemTypeWeapon, 300, 5});
  // The last character is a byte above the ASCII range, which the record must carry unchanged.
  CWorldTrader trader(catalogue, "Hakim \xE9");
  trader.Unlock();
  trader.SetMoney(1234);
  trader.AddGoods({4, 4});
  // A new trader is locked and has no money, so the unlocked state and the 1234 checked below must
  // come from the record.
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
  // A load that fails partway must not leave half of the record behind, hence the check that the
  // name is still the old one.
  FinancesFixture::ExpectEveryTruncationRefused(other, bytes);
  EXPECT_EQ(other.GetName(), "Other");
  // One missing byte is enough for the factory to return null instead of a partly filled trader.
  CBaseMemoryStreamIn shortStream(bytes.data(), static_cast<uint32_t>(bytes.size() - 1), false, false);
  EXPECT_EQ(CWorldTrader::CreateFromStream(catalogue, shortStream), nullptr);
}

// A positive sum goes from the player to the trader, a negative one the other way. Owing 300 turns
// 1000 and 150 into 700 and 450. If the payer is short or the trader's money would overflow, both
// amounts stay as they were.
TEST(TraderTest, SettlingATradeMovesTheSumBetweenBothSidesOrNeither) {
  struct CCase {
    const char* name;
    int32_t balance;
    int32_t traderMoney;
    int32_t owed;
    bool settled;
  } cases[] = {
      {"the player pays", 1000, 150, 300, true},
      {"the trader pays", 1000, 250, -200, true},
      {"nothing owed", 0, 0, 0, true},
      {"the player cannot pay", 100, 150, 300, false},
      {"the trader cannot pay", 1000, 150, -200, false},
      {"the trader's money would pass 32 bits", 1000, INT32_MAX - 10, 300, false},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.name);
    CCatalogue catalogue;
    CBaseRandom random(7);
    FinancesFixture::CRecordingStatistics statistics;
    Logic::KS::CWorldCommunication messages(&statistics, random);
    Logic::KS::CWorldFinances finances(catalogue, random, statistics, messages);
    // Booking the difference brings the balance to the case's value without relying on what new
    // finances start with. This booking may itself be logged, so the transactions are counted
    // after it.
    ASSERT_TRUE(finances.ApplyTransaction(0, u"", test.balance - finances.GetBalance()));
    const size_t logged = finances.GetTransactions().GetCount();
    CWorldTrader trader(catalogue, "Mira");
    trader.SetMoney(test.traderMoney);
    EXPECT_EQ(trader.SettleTrade(finances, "Mira", test.owed), test.settled);
    // A trade with nothing owed counts as settled but adds no log entry, just as a refused one
    // adds none.
    const int32_t moved = test.settled ? test.owed : 0;
    EXPECT_EQ(finances.GetBalance(), test.balance - moved);
    EXPECT_EQ(trader.GetMoney(), test.traderMoney + moved);
    EXPECT_EQ(finances.GetTransactions().GetCount(), logged + (moved != 0 ? 1u : 0u));
  }
}

TEST(TraderTest, ItemUnitsCountEveryUnitOfAStackAndOneForAnyOtherItem) {
  CCatalogue catalogue;
  FinancesFixture::AddItem(catalogue, {4, Logic::KS::kItemTypeWeapon, 300, 5});
  FinancesFixture::AddItem(catalogue, {6, Logic::KS::kItemTypeAmmunition, 20, 1, true, 12});
  Logic::KS::CItemSlot rifle;
  rifle.SetFromCatalogue(catalogue, 4, 30);  // 30 rounds loaded: still one rifle
  Logic::KS::CItemSlot rounds;
  rounds.itemIndex = 6;
  rounds.amount = 10;
  // Without a catalogue record nothing says that the item stacks, so its amount of 7 is ignored
  // and it counts as one. A default slot holds no item and counts as 0.
  Logic::KS::CItemSlot unknown;
  unknown.itemIndex = 99;
  unknown.amount = 7;
  EXPECT_EQ(Logic::KS::CountItemUnits(catalogue, rifle), 1);
  EXPECT_EQ(Logic::KS::CountItemUnits(catalogue, rounds), 10);
  EXPECT_EQ(Logic::KS::CountItemUnits(catalogue, unknown), 1);
  EXPECT_EQ(Logic::KS::CountItemUnits(catalogue, Logic::KS::CItemSlot()), 0);
  Logic::KS::CWorldCharacterInventory inventory(catalogue);
  inventory.SetSlot(0, 0, rifle);
  inventory.SetSlot(10, 17, rounds);
  EXPECT_EQ(Logic::KS::CountItemUnits(catalogue, inventory), 11);
  CWorldTrader trader(catalogue, "Mira");
  trader.GetStock().SetSlot(3, rounds);
  trader.GetStock().SetSlot(8, rifle);
  // The empty slot must add nothing: 10 rounds and one rifle give 11, as in the inventory above.
  trader.GetStock().SetSlot(9, Logic::KS::CItemSlot());
  EXPECT_EQ(Logic::KS::CountItemUnits(catalogue, trader.GetStock()), 11);
}

}  // namespace trader_test
