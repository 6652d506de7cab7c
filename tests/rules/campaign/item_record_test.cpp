/*
 * Checks the values CItemRecord derives when an Init method fills it, such as type, price, stack
 * size, full condition and full uses. The tests prepare the data of one item type, pass it to the
 * matching Init method and read the result through getters. Several results are narrowed to 16
 * bits, and the tests fix what comes out when a value does not fit. The last test covers
 * CCatalogue, which takes over a record on registration and refuses a second one under the same
 * index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"
#include "tests/rules/campaign/catalogue_fixture.h"

namespace item_record_test {

using namespace Logic::KS;

struct CWeaponPriceCase {
  float bestRange;
  int32_t quality;
  int32_t damage;
  int32_t burst;
  int32_t clipSize;
  int32_t price;
};

TEST(ItemRecord, weapon_price_follows_the_formula_and_rounds_down_to_a_multiple_of_five) {
  // The rows fit sqrt(bestRange) x (quality x damage / 1000 + 25 x burst + 10 x clipSize).
  // Saturation comes before rounding: the limit 2147483647 is rounded down to 2147483645.
  const CWeaponPriceCase cases[] = {
      {4.0f, 100, 30, 3, 30, 755},          // 2 x (3 + 75 + 300) = 756
      {1.0f, 9, 1000, 0, 0, 5},             // formula 9
      {1.0f, 4, 1000, 0, 0, 0},             // formula 4
      {2.0f, 0, 0, 1, 0, 35},               // sqrt 2 x 25 = 35.35
      {9.0f, 1500, 1, 0, 0, 0},             // 3 x 1.5 = 4.5
      {-1.0f, 100, 30, 3, 30, 0},           // no square root of a negative range: no price
      {1e30f, 100, 30, 3, 30, 2147483645},  // saturates instead of overflowing
  };
  for (const CWeaponPriceCase& c : cases) {
    CItemWeaponData data;
    data.bestRange = c.bestRange;
    data.quality = c.quality;
    data.damage = c.damage;
    data.burst = c.burst;
    data.clipSize = c.clipSize;
    CItemRecord record;
    record.InitWeapon(data, 3, 40);
    EXPECT_EQ(record.GetPrice(), c.price) << "range " << c.bestRange << " quality " << c.quality;
  }
}

TEST(ItemRecord, clothing_and_attachment_prices_use_integer_arithmetic) {
  CItemClothingData clothing;
  clothing.armor = 10;
  clothing.camoNight = clothing.camoUrban = clothing.camoWoods = clothing.camoDesert = 5;
  CItemRecord vest;
  vest.InitClothing(clothing, 1, 2);
  // Armour gives 15 x 10 = 150, and the four camouflage values are halved one by one, 5 / 2 = 2,
  // which adds 8. Halving their sum would give 160. Unlike weapon prices, the result is not
  // rounded to a multiple of five.
  EXPECT_EQ(vest.GetPrice(), 158);

  clothing = CItemClothingData{};
  clothing.armor = 1;
  clothing.camoNight = 3;
  clothing.camoUrban = -3;  // halves truncate toward zero
  clothing.camoWoods = 1;
  CItemRecord cap;
  cap.InitClothing(clothing, 2, 2);
  EXPECT_EQ(cap.GetPrice(), 15 + 1 - 1 + 0);

  CItemAttachmentData attachment;
  attachment.accuracy = 2;
  attachment.silencing = 3;
  CItemRecord scope;
  scope.InitAttachment(attachment, 3, 5);
  EXPECT_EQ(scope.GetPrice(), 74);
}

TEST(ItemRecord, initialisers_reset_the_record_and_set_type_and_stack_size) {
  CItemRecord record;
  const int16_t rect[4] = {1, 2, 3, 4};
  // Icon, flag and weight set before an Init method are lost, as the checks below show, so a
  // caller has to set them after it.
  record.SetIcon(5, rect);
  record.SetFlag(kItemFlagDeliverable, true);
  record.SetWeight(9);

  CItemAmmunitionData ammunition;
  ammunition.boxSize = 10;
  record.InitAmmunition(ammunition, 12, 77);
  EXPECT_EQ(record.GetType(), kItemTypeAmmunition);
  EXPECT_EQ(record.GetItemIndex(), 12);
  EXPECT_EQ(record.GetResourceId(), 77);
  EXPECT_EQ(record.GetStackSize(), 50);
  // No price is worked out for ammunition, consumables or plain items; -1 means that the record
  // has none.
  EXPECT_EQ(record.GetPrice(), -1);
  EXPECT_EQ(record.GetWeight(), -1);
  EXPECT_EQ(record.GetFlags(), 0u);
  EXPECT_EQ(record.GetIcon().index, 0);
  EXPECT_EQ(record.GetIcon().rect[2], 1);
  EXPECT_EQ(record.GetPicture().rect[3], 1);

  CItemConsumableData consumable;
  consumable.stackSize = 20;
  record.InitConsumable(consumable, 13, -1);
  EXPECT_EQ(record.GetType(), kItemTypeConsumable);
  EXPECT_EQ(record.GetStackSize(), 20);
  EXPECT_EQ(record.GetPrice(), -1);

  record.InitItem(CItemUsesData{}, 14, 1);
  EXPECT_EQ(record.GetType(), kItemTypeItem);
  EXPECT_EQ(record.GetStackSize(), 1);
  EXPECT_EQ(record.GetPrice(), -1);
}

TEST(ItemRecord, a_stack_size_that_is_not_positive_becomes_one_unit) {
  // The stack size is box size x 5 cut to 16 bits, and the check for a positive number comes after
  // the cut. So 50000 reads as -15536 and becomes 1, while 65540 reads as 4 and is kept.
  const struct {
    int32_t boxSize;
    int16_t stack;
  } cases[] = {{0, 1}, {-4, 1}, {10000, 1} /* 50000 wraps negative */, {13108, 4} /* 65540: low 16 bits */};
  for (const auto& c : cases) {
    CItemAmmunitionData ammunition;
    ammunition.boxSize = c.boxSize;
    CItemRecord record;
    record.InitAmmunition(ammunition, 1, -1);
    EXPECT_EQ(record.GetStackSize(), c.stack) << "box size " << c.boxSize;
  }
  CItemCollectibleData collectible;
  collectible.stackSize = 0;
  CItemRecord record;
  record.InitCollectible(collectible, 2, -1);
  EXPECT_EQ(record.GetStackSize(), 1);
}

