/*
 * Tests how a `CWorldFinances` moves money, takes shop orders, delivers them and stocks the shop.
 * Each test builds its own balance, catalogue, generator, message list and event log, mostly
 * through `CWorldParts`, then drives the finances by transactions, orders and `Update` calls.
 * `Update` carries the time: it sets the clock that later entries and orders are stamped with,
 * brings in due orders and restocks on a day change. The generator is shared state, so the stock
 * tests run a second one from the same seed and must take its draws in the same order. The last
 * tests save and reload the whole record.
 */
#include "rules/campaign/finances.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/random.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/world_event_log.h"
#include "tests/rules/campaign/finances_fixture.h"

namespace finances_test {

using FinancesFixture::AddItem;
using FinancesFixture::CRecordingStatistics;
using Logic::KS::CGameTime;
using Logic::KS::CItemSlot;
using Logic::KS::CShopOrder;
using Logic::KS::CWorldFinances;
using namespace Logic::KS;  // item type codes

// Every generator started from this seed gives the same draws, which lets a test predict the stock
// of a `CWorldParts` by replaying them.
constexpr uint32_t kSeed = 3735928559u;

// The world's side of the finances, with a few shop goods.
struct CWorldParts {
  // Goods 10 to 16 cover the seven item types and can be stocked. 17 and 18 are there to be left
  // out, one for its flag and one for its price.
  CWorldParts() {
    AddItem(catalogue, {10, kItemTypeWeapon, 900, 40});
    AddItem(catalogue, {11, kItemTypeAmmunition, 25, 1, true, 30});
    AddItem(catalogue, {12, kItemTypeClothing, 150, 8});
    AddItem(catalogue, {13, kItemTypeItem, 60, 2});
    AddItem(catalogue, {14, kItemTypeAttachment, 80, 1});
    AddItem(catalogue, {15, kItemTypeConsumable, 5, 1});
    AddItem(catalogue, {16, kItemTypeCollectible, 40, 1});
    AddItem(catalogue, {17, kItemTypeWeapon, 500, 30, false});  // not sold by the shops
    AddItem(catalogue, {18, kItemTypeItem, -1, 1});             // no price
    // Has to come after the goods are registered, because the new finances draw their first stock
    // from the catalogue at once.
    finances = std::make_unique<CWorldFinances>(catalogue, random, statistics, messages);
  }

  std::vector<int32_t> MessageKinds() const {
    std::vector<int32_t> kinds;
    for (const auto& message : messages.GetMessages()) kinds.push_back(message.kind);
    return kinds;
  }

  Logic::KS::CCatalogue catalogue;
  CBaseRandom random{kSeed};
  CRecordingStatistics statistics;
  // Members are built in the order they are declared, so the statistics and the generator must
  // stand above this line, and the clock and the messages above the event log.
  Logic::KS::CWorldCommunication messages{&statistics, random};
  CGameTime clock;
  Logic::KS::CWorldEventLog events{clock, messages};
  std::unique_ptr<CWorldFinances> finances;
};

// Shops are numbered 0 to 2, and a number outside that range gets a null cart. Shop 2 has the
// shorter cart, 10 lines against 19.
TEST(FinancesTest, NewFinancesHoldTheStartingMoneyAndEmptyCarts) {
  CWorldParts world;
  CWorldFinances& finances = *world.finances;
  EXPECT_EQ(finances.GetBalance(), 40000);
  EXPECT_EQ(finances.GetTransactions().GetCount(), 0u);
  for (int32_t shop = 0; shop < 3; ++shop) {
    ASSERT_NE(finances.GetCart(shop), nullptr);
    EXPECT_EQ(finances.GetCart(shop)->GetLineLimit(), shop == 2 ? 10 : 19);
    EXPECT_TRUE(finances.GetCart(shop)->GetLines().empty());
  }
  EXPECT_EQ(finances.GetCart(3), nullptr);
  EXPECT_EQ(finances.GetCart(-1), nullptr);
}

// An accepted transaction changes the balance and adds one entry that records the balance after
// it. A refused one must leave the balance, the entries and the statistics as they were.
TEST(FinancesTest, TransactionsAreAcceptedOrRefusedWithoutAnyTrace) {
  struct CCase {
    const char* name;
    int32_t start;  // brought there by an earlier income
    int32_t kind;
    int32_t amount;
    bool accepted;
  } cases[] = {
      {"payment beyond the balance", 100, 4, -150, false},
      {"payment of the whole balance", 100, 4, -100, true},
      {"zero amount on zero balance", 0, 18, 0, true},
      {"income is always taken", 0, 3, 150, true},
      {"income that would pass 32 bits", INT32_MAX - 40000, 16, 100000, false},
      {"payment of the most negative amount", 100, 18, INT32_MIN, false},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.name);
    CWorldParts world;
    CWorldFinances& finances = *world.finances;
    // Moves the balance from the initial 40000 to the start of the case: a start of 100 books
    // -39900, a start of 0 books -40000.
    ASSERT_TRUE(finances.ApplyTransaction(16, u"", test.start - 40000));
    // Both counts are taken after the setup transaction, so that its own traces are not blamed on
    // the tested one.
    const size_t entries = finances.GetTransactions().GetCount();
    const size_t statisticCalls = world.statistics.adds.size();
    EXPECT_EQ(finances.ApplyTransaction(test.kind, u"Name", test.amount), test.accepted);
    if (test.accepted) {
      EXPECT_EQ(finances.GetBalance(), test.start + test.amount);
      ASSERT_EQ(finances.GetTransactions().GetCount(), entries + 1);
      const auto& entry = finances.GetTransactions().GetEntries().back();
      EXPECT_EQ(entry.kind, test.kind);
      EXPECT_EQ(entry.amount, test.amount);
      EXPECT_EQ(entry.balance, finances.GetBalance());
      EXPECT_EQ(entry.text, u"Name");
    } else {
      EXPECT_EQ(finances.GetBalance(), test.start);
      EXPECT_EQ(finances.GetTransactions().GetCount(), entries);
      EXPECT_EQ(world.statistics.adds.size(), statisticCalls);
    }
  }
}

