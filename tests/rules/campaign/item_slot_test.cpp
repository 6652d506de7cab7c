/*
 * Checks CItemSlot, one item or stack whose meaning depends on a catalogue passed in with the
 * call. SetFromCatalogue fills a slot from a record, and the value, selling price and weight are
 * worked out from the slot together with that record. Empty slots and unknown items give 0 instead
 * of failing. Saving and loading need no catalogue, as they handle just the slot's four numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_slot.h"
#include "tests/rules/campaign/catalogue_fixture.h"

namespace item_slot_test {

using namespace Logic::KS;
namespace Fixture = CatalogueFixture;

// The parameters run index, amount, condition, uses, whereas the saved bytes hold uses before
// condition.
CItemSlot MakeSlot(int16_t index, int16_t amount, int16_t condition, int16_t uses) {
  CItemSlot slot;
  slot.itemIndex = index;
  slot.amount = amount;
  slot.condition = condition;
  slot.usesLeft = uses;
  return slot;
}

TEST(ItemSlot, a_new_slot_from_a_record_is_a_fresh_item_of_that_kind) {
  CCatalogue catalogue;
  Fixture::Register(catalogue, Fixture::Ammunition(1, 60, 30));
  Fixture::Register(catalogue, Fixture::Weapon(2, 1000, 90));
  Fixture::Register(catalogue, Fixture::ItemWithUses(3, 100, 4));
  Fixture::Register(catalogue, Fixture::Clothing(4, 50));

  // A fresh ammunition slot gets the box size of 30 units, not the stack size of 5 x 30 = 150.
  const CItemSlot box = CItemSlot().SetFromCatalogue(catalogue, 1, 1);
  EXPECT_EQ(box, MakeSlot(1, 30, 0, 0));  // always one full box
  EXPECT_EQ(CItemSlot().SetFromCatalogue(catalogue, 2, 1), MakeSlot(2, 1, 90, 0));
  EXPECT_EQ(CItemSlot().SetFromCatalogue(catalogue, 3, 1), MakeSlot(3, 1, 0, 4));
  EXPECT_EQ(CItemSlot().SetFromCatalogue(catalogue, 4, 1), MakeSlot(4, 1, 100, 0));

  // The slot starts out filled, so this shows that an unknown index clears it and does not leave
  // the old item in place.
  CItemSlot unknown = MakeSlot(2, 1, 5, 5);
  unknown.SetFromCatalogue(catalogue, 99, 1);
  EXPECT_FALSE(unknown.IsOccupied());
  EXPECT_EQ(unknown, CItemSlot());
}

TEST(ItemSlot, value_and_sell_price_scale_the_price_by_amount_uses_or_condition) {
  CCatalogue catalogue;
  Fixture::Register(catalogue, Fixture::Weapon(1, 1000, 90));
  Fixture::Register(catalogue, Fixture::Ammunition(2, 60, 10));  // stack size 50
  Fixture::Register(catalogue, Fixture::Collectible(3, 90, 1));
  Fixture::Register(catalogue, Fixture::ItemWithUses(4, 100, 4));
  Fixture::Register(catalogue, Fixture::Clothing(5, -1));
  Fixture::Register(catalogue, Fixture::ItemWithUses(6, 100, 0));  // no full uses: price unscaled

  // Weapons scale by condition, 1000 x 45 / 90 = 500, stacks by amount, 60 x 10 / 50 = 12, and
  // items with uses by what is left, 100 x 1 / 4 = 25. Except for collectibles, the selling price
  // is two thirds of the value, rounded down: 500 gives 333 and 1 gives 0. Item 6 has no full uses
  // to divide by, so its price is taken as it is.
  const struct {
    CItemSlot slot;
    int32_t value;
    int32_t sellPrice;
  } cases[] = {
      {MakeSlot(1, 1, 45, 0), 500, 333}, {MakeSlot(2, 10, 0, 0), 12, 8},
      {MakeSlot(3, 1, 0, 0), 90, 90},                                     // collectibles sell for their full value
      {MakeSlot(4, 1, 0, 1), 25, 16},    {MakeSlot(5, 1, 100, 0), 1, 0},  // no price: worth 1
      {MakeSlot(1, 1, 0, 0), 1, 0},                                       // ruined: still worth 1
      {MakeSlot(6, 1, 0, 3), 100, 66},   {CItemSlot(), 0, 0},
      {MakeSlot(77, 1, 0, 0), 0, 0},  // not in the catalogue
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.slot.GetValue(catalogue), c.value) << "item " << c.slot.itemIndex;
    EXPECT_EQ(c.slot.GetSellPrice(catalogue), c.sellPrice) << "item " << c.slot.itemIndex;
  }
}

TEST(ItemSlot, weight_counts_every_unit_of_a_stack_and_one_of_anything_else) {
  CCatalogue catalogue;
  Fixture::Register(catalogue, Fixture::Ammunition(1, 60, 10));  // weight 1
  Fixture::Register(catalogue, Fixture::Weapon(2, 100, 10));     // weight 4
  EXPECT_EQ(MakeSlot(1, 17, 0, 0).GetWeight(catalogue), 17);
  // A weapon does not stack, so the amount of 3 is ignored and the weight stays 4.
  EXPECT_EQ(MakeSlot(2, 3, 10, 0).GetWeight(catalogue), 4);
  EXPECT_EQ(CItemSlot().GetWeight(catalogue), 0);
  EXPECT_EQ(MakeSlot(9, 1, 0, 0).GetWeight(catalogue), 0);
}

TEST(ItemSlot, saves_index_amount_uses_condition_and_reads_them_back) {
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(MakeSlot(7, 1, 80, 3).Save(out));
  const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 0, 1, 0, 3, 0, 80, 0}));

  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CItemSlot loaded;
  ASSERT_TRUE(loaded.Load(in));
  EXPECT_EQ(loaded, MakeSlot(7, 1, 80, 3));

  // Seven bytes are not a slot: nothing changes.
  CBaseMemoryStreamIn shortIn(bytes.data(), 7, false, false);
  // Seven bytes are enough for index, amount and uses but not for condition, so Load must not
  // store the first three before the last one has been read.
  CItemSlot untouched = MakeSlot(1, 2, 3, 4);
  EXPECT_FALSE(untouched.Load(shortIn));
  EXPECT_EQ(untouched, MakeSlot(1, 2, 3, 4));
}

}  // namespace item_slot_test
