/*
 * Items are put into an inventory of body slots and an 18-slot bag, and the tests check where they
 * land, how many there are and what they weigh. New items enter through the bag; equipping moves
 * them to the body, and parking, taking out or dropping moves them off it. Weapon, magazine and
 * attachment depend on each other, so a call on one may return, clear or refuse another. Moves
 * that do not fit must change nothing, which is checked against copies taken beforehand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/character_inventory.h"
#include "tests/rules/campaign/world_character_fixture.h"

namespace character_inventory_test {

using namespace world_character_fixture;
using Logic::KS::CItemSlot;
using Logic::KS::CWorldCharacterInventory;
using Inv = CWorldCharacterInventory;

// The inventories look up their items in this catalogue, so it is filled before a test body runs
// and outlives the inventories made there.
class CharacterInventory : public ::testing::Test {
 protected:
  CharacterInventory() { FillCatalogue(m_catalogue); }

  // Fills the bag's non-weapon section with caps.
  void FillOtherSection(Inv& inventory) {
    // Expects the section to be empty and each cap to take a slot of its own. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    for (int32_t i = Inv::kFirstOtherBagSlot; i < Inv::kBagSlotCount; ++i)
      ASSERT_EQ(inventory.AddNewItem(kCap, false), i);
  }

  Logic::KS::CCatalogue m_catalogue;
};

TEST_F(CharacterInventory, WeaponsKeepToTheFirstThreeBagSlotsAndEverythingElseToTheRest) {
  Inv inventory(m_catalogue);
  EXPECT_EQ(inventory.AddNewItem(kRifle, false), 0);
  EXPECT_EQ(inventory.AddNewItem(kPistol, false), 1);
  EXPECT_EQ(inventory.AddNewItem(kMedikit, false), 3);
  // A knife counts as a weapon and takes the last weapon slot, although the medikit already sits
  // behind it. The sniper rifle is then refused while most of the bag is still free.
  EXPECT_EQ(inventory.AddNewItem(kKnife, false), 2);
  EXPECT_EQ(inventory.AddNewItem(kSniper, false), -1);
  EXPECT_EQ(inventory.FindInBag(kSniper), -1);
  EXPECT_EQ(inventory.AddToBag(999, 1, 0, 0), -1);  // unknown kind
  // Three weapons at 3000 and the medikit at 200; the refused items add no weight.
  EXPECT_EQ(inventory.GetCarriedWeight(), 3 * 3000 + 200);
}

TEST_F(CharacterInventory, SlotNumbersNameBodySlotsTheBagOrNothing) {
  Inv inventory(m_catalogue);
  inventory.AddToBag(kFood, 3, 0, 0);  // bag 3
  // Slot number 11 reaches the bag just as 17 and kSlotBag do, so these coins land in bag slot 0.
  inventory.SetSlot(11, 0, MakeSlot(kCoin, 4, 0, 0));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, 3).itemIndex, kFood);
  EXPECT_EQ(inventory.GetSlot(17, 3).itemIndex, kFood);
  EXPECT_EQ(inventory.GetAmount(Inv::kSlotBag), 4);  // bag slot 0
  EXPECT_EQ(inventory.GetItemRecord(Inv::kSlotBag, 0), m_catalogue.GetItem(kCoin));
  // Writes to no slot or past the last bag index, 17, are ignored, so the coin count below stays
  // at 4.
  inventory.SetSlot(Inv::kNoSlot, 0, MakeSlot(kCoin, 4, 0, 0));
  inventory.SetSlot(Inv::kSlotBag, 18, MakeSlot(kCoin, 4, 0, 0));
  EXPECT_EQ(inventory.GetItemRecord(Inv::kNoSlot, 0), nullptr);
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotBag, -1).IsOccupied());
  EXPECT_EQ(inventory.CountItem(kCoin), 4);
  EXPECT_EQ(inventory.GetCarriedWeight(), 3 * 50 + 4);

  Inv copy(m_catalogue);
  // For the bag slot number the comparison covers all bag slots: changing a single stack further
  // down makes the bags differ. The weapon slots are equal because both are empty.
  EXPECT_FALSE(copy.IsSlotEqual(inventory, Inv::kSlotBag));
  EXPECT_TRUE(copy.IsSlotEqual(inventory, Inv::kSlotWeapon));
  copy.CopySlotsFrom(inventory);
  EXPECT_TRUE(copy.IsSlotEqual(inventory, Inv::kSlotBag));
  EXPECT_EQ(copy.GetCarriedWeight(), inventory.GetCarriedWeight());
  copy.SetSlot(Inv::kSlotBag, 0, MakeSlot(kCoin, 5, 0, 0));
  EXPECT_FALSE(copy.IsSlotEqual(inventory, Inv::kSlotBag));
}

TEST_F(CharacterInventory, StacksFillUpBeforeTheRestTakesAFreeSlot) {
  Inv inventory(m_catalogue);
  inventory.AddNewItem(kMedikit, false);  // bag 3
  ASSERT_EQ(inventory.AddToBag(kAmmo9, 40, 0, 0), 4);
  // A stack holds 50 rounds: 10 of the 25 fill up slot 4 and 15 go to slot 5. The result is the
  // slot that took the last units.
  EXPECT_EQ(inventory.AddToBag(kAmmo9, 25, 0, 0), 5);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, 4).amount, 50);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, 5).amount, 15);
  EXPECT_EQ(inventory.CountItem(kAmmo9), 65);
  EXPECT_EQ(inventory.GetCarriedWeight(), 200 + 65 * 10);

  // Only stack room left: the bag index that took the last units answers.
  Inv full(m_catalogue);
  FillOtherSection(full);
  // One box is 10 rounds, so slots 9 and 12 have room for 40 more each.
  full.SetSlot(Inv::kSlotBag, 9, CItemSlot().SetFromCatalogue(m_catalogue, kAmmo9, 1));
  full.SetSlot(Inv::kSlotBag, 12, CItemSlot().SetFromCatalogue(m_catalogue, kAmmo9, 1));
  int16_t unplaced = 0;
  // AddToBag may place only part of an amount: 80 of 100 fit and 20 are reported as unplaced. The
  // count is 100 because 20 rounds were there before.
  EXPECT_EQ(full.AddToBag(kAmmo9, 100, 0, 0, &unplaced), 12);
  EXPECT_EQ(unplaced, 20);
  EXPECT_EQ(full.CountItem(kAmmo9), 100);
}

TEST_F(CharacterInventory, RemovingSplittingAndConsumingKeepCountsAndWeight) {
  Inv inventory(m_catalogue);
  inventory.AddToBag(kFood, 5, 0, 0);
  inventory.AddToBag(kFood, 4, 0, 0);
  inventory.AddNewItem(kCap, false);
  inventory.AddNewItem(kCap, false);
  // 5 + 4 = 9 less 7 leaves 2. The result is the number really removed, so asking for 5 of the 2
  // caps below answers 2.
  EXPECT_EQ(inventory.RemoveFromBag(kFood, 7), 7);
  EXPECT_EQ(inventory.CountItem(kFood), 2);
  EXPECT_EQ(inventory.RemoveFromBag(kCap, 5), 2);
  EXPECT_EQ(inventory.RemoveFromBag(kFood, 5), 2);
  EXPECT_EQ(inventory.GetCarriedWeight(), 0);

  const int32_t coins = inventory.AddToBag(kCoin, 10, 0, 0);
  // A split only moves units into another slot, leaving 6 here and 10 in total. It must leave
  // something on both sides, so splitting off all 6 or 0 is refused, as is a single medikit.
  EXPECT_TRUE(inventory.SplitStack(Inv::kSlotBag, coins, 4));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, coins).amount, 6);
  EXPECT_EQ(inventory.CountItem(kCoin), 10);
  EXPECT_FALSE(inventory.SplitStack(Inv::kSlotBag, coins, 6));
  EXPECT_FALSE(inventory.SplitStack(Inv::kSlotBag, coins, 0));
  const int32_t kit = inventory.AddNewItem(kMedikit, false);
  EXPECT_FALSE(inventory.SplitStack(Inv::kSlotBag, kit, 1));

  // A medikit's last use empties its slot.
  inventory.SetSlot(Inv::kSlotBag, kit, MakeSlot(kMedikit, 1, 0, 1));
  EXPECT_TRUE(inventory.ConsumeUse(Inv::kSlotBag, kit));
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotBag, kit).IsOccupied());
  EXPECT_FALSE(inventory.ConsumeUse(Inv::kSlotBag, kit));
  // Coins have no uses, so they are left alone; ConsumeOne is the call that takes units from a
  // stack.
  EXPECT_FALSE(inventory.ConsumeUse(Inv::kSlotBag, coins));

  const int32_t food = inventory.AddToBag(kFood, 1, 0, 0);
  EXPECT_TRUE(inventory.ConsumeOne(Inv::kSlotBag, food));
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotBag, food).IsOccupied());
  // The food and the medikit are gone again, so what is left is 10 coins at a weight of 1 each.
  EXPECT_EQ(inventory.GetCarriedWeight(), 10);
}

TEST_F(CharacterInventory, StartingItemsLeaveTheWeaponEquippedLoadedAndAForeignAttachmentInTheBag) {
  // The silencer comes first and does not fit the rifle, and sunglasses and gas mask compete for
  // one body slot. The order matters: the sunglasses come first and keep the slot.
  const int16_t items[] = {kSilencer, kRifle, kAmmo9, kAmmo9, kTorso, kSunglasses, kGasMask, kMedikit};
  const Inv inventory(m_catalogue, items);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotWeapon, 0).itemIndex, kRifle);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotWeapon, 0).condition, 100);
  // Both boxes of 10 go into the magazine, so none is left in the bag and the ammunition count of
  // 20 comes from the loaded rounds alone.
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0), (MakeSlot(kAmmo9, 20, 0, 0)));
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotAttachment, 0).IsOccupied());
  EXPECT_NE(inventory.FindInBag(kSilencer), -1);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotTorso, 0).itemIndex, kTorso);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotGlasses, 0).itemIndex, kSunglasses);
  EXPECT_NE(inventory.FindInBag(kGasMask), -1);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotHand, 0), (MakeSlot(kMedikit, 1, 0, 3)));
  EXPECT_EQ(inventory.FindInBag(kAmmo9), -1);
  EXPECT_EQ(inventory.CountAmmunition(), 20);
  EXPECT_EQ(inventory.GetCarriedWeight(), 3000 + 200 + 10 * 20 + 500 * 3 + 100);
}

TEST_F(CharacterInventory, EquippingAnotherCalibreReturnsTheRoundsAndReloadFillsTheNewMagazine) {
  const int16_t items[] = {kPistol, kAmmo13};
  Inv inventory(m_catalogue, items);
  ASSERT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0), (MakeSlot(kAmmo13, 12, 0, 0)));
  for (int i = 0; i < 4; ++i) inventory.AddNewItem(kAmmo9, false);
  const int32_t rifle = inventory.AddNewItem(kRifle, false);
  // The 12 loaded rounds do not fit the rifle, so they return to the bag together with the pistol.
  // The magazine then shows the new kind with 0 rounds until a reload.
  ASSERT_TRUE(inventory.EquipFromBag(Inv::kSlotWeapon, rifle));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotWeapon, 0).itemIndex, kRifle);
  // The lower index of the two calibre-9 kinds marks the empty magazine.
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0), (MakeSlot(kAmmo9, 0, 0, 0)));
  EXPECT_EQ(inventory.CountItem(kAmmo13), 12);
  EXPECT_NE(inventory.FindInBag(kPistol), -1);
  EXPECT_TRUE(inventory.IsMagazineBelow(0.3f));

  // Four boxes gave 40 rounds: 30 fill the magazine and 10 stay in the bag. Both counts stay at 40
  // because they include the loaded rounds.
  EXPECT_TRUE(inventory.Reload());
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0).amount, 30);
  EXPECT_EQ(inventory.CountItem(kAmmo9), 40);
  EXPECT_EQ(inventory.CountAmmunition(), 40);
  EXPECT_FALSE(inventory.IsMagazineBelow(0.3f));

  // Firing to the last round keeps the magazine's kind at 0 rounds.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(inventory.ConsumeOne(Inv::kSlotAmmunition, 0));
  // An empty magazine refuses another shot, yet its slot stays occupied, unlike a bag slot that
  // loses its last unit.
  EXPECT_FALSE(inventory.ConsumeOne(Inv::kSlotAmmunition, 0));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0), (MakeSlot(kAmmo9, 0, 0, 0)));
  EXPECT_TRUE(inventory.IsMagazineBelow(0.3f));

  // A limited refill.
  EXPECT_TRUE(inventory.FillFromBag(Inv::kSlotAmmunition, 4));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0).amount, 4);
  EXPECT_TRUE(inventory.IsMagazineBelow(0.3f));  // 4 / 30
  // With the bag out of rounds a reload keeps what is loaded.
  inventory.RemoveFromBag(kAmmo9, 100);
  // Reload answers true although no round moves, so its result does not tell whether the magazine
  // gained anything.
  EXPECT_TRUE(inventory.Reload());
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0).amount, 4);
}

TEST_F(CharacterInventory, KnivesCountNoAmmunitionAndNeverNeedReloading) {
  const int16_t items[] = {kKnife, kAmmo9};
  Inv inventory(m_catalogue, items);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotWeapon, 0).itemIndex, kKnife);
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotAmmunition, 0).IsOccupied());
  // The box of rounds given at the start does not count, because a knife takes no ammunition.
  EXPECT_EQ(inventory.CountAmmunition(), 0);
  // Even a limit of 1.0, which any partly filled magazine would fall under, does not ask for a
  // reload.
  EXPECT_FALSE(inventory.IsMagazineBelow(1.0f));
  EXPECT_FALSE(inventory.Reload());
  const Logic::KS::CItemRecord* ammunition = m_catalogue.GetItem(kAmmo9);
  EXPECT_FALSE(inventory.CanEquip(*ammunition));
}

TEST_F(CharacterInventory, TakingOutTheWeaponReturnsTheLoadedRoundsFirst) {
  const int16_t items[] = {kRifle, kAmmo9};
  Inv inventory(m_catalogue, items);
  // Only the weapon is handed to the caller. The 10 loaded rounds go to the bag, which is why a
  // weight of 100 remains.
  const CItemSlot weapon = inventory.TakeOut(Inv::kSlotWeapon, 0);
  EXPECT_EQ(weapon.itemIndex, kRifle);
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotWeapon, 0).IsOccupied());
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotAmmunition, 0).IsOccupied());
  EXPECT_EQ(inventory.CountItem(kAmmo9), 10);
  EXPECT_EQ(inventory.GetCarriedWeight(), 100);
  EXPECT_FALSE(inventory.TakeOut(Inv::kNoSlot, 0).IsOccupied());
}

TEST_F(CharacterInventory, AStackThatDoesNotFitStaysWhereItWas) {
  const int16_t items[] = {kRifle, kAmmo9, kAmmo9, kAmmo9};
  Inv inventory(m_catalogue, items);
  ASSERT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0).amount, 30);
  // Caps block the whole non-weapon section, so the only place for rounds is the stack set up
  // next, with 50 - 45 = 5 free.
  FillOtherSection(inventory);
  inventory.SetSlot(Inv::kSlotBag, 17, MakeSlot(kAmmo9, 45, 0, 0));  // room for 5 of 30

  // With -1 the inventory picks the bag place itself. The 30 rounds move together or not at all,
  // so the 5 that would fit stay loaded too.
  EXPECT_FALSE(inventory.MoveToBag(Inv::kSlotAmmunition, -1));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0).amount, 30);
  EXPECT_EQ(inventory.CountItem(kAmmo9), 75);

  // Taking out the weapon cannot return the rounds either: the weapon stays
  // with its magazine and nothing is taken.
  const Inv before = inventory;
  // The refusal shows as an empty slot in the result, so a caller can tell it from a weapon taken
  // out.
  EXPECT_FALSE(inventory.TakeOut(Inv::kSlotWeapon, 0).IsOccupied());
  for (int32_t slot = 0; slot < Inv::kBodySlotCount; ++slot) EXPECT_TRUE(inventory.IsSlotEqual(before, slot)) << slot;
  EXPECT_EQ(inventory.CountItem(kAmmo9), 75);
  EXPECT_EQ(inventory.GetCarriedWeight(), before.GetCarriedWeight());

  // Nor may another calibre be equipped over the loaded rounds.
  const int32_t pistol = inventory.AddNewItem(kPistol, false);
  ASSERT_NE(pistol, -1);
  const Inv withPistol = inventory;
  // The pistol uses another calibre, so equipping it would first have to send the 30 loaded rounds
  // to the bag.
  EXPECT_FALSE(inventory.EquipFromBag(Inv::kSlotWeapon, pistol));
  for (int32_t slot = 0; slot < Inv::kBodySlotCount; ++slot)
    EXPECT_TRUE(inventory.IsSlotEqual(withPistol, slot)) << slot;
  for (int32_t i = 0; i < Inv::kBagSlotCount; ++i)
    EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, i), withPistol.GetSlot(Inv::kSlotBag, i)) << i;
  EXPECT_EQ(inventory.GetCarriedWeight(), withPistol.GetCarriedWeight());
  EXPECT_EQ(inventory.CountAmmunition(), 75);
  // Parked without its rounds, the rifle leaves them loaded; the pistol
  // first in the bag cannot be readied over them either.
  ASSERT_TRUE(inventory.MoveToBag(Inv::kSlotWeapon, 2));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAmmunition, 0).amount, 30);
  EXPECT_FALSE(inventory.EquipFirstWeapon());
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotWeapon, 0).IsOccupied());
  // The rifle fits the rounds still loaded, so nothing has to return to the bag and the move
  // succeeds.
  ASSERT_TRUE(inventory.EquipFromBag(Inv::kSlotWeapon, 2));
  EXPECT_EQ(inventory.CountAmmunition(), 75);

  // A new box that only partly fits is refused whole, equipped or not.
  EXPECT_EQ(inventory.AddNewItem(kAmmo9, false), -1);
  // A box has 10 rounds and only 5 fit. Unlike AddToBag, AddNewItem places no part of it.
  EXPECT_EQ(inventory.AddNewItem(kAmmo9, true), -1);
  EXPECT_EQ(inventory.CountItem(kAmmo9), 75);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, 17).amount, 45);
  // Room for the whole box: it goes in.
  inventory.SetSlot(Inv::kSlotBag, 17, MakeSlot(kAmmo9, 40, 0, 0));
  // 40 + 10 fills the stack to exactly 50, and with the 30 loaded rounds the count is 80.
  EXPECT_EQ(inventory.AddNewItem(kAmmo9, false), 17);
  EXPECT_EQ(inventory.CountItem(kAmmo9), 80);
  inventory.SetSlot(Inv::kSlotBag, 17, MakeSlot(kAmmo9, 45, 0, 0));

  // With room for all of them they move.
  inventory.SetSlot(Inv::kSlotBag, 16, MakeSlot(kAmmo9, 20, 0, 0));
  // Slot 16 has room for 30 and slot 17 for 5, so the 30 rounds fit when spread over two stacks:
  // 30 + 45 + 20 = 95 in all.
  EXPECT_TRUE(inventory.MoveToBag(Inv::kSlotAmmunition, -1));
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotAmmunition, 0).IsOccupied());
  EXPECT_EQ(inventory.CountItem(kAmmo9), 95);
}

TEST_F(CharacterInventory, EquippingOverAFullBagSwapsThroughTheFreedSlot) {
  Inv inventory(m_catalogue);
  FillOtherSection(inventory);
  inventory.SetSlot(Inv::kSlotCap, 0, CItemSlot().SetFromCatalogue(m_catalogue, kCap, 1));
  inventory.SetSlot(Inv::kSlotBag, 8, MakeSlot(kCap, 1, 40, 0));
  // No bag slot is free, but the worn cap can go where the new one came from. Conditions 100 and
  // 40 tell the two caps apart.
  ASSERT_TRUE(inventory.EquipFromBag(Inv::kSlotCap, 8));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotCap, 0).condition, 40);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, 8).condition, 100);

  // A given bag slot swaps only with an item of the same body slot.
  inventory.SetSlot(Inv::kSlotBag, 9, CItemSlot().SetFromCatalogue(m_catalogue, kMedikit, 1));
  // The medikit in slot 9 cannot be worn in the cap's place, so the exchange is refused; the cap
  // in slot 10 can.
  EXPECT_FALSE(inventory.MoveToBag(Inv::kSlotCap, 9));
  EXPECT_TRUE(inventory.MoveToBag(Inv::kSlotCap, 10));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotCap, 0).condition, 100);

  // A new item for a free body slot equips through the section's first slot.
  EXPECT_EQ(inventory.AddNewItem(kTorso, true), 3);
  // The full bag does not stop the new item: the torso goes to the body and the cap from slot 3 is
  // back in its place. The returned 3 is the bag slot used on the way, not where the torso ends
  // up.
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotTorso, 0).itemIndex, kTorso);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, 3).itemIndex, kCap);
}

TEST_F(CharacterInventory, WeaponsMayBeParkedOnlyInTheWeaponSection) {
  const int16_t items[] = {kRifle, kRifleScope};
  Inv inventory(m_catalogue, items);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAttachment, 0).itemIndex, kRifleScope);
  // Bag slot 5 belongs to the section for other items, so it is refused even though it is free.
  EXPECT_FALSE(inventory.MoveToBag(Inv::kSlotWeapon, 5));
  EXPECT_TRUE(inventory.MoveToBag(Inv::kSlotWeapon, 2));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotBag, 2).itemIndex, kRifle);
  // Without a weapon the empty magazine goes and the scope may stay.
  EXPECT_FALSE(inventory.GetSlot(Inv::kSlotAmmunition, 0).IsOccupied());
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotAttachment, 0).itemIndex, kRifleScope);
  // With no weapon equipped there is nothing the silencer could fail to fit. Once the rifle is
  // back, the same question is answered with no.
  EXPECT_TRUE(inventory.CanEquip(*m_catalogue.GetItem(kSilencer)));

  EXPECT_TRUE(inventory.EquipFirstWeapon());
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotWeapon, 0).itemIndex, kRifle);
  EXPECT_FALSE(inventory.CanEquip(*m_catalogue.GetItem(kSilencer)));
  // Ammunition is judged by the equipped weapon: the rifle takes kAmmo9 but not kAmmo13.
  EXPECT_FALSE(inventory.CanEquip(*m_catalogue.GetItem(kAmmo13)));
  EXPECT_TRUE(inventory.CanEquip(*m_catalogue.GetItem(kAmmo9)));
  EXPECT_FALSE(inventory.CanEquip(*m_catalogue.GetItem(kFood)));
  // The only weapon is already equipped, so the bag has none left to ready.
  EXPECT_FALSE(inventory.EquipFirstWeapon());
}

TEST_F(CharacterInventory, ReadyingAnItemOfAKindMovesTheFirstMatchIntoTheHand) {
  Inv inventory(m_catalogue);
  inventory.AddNewItem(kCrowbar, false);
  inventory.AddNewItem(kGrenade, false);
  // Both arguments have to match, so 1 with 1 finds nothing while 1 with 2 finds the grenade. A
  // second argument of -1 accepts any.
  EXPECT_FALSE(inventory.ReadyItemOfKind(1, 1));
  EXPECT_TRUE(inventory.ReadyItemOfKind(1, 2));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotHand, 0).itemIndex, kGrenade);
  EXPECT_TRUE(inventory.ReadyItemOfKind(5, -1));
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotHand, 0).itemIndex, kCrowbar);
  // The only crowbar is already in the hand, and the call still succeeds.
  EXPECT_TRUE(inventory.ReadyItemOfKind(5, 2));
  EXPECT_FALSE(inventory.ReadyItemOfKind(0, -1));
}

TEST_F(CharacterInventory, ArmourAndCamouflageAddUpOverTheWornClothing) {
  const int16_t items[] = {kCap, kTorso, kVest, kLegs, kFeet, kGasMask};
  Inv inventory(m_catalogue, items);
  // Each sum lists what the worn pieces give to one zone. Zone 5 is expected to be zones 0 to 2
  // together: 6 + 30 + 6 = 42.
  const int32_t armour[] = {5 + 1, 10 + 20, 4 + 2, 4 + 2, 0, 5 + 1 + 10 + 20 + 4 + 2, 0};
  for (int32_t zone = 0; zone < 7; ++zone) EXPECT_EQ(inventory.GetArmor(zone), armour[zone]) << zone;
  // Camouflage values: cap 1, torso 10, legs 5, the rest 0, each +1 per terrain;
  // kind 4 is the worn clothing's property values, other kinds nothing.
  int32_t properties = 0;
  // Slots without clothing give a null pointer and are skipped.
  for (int32_t slot = 0; slot < Inv::kBodySlotCount; ++slot)
    if (const Logic::KS::CItemClothingData* clothing = inventory.GetClothing(slot)) properties += clothing->property;
  // Makes sure kind 4 is really tested: with a sum of 0 it could not be told from the kinds that
  // give nothing.
  ASSERT_GT(properties, 0);
  // The base is 1 + 10 + 5 = 16. Six pieces are worn, so each terrain step adds 6.
  const int32_t camouflage[] = {16, 16 + 6, 16 + 12, 16 + 18, properties, 0, 0};
  for (int32_t kind = -1; kind < 6; ++kind) {
    // Kind -1 is mapped to the last entry, so it is expected to give 0 like kind 5.
    EXPECT_EQ(inventory.GetCamouflage(kind), camouflage[kind < 0 ? 6 : kind]) << kind;
  }
  // 100 - 150 would be -50; the condition stops at 0.
  inventory.AddCondition(Inv::kSlotCap, -150);
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotCap, 0).condition, 0);
}

TEST_F(CharacterInventory, DroppingEverythingCopiesTheBodyAndEmptiesTheBag) {
  const int16_t items[] = {kRifle, kAmmo9, kAmmo9, kTorso, kFood};
  Inv inventory(m_catalogue, items);
  std::vector<CItemSlot> dropped;
  inventory.DropAll(dropped);
  // The two boxes make one entry, because both were loaded into the magazine.
  EXPECT_EQ(dropped.size(), 4u);  // rifle, magazine, torso, food
  // The body slots keep their items while copies go into the list, yet the carried weight ends at
  // 0. After a drop the weight no longer matches what the slots show.
  EXPECT_EQ(inventory.GetSlot(Inv::kSlotWeapon, 0).itemIndex, kRifle);
  EXPECT_EQ(inventory.FindInBag(kFood), -1);
  EXPECT_EQ(inventory.GetCarriedWeight(), 0);
}

TEST_F(CharacterInventory, LootDropsByChanceAtARandomConditionAndAlwaysDropsBagAndRounds) {
  const int16_t items[] = {kRifle, kAmmo9, kTorso, kLegs, kFeet, kCap, kFood};
  int weaponsDropped = 0;
  int weaponsKept = 0;
  // A single seed shows only one outcome, so many are tried, each with a fresh inventory because
  // the drop rolls new conditions for the items.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Inv inventory(m_catalogue, items);
    CBaseRandom random(seed);
    std::vector<CItemSlot> dropped;
    inventory.DropLoot(dropped, random, 1.0f);
    // Read after the drop: the rolled condition is written back to the body slot, so it can be
    // compared with that of the dropped copy.
    const int16_t condition = inventory.GetSlot(Inv::kSlotWeapon, 0).condition;
    EXPECT_LT(condition, 100);
    EXPECT_GE(condition, 0);
    bool weapon = false;
    bool rounds = false;
    bool food = false;
    for (const CItemSlot& slot : dropped) {
      EXPECT_NE(slot.itemIndex, kCap);
      if (slot.itemIndex == kRifle) {
        weapon = true;
        EXPECT_EQ(slot.condition, condition);
      }
      if (slot.itemIndex == kAmmo9) rounds = slot.amount == 10;
      if (slot.itemIndex == kFood) food = true;
      if (slot.itemIndex == kTorso || slot.itemIndex == kLegs || slot.itemIndex == kFeet) {
        EXPECT_GT(slot.condition, 10);
      }
    }
    // The weapon drops exactly when its rolled condition is above 6; for clothing the limit
    // checked above is 10. The cap is not dropped for any of these seeds.
    EXPECT_EQ(weapon, condition > 6) << seed;
    (weapon ? weaponsDropped : weaponsKept)++;
    EXPECT_TRUE(rounds);
    EXPECT_TRUE(food);
    EXPECT_EQ(inventory.GetCarriedWeight(), 0);

    // The same seed drops the same things.
    Inv twin(m_catalogue, items);
    // Equal results need the same random draws in the same order, so a change to the order of
    // rolls that affects the drop shows up here only if it differs between runs.
    CBaseRandom twinRandom(seed);
    std::vector<CItemSlot> twinDropped;
    twin.DropLoot(twinDropped, twinRandom, 1.0f);
    EXPECT_EQ(twinDropped, dropped);
  }
  // Without both outcomes among the seeds, the check of the weapon rule would have covered only
  // one side.
  EXPECT_GT(weaponsDropped, 0);
  EXPECT_GT(weaponsKept, 0);

  Inv inventory(m_catalogue, items);
  CBaseRandom random(7);
  std::vector<CItemSlot> dropped;
  // A chance of 0 holds back the worn items and the weapon, but bag contents and loaded rounds do
  // not depend on it.
  inventory.DropLoot(dropped, random, 0.0f);
  EXPECT_EQ(dropped.size(), 2u);  // the rounds and the food
}

TEST_F(CharacterInventory, RecordRoundTripsByteForByteAndDamagedRecordsChangeNothing) {
  const int16_t items[] = {kRifle, kAmmo9, kAmmo9, kTorso, kFood, kMedikit, kSilencer};
  Inv inventory(m_catalogue, items);
  CBaseMemoryStreamOut first;
  ASSERT_TRUE(inventory.Save(first));
  const std::vector<uint8_t> bytes = BytesOf(first);
  // 6 bytes of header, 8 bytes for each of 28 slots, of which 18 are the bag, and 4 bytes at the
  // end.
  ASSERT_EQ(bytes.size(), 6u + 28u * 8u + 4u);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)),
            (std::vector<uint8_t>{0x76, 0x6E, 0x69, 0x63, 0x01, 0x00}));
  // Body slot 0 in the saved order: index, amount, uses, condition.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 14)),
            (std::vector<uint8_t>{kRifle, 0, 1, 0, 0, 0, 100, 0}));

  Inv loaded(m_catalogue);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(loaded.Load(in));
  EXPECT_EQ(loaded.GetCarriedWeight(), inventory.GetCarriedWeight());
  CBaseMemoryStreamOut second;
  ASSERT_TRUE(loaded.Save(second));
  // Comparing the second save with the first covers every stored field of all slots at once.
  EXPECT_EQ(BytesOf(second), bytes);

  // Cuts into the last 4 bytes, so all slots can be read before the load fails. Slots applied
  // while reading would already have been changed by then.
  std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 2);
  Inv untouched(m_catalogue, items);
  CBaseMemoryStreamIn truncatedIn(truncated.data(), static_cast<uint32_t>(truncated.size()), false, false);
  EXPECT_FALSE(untouched.Load(truncatedIn));
  CBaseMemoryStreamOut third;
  ASSERT_TRUE(untouched.Save(third));
  // The inventory was built from the same items, so after the refused load it must still save to
  // the same bytes.
  EXPECT_EQ(BytesOf(third), bytes);
}

}  // namespace character_inventory_test