// Payments of kinds 0 and 2 add their positive amount to statistic 26, so -100 counts as 100. Kind
// 17 adds to statistic 21. The refund and the hiring must add no call at all, which comparing the
// full list of calls proves.
TEST(FinancesTest, ShopPaymentsAndPickupsFeedTheirStatistics) {
  CWorldParts world;
  CWorldFinances& finances = *world.finances;
  finances.ApplyTransaction(0, u"", -100);
  finances.ApplyTransaction(2, u"", -20);
  finances.ApplyTransaction(1, u"", 30);   // a refund is no spending
  finances.ApplyTransaction(4, u"", -50);  // hiring is no shop
  finances.ApplyTransaction(17, u"", 70);
  const std::vector<CRecordingStatistics::CAdd> expected = {{26, 100}, {26, 20}, {21, 70}};
  EXPECT_EQ(world.statistics.adds, expected);
}

// Kind 17 amounts are summed into one entry until `Update` is called: 50 and 30 become 80 with the
// balance 40080, stamped 500. The 5 after the second update opens a new entry stamped 501.
TEST(FinancesTest, PickupsBeforeTheNextUpdateShareOneEntry) {
  CWorldParts world;
  CWorldFinances& finances = *world.finances;
  finances.Update(CGameTime(500), world.events);
  finances.ApplyTransaction(17, u"", 50);
  finances.ApplyTransaction(17, u"", 30);
  finances.Update(CGameTime(501), world.events);
  finances.ApplyTransaction(17, u"", 5);
  ASSERT_EQ(finances.GetTransactions().GetCount(), 2u);
  EXPECT_EQ(finances.GetTransactions().GetEntry(0)->amount, 80);
  EXPECT_EQ(finances.GetTransactions().GetEntry(0)->balance, 40080);
  EXPECT_EQ(finances.GetTransactions().GetEntry(0)->time.GetSeconds(), 500u);
  EXPECT_EQ(finances.GetTransactions().GetEntry(1)->time.GetSeconds(), 501u);
}

TEST(FinancesTest, NamesAreWidenedThroughTheCodePage) {
  CWorldParts world;
  // Byte E9 has the same number in Unicode, but byte 80 becomes U+20AC, so copying each byte into
  // a wider character would fail on the second one.
  ASSERT_TRUE(world.finances->ChangeBalance(18, "Jos\xE9 \x80", -10));
  EXPECT_EQ(world.finances->GetTransactions().GetEntry(0)->text, u"Jos\u00E9 \u20AC");
}