TEST(ItemRecord, typed_data_condition_and_uses_answer_only_for_their_type) {
  CItemWeaponData weapon;
  // Quality is wider than the 16-bit condition made from it: 70000 - 65536 = 4464. The charges
  // further down wrap the same way, from 65537 to 1.
  weapon.quality = 70000;
  CItemRecord rifle;
  rifle.InitWeapon(weapon, 1, 1);
  EXPECT_EQ(rifle.GetMaxCondition(), 4464);
  EXPECT_EQ(rifle.GetFullUses(), 0);
  EXPECT_NE(rifle.GetWeaponData(), nullptr);
  EXPECT_EQ(rifle.GetAmmunitionData(), nullptr);
  EXPECT_EQ(rifle.GetItemData(), nullptr);

  CItemRecord vest;
  vest.InitClothing(CItemClothingData{}, 2, 1);
  EXPECT_EQ(vest.GetMaxCondition(), 100);
  EXPECT_EQ(vest.GetClothingData()->property, 2);
  EXPECT_EQ(vest.GetWeaponData(), nullptr);

  CItemUsesData uses;
  uses.charges = 65537;
  CItemRecord kit;
  kit.InitItem(uses, 3, 1);
  EXPECT_EQ(kit.GetFullUses(), 1);
  EXPECT_EQ(kit.GetMaxCondition(), 0);
  EXPECT_EQ(kit.GetConsumableData(), nullptr);
}

TEST(ItemRecord, set_flag_sets_and_clears_only_the_given_bits) {
  CItemRecord record;
  record.SetFlag(0x5, true);
  // Of the bits 0x4 and 0x1 just set, clearing the deliverable flag removes 0x1 and must leave 0x4
  // alone.
  record.SetFlag(kItemFlagDeliverable, false);
  EXPECT_EQ(record.GetFlags(), 0x4u);
}

TEST(Catalogue, registering_an_index_twice_keeps_the_first_and_counts_it_once) {
  CCatalogue catalogue;
  const CItemRecord* first = CatalogueFixture::Register(catalogue, CatalogueFixture::Weapon(5, 100, 50));
  ASSERT_NE(first, nullptr);
  auto second = CatalogueFixture::Clothing(5, 20);
  // std::move by itself moves nothing; RegisterItem empties the pointer when it accepts the
  // record. After a refusal the caller therefore still owns the record.
  EXPECT_FALSE(catalogue.RegisterItem(5, std::move(second)));
  EXPECT_NE(second, nullptr);  // refused: still the caller's
  EXPECT_EQ(catalogue.GetItem(5), first);
  EXPECT_EQ(catalogue.GetItemCount(kItemTypeWeapon), 1);
  EXPECT_EQ(catalogue.GetItemCount(kItemTypeClothing), 0);
  EXPECT_EQ(catalogue.GetItem(6), nullptr);
  EXPECT_EQ(catalogue.GetItemCount(7), 0);
}

}  // namespace item_record_test
