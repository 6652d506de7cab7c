/*
 * Follows a shop order from its first piece to its reloaded record: shipping from weight, lines
 * per kind of item, the line limit, removal, placing and saving. Every test fills a catalogue of
 * its own and builds an order over it with a line limit, so no state passes between tests. Adding
 * answers how many pieces of that kind the order now holds, or -1 when refused, and removing
 * answers how many are left. Placing ends the editing: the same calls then leave the order as it
 * is.
 */
#include "rules/campaign/shop_order.h"

#include <gtest/gtest.h>

#include "rules/campaign/catalogue.h"
#include "tests/rules/campaign/finances_fixture.h"

namespace shop_order_test {

using FinancesFixture::AddItem;
using Logic::KS::CCatalogue;
using Logic::KS::CGameTime;
using Logic::KS::CItemRecord;
using Logic::KS::CShopOrder;
using namespace Logic::KS;  // item type codes

// The rate is 85 for standard and 450 for express, and the cost is weight * rate / 1000 in whole
// numbers, raised to the rate where it falls below it. The last case, 20000 * 85 / 1000 = 1700,
// shows that the least does not cap heavy orders.
TEST(ShopOrderTest, ShippingIsTheWeightTimesTheRateWithTheRateAsTheLeast) {
  struct CCase {
    int32_t weight;
    bool express;
    int32_t shipping;
  } cases[] = {
      {500, false, 85},    // 42 is below the least
      {5000, true, 2250},  // 5000 * 450 / 1000
      {1000, false, 85},   // exactly the least
      {1012, false, 86},   // 86.02 truncated
      {999, true, 450},    // 449.55 truncated, then the least
      {20000, false, 1700},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(testing::Message() << "weight " << test.weight << (test.express ? " express" : " standard"));
    CCatalogue catalogue;
    const CItemRecord* heavy = AddItem(catalogue, {1, kItemTypeWeapon, 300, test.weight});
    CShopOrder order(catalogue, 19);
    order.SetExpress(test.express);
    EXPECT_EQ(order.AddItem(*heavy), 1);
    EXPECT_EQ(order.GetTotalWeight(), test.weight);
    EXPECT_EQ(order.GetShippingCost(), test.shipping);
    // The single piece costs the 300 of its record, so the total is goods plus shipping with
    // nothing else added.
    EXPECT_EQ(order.GetTotalCost(), 300 + test.shipping);
  }
}

TEST(ShopOrderTest, SwitchingToExpressRecomputesShippingFromTheStoredWeight) {
  CCatalogue catalogue;
  const CItemRecord* item = AddItem(catalogue, {1, kItemTypeClothing, 40, 3000});
  CShopOrder order(catalogue, 19);
  order.AddItem(*item);
  EXPECT_EQ(order.GetShippingCost(), 255);
  // No item is added between the checks, so the switch alone has to move the cost from 3000 * 85 /
  // 1000 = 255 to 3000 * 450 / 1000 = 1350, and back again.
  order.SetExpress(true);
  EXPECT_TRUE(order.IsExpress());
  EXPECT_EQ(order.GetShippingCost(), 1350);
  order.SetExpress(false);
  EXPECT_EQ(order.GetShippingCost(), 255);
}

TEST(ShopOrderTest, LinesAddUpPiecesPriceAndWeight) {
  CCatalogue catalogue;
  const CItemRecord* rifle = AddItem(catalogue, {1, kItemTypeWeapon, 700, 40});
  // One piece of ammunition is a full box: its value and weight are the box's.
  const CItemRecord* rounds = AddItem(catalogue, {2, kItemTypeAmmunition, 30, 2, true, 20});
  CShopOrder order(catalogue, 19);
  EXPECT_EQ(order.AddItem(*rifle), 1);
  EXPECT_EQ(order.AddItem(*rounds), 1);
  EXPECT_EQ(order.AddItem(*rounds), 2);
  EXPECT_EQ(order.AddItem(*rounds), 3);
  // Stops the test here if the kinds were not kept as two lines, since the next statement indexes
  // the second one.
  ASSERT_EQ(order.GetLines().size(), 2u);
  const Logic::KS::CShopOrderLine& box = order.GetLines()[1];
  EXPECT_EQ(box.itemIndex, 2);
  EXPECT_EQ(box.count, 3);
  EXPECT_EQ(box.unitWeight, 40);  // 2 per round, 20 rounds
  EXPECT_EQ(order.GetItemCount(2), 3);
  EXPECT_EQ(order.GetItemCount(9), 0);
  EXPECT_EQ(order.GetPieceCount(), 4);
  EXPECT_EQ(order.GetTotalWeight(), 40 + 3 * 40);
  // The box's price is taken from its line, so this checks the summing and not how a box is
  // valued.
  EXPECT_EQ(order.GetGoodsPrice(), 700 + 3 * box.unitPrice);
}

TEST(ShopOrderTest, LineLimitRefusesANewKindButNotMorePiecesOfAHeldOne) {
  CCatalogue catalogue;
  // Eleven kinds for a limit of ten: the last one is the first to be refused.
  for (int16_t index = 1; index <= 11; ++index) AddItem(catalogue, {index, kItemTypeAttachment, 10, 1});
  CShopOrder order(catalogue, 10);
  for (int16_t index = 1; index <= 10; ++index) EXPECT_EQ(order.AddItem(*catalogue.GetItem(index)), 1);
  EXPECT_EQ(order.AddItem(*catalogue.GetItem(11)), -1);
  EXPECT_EQ(order.GetLines().size(), 10u);
  // The limit counts lines and not pieces, so kind 4 can still grow from 1 to 2 in a full order.
  EXPECT_EQ(order.AddItem(*catalogue.GetItem(4)), 2);
}

TEST(ShopOrderTest, RemovingThePiecesOfAKind) {
  CCatalogue catalogue;
  const CItemRecord* vest = AddItem(catalogue, {5, kItemTypeClothing, 90, 6});
  CShopOrder order(catalogue, 19);
  order.AddItem(*vest);
  order.AddItem(*vest);
  // One piece goes per call. The answer 0 covers both the last piece leaving and a kind that was
  // not there, so a caller cannot tell the two apart by it.
  EXPECT_EQ(order.RemoveItem(5), 1);
  EXPECT_EQ(order.RemoveItem(5), 0);  // the last piece takes the line with it
  EXPECT_TRUE(order.GetLines().empty());
  EXPECT_EQ(order.GetPieceCount(), 0);
  EXPECT_EQ(order.GetGoodsPrice(), 0);
  // An empty order still quotes 85: its weight of 0 gives 0, which is raised to the standard rate.
  EXPECT_EQ(order.GetShippingCost(), 85);
  EXPECT_EQ(order.RemoveItem(5), 0);  // no such line
  order.AddItem(*vest);
  order.ClearItems();
  EXPECT_EQ(order.GetPieceCount(), 0);
}

TEST(ShopOrderTest, PlacedOrderIsDueAfterItsDelayAndTakesNoChanges) {
  CCatalogue catalogue;
  const CItemRecord* vest = AddItem(catalogue, {5, kItemTypeClothing, 90, 6});
  for (bool express : {false, true}) {
    // A new order for each round, because a placed one would refuse the switch to express.
    CShopOrder order(catalogue, 19);
    order.SetExpress(express);
    order.AddItem(*vest);
    order.Place(CGameTime(1000));
    EXPECT_EQ(order.GetState(), CShopOrder::kStatePlaced);
    // Express takes 28800 seconds (8 hours) and standard 86400 (24 hours), counted from the moment
    // of placing: 29800 and 87400 here.
    EXPECT_EQ(order.GetDeliveryTime().GetSeconds(), express ? 1000u + 28800u : 1000u + 86400u);
    EXPECT_EQ(order.AddItem(*vest), -1);
    // Here 0 means refused, not emptied; the count on the next line shows that the vest is still
    // in the order.
    EXPECT_EQ(order.RemoveItem(5), 0);
    EXPECT_EQ(order.GetItemCount(5), 1);
  }
}

TEST(ShopOrderTest, RecordReadsBackByteIdenticalAndDamageIsRefused) {
  CCatalogue catalogue;
  const CItemRecord* vest = AddItem(catalogue, {5, kItemTypeClothing, 90, 6});
  const CItemRecord* rounds = AddItem(catalogue, {-2, kItemTypeAmmunition, 30, 2});
  CShopOrder order(catalogue, 19);
  order.SetExpress(true);
  order.AddItem(*vest);
  order.AddItem(*rounds);
  order.AddItem(*rounds);
  order.Place(CGameTime(77));
  // Built with another limit than the saved order, so that the check below can tell a kept limit
  // from a loaded one.
  CShopOrder reloaded(catalogue, 10);
  const FinancesFixture::Bytes bytes = FinancesFixture::ExpectSameBytesAfterReload(order, reloaded);
  // 63 bytes: 35 that do not depend on the lines, and 14 for each of two lines. The two pieces of
  // rounds share a line.
  EXPECT_EQ(bytes.size(), 6u + 29u + 2u * 14u);
  EXPECT_EQ(reloaded.GetLines(), order.GetLines());
  EXPECT_EQ(reloaded.GetDeliveryTime(), order.GetDeliveryTime());
  EXPECT_EQ(reloaded.GetLineLimit(), 10);  // not part of the record

  // Still open, unlike the placed order in the bytes, so a refused load that changed it halfway
  // would show in its state.
  CShopOrder cart(catalogue, 19);
  cart.AddItem(*vest);
  FinancesFixture::ExpectEveryTruncationRefused(cart, bytes);

  struct CDamage {
    const char* name;
    size_t offset;
    uint8_t value;
  } damages[] = {
      {"unknown version", 4, 2},
      {"state neither open nor placed", 6, 7},
      {"line without pieces", 6 + 29 + 2, 0},
  };
  for (const CDamage& damage : damages) {
    SCOPED_TRACE(damage.name);
    FinancesFixture::Bytes damaged = bytes;
    damaged[damage.offset] = damage.value;
    EXPECT_FALSE(FinancesFixture::LoadRecord(cart, damaged));
    EXPECT_EQ(cart.GetItemCount(5), 1);
    EXPECT_EQ(cart.GetState(), CShopOrder::kStateOpen);
  }
}

}  // namespace shop_order_test