TEST(FinancesTest, PlacingAnOrderPaysForItAndSendsItOff) {
  CWorldParts world;
  CWorldFinances& finances = *world.finances;
  // The order takes its placing time from the last update, so this call fixes both the delivery
  // time and the time of the confirmation.
  finances.Update(CGameTime(3600), world.events);
  EXPECT_FALSE(finances.PlaceOrder(1));  // empty cart
  EXPECT_FALSE(finances.PlaceOrder(3));

  // This pointer stays good after the order is placed, because the cart object itself moves to the
  // orders in transit and is not copied.
  CShopOrder* cart = finances.GetCart(1);
  cart->AddItem(*world.catalogue.GetItem(10));
  cart->AddItem(*world.catalogue.GetItem(11));
  const int32_t cost = cart->GetTotalCost();
  ASSERT_TRUE(finances.PlaceOrder(1));
  EXPECT_EQ(finances.GetBalance(), 40000 - cost);
  const auto& entry = finances.GetTransactions().GetEntries().back();
  EXPECT_EQ(entry.kind, 0);  // shop 1 books kind 0
  EXPECT_EQ(entry.amount, -cost);
  ASSERT_EQ(finances.GetOrdersInTransit().size(), 1u);
  EXPECT_EQ(finances.GetOrdersInTransit()[0].get(), cart);
  EXPECT_EQ(cart->GetState(), CShopOrder::kStatePlaced);
  // A standard order takes one day of 86400 seconds, counted from the clock at 3600.
  EXPECT_EQ(cart->GetDeliveryTime().GetSeconds(), 3600u + 86400u);
  // The shop gets a new empty cart with the same line limit, so the next purchase can't alter the
  // order on its way.
  EXPECT_NE(finances.GetCart(1), cart);
  EXPECT_TRUE(finances.GetCart(1)->GetLines().empty());
  EXPECT_EQ(finances.GetCart(1)->GetLineLimit(), 19);
  const auto& confirmation = world.messages.GetMessages().back();
  EXPECT_EQ(confirmation.kind, 41);
  EXPECT_EQ(confirmation.text, u"none");
  EXPECT_EQ(confirmation.value, cost);
  EXPECT_EQ(confirmation.time.GetSeconds(), 3600u);
}

TEST(FinancesTest, OrderTheBalanceCannotPayStaysInTheCart) {
  CWorldParts world;
  CWorldFinances& finances = *world.finances;
  // Leaves 1000 of the 40000, less than two weapons at 900 each cost.
  ASSERT_TRUE(finances.ApplyTransaction(4, u"", -39000));
  CShopOrder* cart = finances.GetCart(2);
  cart->AddItem(*world.catalogue.GetItem(10));
  cart->AddItem(*world.catalogue.GetItem(10));
  // Guards the setup: if the cart became affordable, the refusal below would no longer test the
  // balance.
  ASSERT_GT(cart->GetTotalCost(), 1000);
  const size_t messages = world.messages.GetMessages().size();
  EXPECT_FALSE(finances.PlaceOrder(2));
  // After the refusal the player still has the same open cart with both weapons, and no message
  // was sent.
  EXPECT_EQ(finances.GetCart(2), cart);
  EXPECT_EQ(cart->GetState(), CShopOrder::kStateOpen);
  EXPECT_EQ(cart->GetItemCount(10), 2);
  EXPECT_EQ(finances.GetBalance(), 1000);
  EXPECT_TRUE(finances.GetOrdersInTransit().empty());
  EXPECT_EQ(world.messages.GetMessages().size(), messages);
}

