// The character screen opened from the combat HUD: a right click on a bag
// slot equips the weapon in it or eats the food, written into the
// mercenary's inventory at once; no item is lost or doubled on the way.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/interface/character_screen.h"
#include "client/interface/combat_hud.h"
#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/quick_bar.h"
#include "client/interface/widgets.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/tactical/player_command.h"
#include "tests/client/interface/hud/hud_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace {

using Client::Interface::CDesktop;
using Client::Interface::CPlayerCharacter;
using hud_test::CombatHudTest;
using Inventory = Logic::KS::CWorldCharacterInventory;
namespace fixtures = tactical_fixtures;

constexpr int32_t kEscapeKey = 48;

class CharacterScreenTest : public CombatHudTest {
 protected:
  CPlayerCharacter& Screen() const {
    return *dynamic_cast<CPlayerCharacter*>(m_desktop->GetOverlay(CDesktop::kCharacter));
  }
  // The member selected by its key, then the screen for the selection.
  void Open(int32_t member) {
    PressKey(member + 1);
    m_hud->OnMessage(0, Client::Interface::CCombatHUD::kCharacterScreen, 0);
    Frames(40);  // nothing on it reacts while it fades in
  }
  // A right click on the screen's slot of the bag position.
  void UseBagSlot(int32_t bagIndex) {
    const int32_t position = Screen().FindSlot(CPlayerCharacter::kBagArea, bagIndex);
    ASSERT_NE(position, -1) << bagIndex;
    const CUIWindow& slot = *Screen().GetSlots()[static_cast<size_t>(position)].first;
    ClickWindow(slot, hud_test::kRightButton);
  }
  Inventory& Bag(int32_t member) const { return Character(member).GetInventory(); }
  // A drag with the left button from one of the screen's slots to another.
  void DragSlot(int32_t fromArea, int32_t fromIndex, int32_t toArea, int32_t toIndex) {
    const int32_t from = Screen().FindSlot(fromArea, fromIndex), to = Screen().FindSlot(toArea, toIndex);
    ASSERT_NE(from, -1);
    ASSERT_NE(to, -1);
    const CUIRect& a = Screen().GetSlots()[static_cast<size_t>(from)].first->GetRect();
    const CUIRect& b = Screen().GetSlots()[static_cast<size_t>(to)].first->GetRect();
    Drag((a.left + a.right) / 2, (a.top + a.bottom) / 2, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
  // Every unit the mercenary carries, of every kind.
  int32_t Units(int32_t member) const {
    int32_t units = 0;
    for (int32_t slot = 0; slot < Inventory::kBodySlotCount; ++slot) {
      const Logic::KS::CItemSlot& value = Bag(member).GetSlot(slot, -1);
      if (value.IsOccupied()) units += std::max<int32_t>(1, value.amount);
    }
    for (int32_t bag = 0; bag < Inventory::kBagSlotCount; ++bag) {
      const Logic::KS::CItemSlot& value = Bag(member).GetSlot(Inventory::kSlotBag, bag);
      if (value.IsOccupied()) units += std::max<int32_t>(1, value.amount);
    }
    return units;
  }
};

TEST_F(CharacterScreenTest, OpensOverTheFightForTheMemberAndPausesIt) {
  Open(1);
  EXPECT_EQ(m_desktop->GetOverlay(CDesktop::kCharacter), m_desktop->GetOpenOverlay());
  EXPECT_EQ(Screen().GetCharacter(), &Character(1));
  EXPECT_TRUE(m_game->IsOverlayOpen()) << "the fight waits";
}

TEST_F(CharacterScreenTest, ARightClickOnAWeaponInTheBagEquipsItAndTheOldOneGoesToTheBag) {
  constexpr int16_t kKnife = 92;
  fixtures::AddWeapon(Logic().GetCatalogue(), kKnife, 3, 6, 0, 0, 1.0f);
  const int16_t held = Bag(0).GetSlot(Inventory::kSlotWeapon, -1).itemIndex;
  ASSERT_GT(held, 0) << "armed for the fight";
  const int32_t bagIndex = Bag(0).AddToBag(kKnife, 1, 100, 0);
  ASSERT_NE(bagIndex, -1);
  Open(0);
  UseBagSlot(bagIndex);
  EXPECT_EQ(Bag(0).GetSlot(Inventory::kSlotWeapon, -1).itemIndex, kKnife);
  EXPECT_EQ(Bag(0).CountItem(held), 1) << "the rifle is in the bag, not lost";
  EXPECT_EQ(Bag(0).CountItem(kKnife), 1) << "one knife, not two";
  EXPECT_TRUE(Screen().HasCharacterFlag(Character(0).GetName(), CPlayerCharacter::kChangedWeapon))
      << "the HUD re-arms it once the screen closes";
  // Closed, the fight goes on with the knife: the mercenary changes arms
  // and its quick bar shows the knife in the weapon slot.
  PressKey(kEscapeKey);
  Frames(2);
  EXPECT_EQ(m_desktop->GetOpenOverlay(), nullptr);
  const bool rearms = Member(0).GetCurrentCommand().GetKind() == Logic::KS::CommandKind::kChangeArmament ||
                      (!Member(0).GetQueue().empty() &&
                       Member(0).GetQueue().front().GetKind() == Logic::KS::CommandKind::kChangeArmament);
  EXPECT_TRUE(rearms);
  EXPECT_EQ(m_hud->GetQuickbar(0)->GetSlot(0)->GetShownSlot().itemIndex, kKnife);
}

TEST_F(CharacterScreenTest, ARightClickOnFoodEatsOneUnitAndRestoresEnergy) {
  ASSERT_NE(Logic().GetCatalogue().GetItem(fixtures::kFood), nullptr);
  Character(0).SetEnergy(10.0f);
  const int32_t bagIndex = Bag(0).AddToBag(fixtures::kFood, 3, 100, 0);
  ASSERT_NE(bagIndex, -1);
  Open(0);
  UseBagSlot(bagIndex);
  EXPECT_EQ(Bag(0).CountItem(fixtures::kFood), 2);
  EXPECT_GT(Character(0).GetEnergy(), 10.0f);
}

TEST_F(CharacterScreenTest, AMedikitDraggedIntoTheHandHealsAWoundedMercenaryOnceTheScreenCloses) {
  const int32_t kit = Bag(0).FindInBag(fixtures::kMedikit);
  ASSERT_NE(kit, -1);
  const int32_t units = Units(0);
  Open(0);
  // Dropped on the weapon's slot the medikit is refused: nothing moves.
  DragSlot(CPlayerCharacter::kBagArea, kit, Inventory::kSlotWeapon, 0);
  EXPECT_EQ(Bag(0).GetSlot(Inventory::kSlotWeapon, -1).itemIndex, fixtures::kRifle);
  EXPECT_EQ(Bag(0).FindInBag(fixtures::kMedikit), kit);
  // Into the hand: the grenade held there goes to the bag.
  DragSlot(CPlayerCharacter::kBagArea, kit, Inventory::kSlotHand, 0);
  EXPECT_EQ(Bag(0).GetSlot(Inventory::kSlotHand, -1).itemIndex, fixtures::kMedikit);
  EXPECT_EQ(Bag(0).CountItem(fixtures::kFragGrenade), 2);
  EXPECT_EQ(Bag(0).CountItem(fixtures::kMedikit), 1);
  EXPECT_EQ(Units(0), units) << "moved, neither lost nor doubled";
  PressKey(kEscapeKey);
  Frames(2);
  ASSERT_EQ(m_desktop->GetOpenOverlay(), nullptr);
  EXPECT_EQ(m_hud->GetQuickbar(0)->GetSlot(1)->GetShownSlot().itemIndex, fixtures::kMedikit);

  // The wounded mercenary beside him is treated with it: health comes back
  // and the quick bar shows it.
  Logic::KS::CWorldCharacter& patient = Character(1);
  const int32_t full = patient.GetValueRounded(0);
  patient.SetHealth(patient.GetHealth() / 2.0f);
  const int32_t wounded = patient.GetValueRounded(0);
  ASSERT_LT(wounded, full);
  ASSERT_TRUE(Member(0).QueueHeal(patient.GetId()));
  for (int32_t frame = 0; frame < 60 * 60 && patient.GetValueRounded(0) <= wounded; ++frame) Frame();
  Frames(2);
  EXPECT_GT(patient.GetValueRounded(0), wounded) << "treated within a minute";
  EXPECT_EQ(m_hud->GetQuickbar(1)->GetHealthBar()->GetCurrent(), patient.GetValueRounded(0));
}

}  // namespace
