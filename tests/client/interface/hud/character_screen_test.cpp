// The character screen opened from the combat HUD: a right click on a bag
// slot equips the weapon in it or eats the food, written into the
// mercenary's inventory at once; no item is lost or doubled on the way.
#include <gtest/gtest.h>

#include "client/interface/character_screen.h"
#include "client/interface/combat_hud.h"
#include "client/interface/desktop.h"
#include "client/interface/inventory_slots.h"
#include "client/interface/quick_bar.h"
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
  CPlayerCharacter& Screen() const { return *dynamic_cast<CPlayerCharacter*>(m_desktop->GetOverlay(CDesktop::kCharacter)); }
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

}  // namespace