TEST(FinancesTest, OrdersArriveWhenDueAsOnePiecePerSlot) {
  struct CCase {
    bool express;
    // Seconds from placing to arrival: 8 hours for express, 24 for standard.
    uint32_t delay;
  } cases[] = {{true, 28800}, {false, 86400}};
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.express ? "express" : "standard");
    CWorldParts world;
    CWorldFinances& finances = *world.finances;
    const uint32_t placed = 54000;
    finances.Update(CGameTime(placed), world.events);
    CShopOrder* cart = finances.GetCart(0);
    cart->SetExpress(test.express);
    // Three boxes of ammunition and one piece of clothing make four delivered slots, since boxes
    // of the same item are not merged.
    for (int i = 0; i < 3; ++i) cart->AddItem(*world.catalogue.GetItem(11));
    cart->AddItem(*world.catalogue.GetItem(12));
    const int32_t cost = cart->GetTotalCost();
    ASSERT_TRUE(finances.PlaceOrder(0));

    // One second before the order is due it must still be in transit. The event log was built on
    // `world.clock`, so that is moved together with the time given to `Update`.
    world.clock = CGameTime(placed + test.delay - 1);
    finances.Update(world.clock, world.events);
    EXPECT_EQ(finances.GetOrdersInTransit().size(), 1u);
    EXPECT_TRUE(finances.GetDeliveredItems().empty());

    world.clock = CGameTime(placed + test.delay);
    finances.Update(world.clock, world.events);
    EXPECT_TRUE(finances.GetOrdersInTransit().empty());
    ASSERT_EQ(world.events.GetEntries().size(), 1u);
    EXPECT_EQ(world.events.GetEntries()[0].kind, 9);
    EXPECT_EQ(world.events.GetEntries()[0].value, -1);
    const auto& delivered = world.messages.GetMessages().back();
    EXPECT_EQ(delivered.kind, 38);
    EXPECT_EQ(delivered.value, cost);
    EXPECT_EQ(delivered.time.GetSeconds(), placed + test.delay);

    // The list starts with one slot to show that delivered goods are appended: 1 + 3 + 1 = 5.
    // Taking them also empties the list in the finances.
    std::vector<CItemSlot> goods{CItemSlot()};
    finances.TakeDeliveredItems(goods);
    ASSERT_EQ(goods.size(), 5u);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(goods[i].itemIndex, 11);
      EXPECT_EQ(goods[i].amount, 30);  // each a full box
    }
    EXPECT_EQ(goods[4].itemIndex, 12);
    EXPECT_TRUE(finances.GetDeliveredItems().empty());
  }
}

// The stock rule replayed on a generator of the same seed.
std::vector<int16_t> ExpectedStock(CBaseRandom& random) {
  std::vector<int16_t> stock;
  for (int16_t index = 10; index <= 16; ++index) {
    // These three are stocked without a draw. The `||` below skips `NextFloat` for them, so one
    // restock uses four draws, for 10, 12, 15 and 16. A draw more or less would shift all later
    // stocks.
    const bool always = index == 11 || index == 13 || index == 14;
    // The draw is compared in double precision, which matters for a draw of exactly 0.6f.
    if (always || static_cast<double>(random.NextFloat()) > 0.6) stock.push_back(index);
  }
  return stock;
}

// The first comparison covers the stock drawn on construction, the loop eight restocks after it.
// `replay` keeps its position throughout, so one wrong draw shows up in the following rounds as
// well.
TEST(FinancesTest, StockOffersEveryShopGoodOfSomeTypesAndDrawsForTheOthers) {
  CWorldParts world;
  CBaseRandom replay(kSeed);
  EXPECT_EQ(world.finances->GetShopStock(), ExpectedStock(replay));
  // Each later restock draws again, in catalogue order.
  for (int day = 0; day < 8; ++day) {
    world.finances->RestockShop();
    const std::vector<int16_t>& stock = world.finances->GetShopStock();
    EXPECT_EQ(stock, ExpectedStock(replay));
    for (int16_t index : {11, 13, 14}) EXPECT_NE(std::find(stock.begin(), stock.end(), index), stock.end());
    for (int16_t index : {17, 18}) EXPECT_EQ(std::find(stock.begin(), stock.end(), index), stock.end());
  }
}

// Widened to double, 0.6f is about 0.60000002 and so greater than 0.6, and the weapon is stocked.
// Compared in single precision the two would be equal and the shelf would stay empty.
TEST(FinancesTest, DrawOfExactlySinglePrecisionPointSixIsAboveTheStockChance) {
  // This seed's first draw rounds to 0.6f, which lies above 0.6.
  constexpr uint32_t kSeedDrawingPointSix = 16315518u;
  // Makes sure the seed still gives this draw. Should the generator change, the test stops here
  // and does not pass or fail for another reason.
  ASSERT_EQ(CBaseRandom(kSeedDrawingPointSix).NextFloat(), 0.6f);
  Logic::KS::CCatalogue catalogue;
  // The only good in the catalogue, so the first draw decides about it.
  AddItem(catalogue, {10, kItemTypeWeapon, 900, 40});
  CBaseRandom random(kSeedDrawingPointSix);
  CRecordingStatistics statistics;
  Logic::KS::CWorldCommunication messages(&statistics, random);
  CWorldFinances finances(catalogue, random, statistics, messages);
  EXPECT_EQ(finances.GetShopStock(), (std::vector<int16_t>{10}));
}

TEST(FinancesTest, DayChangesRestockAndAnnounceNewGoodsFromDayThree) {
  CWorldParts world;
  CWorldFinances& finances = *world.finances;
  CBaseRandom replay(kSeed);
  // Uses up the draws of the stock made on construction, so that the replay stands where the first
  // day change begins.
  ExpectedStock(replay);
  for (uint32_t day = 0; day <= 5; ++day) {
    // Entering a new day restocks before the clock moves on, so an announcement carries the last
    // time of the old day. Entering day 4 at 4 * 86400 + 100 announces at 3 * 86400 + 200.
    // Entering day 3 announces nothing, as day 2 ended then.
    finances.Update(CGameTime(day * 86400 + 100), world.events);
    finances.Update(CGameTime(day * 86400 + 200), world.events);  // same day: nothing
    if (day > 0) {
      EXPECT_EQ(finances.GetShopStock(), ExpectedStock(replay));
    }
  }
  // Announced with the clock of the day that ended, from day 3 on.
  std::vector<uint32_t> announcedAt;
  for (const auto& message : world.messages.GetMessages()) {
    if (message.kind != 42) continue;
    EXPECT_EQ(message.value, 1);
    EXPECT_EQ(message.text, u"none");
    announcedAt.push_back(message.time.GetSeconds());
  }
  EXPECT_EQ(announcedAt, (std::vector<uint32_t>{3 * 86400 + 200, 4 * 86400 + 200}));
}

// The state holds something of each saved part: entries, two orders in transit, a delivered item,
// the stock and a clock other than zero. The carts are left out of the record.
TEST(FinancesTest, SavedFinancesComeBackWithEmptyCartsAndByteIdentical) {
  CWorldParts world;
  CWorldFinances& finances = *world.finances;
  finances.Update(CGameTime(54000), world.events);
  finances.ChangeBalance(4, "Ivo", -3805);
  finances.ApplyTransaction(17, u"", 12);
  finances.GetCart(2)->AddItem(*world.catalogue.GetItem(13));
  finances.GetCart(2)->SetExpress(true);
  ASSERT_TRUE(finances.PlaceOrder(2));
  finances.GetCart(0)->AddItem(*world.catalogue.GetItem(11));
  ASSERT_TRUE(finances.PlaceOrder(0));
  finances.AddDeliveredItem(16);
  finances.GetCart(1)->AddItem(*world.catalogue.GetItem(10));  // not saved

  CWorldParts other;
  CWorldFinances& reloaded = *other.finances;
  const FinancesFixture::Bytes bytes = FinancesFixture::ExpectSameBytesAfterReload(finances, reloaded);
  EXPECT_EQ(reloaded.GetBalance(), finances.GetBalance());
  EXPECT_EQ(reloaded.GetClock(), finances.GetClock());
  EXPECT_EQ(reloaded.GetTransactions().GetEntries(), finances.GetTransactions().GetEntries());
  EXPECT_EQ(reloaded.GetShopStock(), finances.GetShopStock());
  EXPECT_EQ(reloaded.GetDeliveredItems(), finances.GetDeliveredItems());
  ASSERT_EQ(reloaded.GetOrdersInTransit().size(), 2u);
  // The orders come back in the order they were placed. The line limit tells them apart: 10 for
  // the one from shop 2, 19 for the one from shop 0.
  EXPECT_EQ(reloaded.GetOrdersInTransit()[0]->GetLineLimit(), 10);
  EXPECT_TRUE(reloaded.GetOrdersInTransit()[0]->IsExpress());
  EXPECT_EQ(reloaded.GetOrdersInTransit()[1]->GetLineLimit(), 19);
  for (int32_t shop = 0; shop < 3; ++shop) EXPECT_TRUE(reloaded.GetCart(shop)->GetLines().empty());

  // A damaged copy changes nothing in a live game.
  FinancesFixture::ExpectEveryTruncationRefused(reloaded, bytes);
  EXPECT_EQ(reloaded.GetCart(1)->GetLines().size(), 0u);
}

// Loading must clear goods already in a cart, otherwise they would be carried from one game into
// the other.
TEST(FinancesTest, LoadingReplacesTheCartsEvenWhenTheyHeldGoods) {
  CWorldParts world;
  CWorldParts other;
  other.finances->GetCart(0)->AddItem(*other.catalogue.GetItem(12));
  ASSERT_TRUE(FinancesFixture::LoadRecord(*other.finances, FinancesFixture::SaveRecord(*world.finances)));
  EXPECT_TRUE(other.finances->GetCart(0)->GetLines().empty());
}

}  // namespace finances_test
