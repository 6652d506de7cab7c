// The quick bars over the running level: one per member of the selected
// squad with portrait, health, ammunition and quick slots, following the
// fight as the mercenaries are hit and reload.
#include <gtest/gtest.h>

#include "client/interface/inventory_slots.h"
#include "client/interface/live_portrait.h"
#include "client/interface/quick_bar.h"
#include "code_shared/display/main.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/tactical/player_action.h"
#include "tests/client/interface/hud/hud_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace {

using Client::Interface::CPlayerQuickbar;
using hud_test::CombatHudTest;
using Inventory = Logic::KS::CWorldCharacterInventory;

// Rounds the character carries: in the magazine and in the bag's boxes.
int32_t Rounds(const Logic::KS::CWorldCharacter& character) {
  return character.GetInventory().CountItem(tactical_fixtures::kAmmo9);
}

TEST_F(CombatHudTest, EachMemberOfTheSelectedSquadHasAQuickBarWithItsSlots) {
  Frames(3);
  for (int32_t row = 0; row < Client::Interface::CCombatHUD::kRows; ++row) {
    CPlayerQuickbar* bar = m_hud->GetQuickbar(row);
    ASSERT_NE(bar, nullptr);
    if (row >= 3) {
      EXPECT_FALSE(bar->IsVisible()) << row;
      continue;
    }
    ASSERT_TRUE(bar->IsVisible()) << row;
    EXPECT_EQ(bar->GetCharacterId(), Character(row).GetId()) << row;
    EXPECT_EQ(bar->GetElements().GetWindow(CPlayerQuickbar::kName) != nullptr, true);
    const auto* weapon = bar->GetSlot(0)->GetShownRecord();
    const auto* hand = bar->GetSlot(1)->GetShownRecord();
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(weapon->GetItemIndex(), tactical_fixtures::kRifle);
    EXPECT_EQ(hand->GetItemIndex(), tactical_fixtures::kFragGrenade);
    EXPECT_EQ(bar->GetSlot(2)->GetAmountText(), "30/30") << "the loaded rounds against the magazine";
    EXPECT_EQ(bar->GetHealthBar()->GetCurrent(), Character(row).GetValueRounded(0));
    EXPECT_NE(bar->GetPortraitButton()->GetImageTexture(), nullptr) << "the live portrait's picture";
  }
}

// A new game or a load ends the world the fight's characters belong to:
// the rows and their portraits let them go, and nothing draws them again
// before the next level's squad is shown.
TEST_F(CombatHudTest, WhenTheWorldEndsTheRowsAndTheirPortraitsLetGoOfItsCharacters) {
  Frames(3);
  ASSERT_TRUE(m_hud->GetQuickbar(0)->IsVisible());
  ASSERT_TRUE(m_hud->GetPortrait(0)->HasCharacter());
  m_desktop->ReleaseWorld();
  std::vector<int32_t> renders;
  for (int32_t row = 0; row < Client::Interface::CCombatHUD::kRows; ++row) {
    EXPECT_FALSE(m_hud->GetQuickbar(row)->IsVisible()) << row;
    EXPECT_FALSE(m_hud->GetPortrait(row)->HasCharacter()) << row;
    renders.push_back(m_hud->GetPortrait(row)->GetRenderCount());
  }
  m_desktop->PreRender();
  for (int32_t row = 0; row < Client::Interface::CCombatHUD::kRows; ++row)
    EXPECT_EQ(m_hud->GetPortrait(row)->GetRenderCount(), renders[static_cast<size_t>(row)]) << row;
  // The squad still in the level comes back on the next frame.
  Frames(1);
  EXPECT_TRUE(m_hud->GetQuickbar(0)->IsVisible());
  EXPECT_TRUE(m_hud->GetPortrait(0)->HasCharacter());
}

// Frames that leave the window undrawn still draw the quick bars' faces
// into their own pictures, once a frame as a drawn frame does: a head's pose
// follows its clip from one drawing to the next, so a face skipped in the
// undrawn frames would come out another in the next picture.
TEST_F(CombatHudTest, UndrawnFramesDrawThePortraitsOnceAFrameAsDrawnFramesDo) {
  Frames(2);
  std::vector<int32_t> renders;
  for (int32_t row = 0; row < 3; ++row) {
    ASSERT_TRUE(m_hud->GetQuickbar(row)->IsVisible()) << row;
    renders.push_back(m_hud->GetPortrait(row)->GetRenderCount());
    ASSERT_GT(renders.back(), 0) << row;
  }
  CDspMain::SetWindowDrawsDiscarded(true);
  Frames(5);
  CDspMain::SetWindowDrawsDiscarded(false);
  for (int32_t row = 0; row < 3; ++row)
    EXPECT_EQ(m_hud->GetPortrait(row)->GetRenderCount(), renders[static_cast<size_t>(row)] + 5) << row;
  Frames(1);
  for (int32_t row = 0; row < 3; ++row)
    EXPECT_EQ(m_hud->GetPortrait(row)->GetRenderCount(), renders[static_cast<size_t>(row)] + 6) << row;
}

TEST_F(CombatHudTest, AHitMakesThePortraitFlashAndTheHealthBarFall) {
  Frames(2);
  // One mercenary fires at another until the shot lands (the raider falls
  // to the squad's first shots before it fires back).
  ASSERT_TRUE(Member(1).QueueAttackRepeated(Character(0).GetId(), 1));
  std::vector<int32_t> health;
  for (int32_t i = 0; i < 3; ++i) health.push_back(Character(i).GetValueRounded(0));
  int32_t hit = -1;
  for (int32_t frame = 0; frame < 60 * 60 && hit == -1; ++frame) {
    Frame();
    for (int32_t i = 0; i < 3 && hit == -1; ++i)
      if (Character(i).GetValueRounded(0) < health[static_cast<size_t>(i)]) hit = i;
  }
  ASSERT_NE(hit, -1) << "nobody was hit within a minute";
  CPlayerQuickbar& bar = *m_hud->GetQuickbar(hit);
  EXPECT_GT(bar.GetPortraitButton()->GetFlashTime(), 0.0f);
  EXPECT_EQ(bar.GetHealthBar()->GetCurrent(), Character(hit).GetValueRounded(0));
  EXPECT_LT(bar.GetHealthBar()->GetCurrent(), health[static_cast<size_t>(hit)]);
}

TEST_F(CombatHudTest, TheAmmunitionSlotFollowsShotsAndAReloadWithoutLosingARound) {
  Frames(2);
  Logic::KS::CWorldCharacter& shooter = Character(0);
  const int32_t carried = Rounds(shooter);
  // Some rounds fired: the magazine holds fewer.
  for (int32_t shot = 0; shot < 7; ++shot) shooter.GetInventory().ConsumeOne(Inventory::kSlotAmmunition, 0);
  Frames(2);
  CPlayerQuickbar& bar = *m_hud->GetQuickbar(0);
  EXPECT_EQ(bar.GetSlot(2)->GetAmountText(), "23/30");
  // A click on the ammunition slot reloads.
  ClickWindow(*bar.GetSlot(2));
  bool highlighted = false;
  for (int32_t frame = 0; frame < 300 && shooter.GetInventory().GetSlot(Inventory::kSlotAmmunition, 0).amount < 30;
       ++frame) {
    Frame();
    highlighted =
        highlighted || Client::Interface::GetActiveActionKind(Member(0).GetPlayer()) == Logic::KS::ActionType::kReload;
  }
  EXPECT_TRUE(highlighted) << "the reload ran as an action";
  Frames(2);
  EXPECT_EQ(bar.GetSlot(2)->GetAmountText(), "30/30");
  EXPECT_EQ(Rounds(shooter), carried - 7) << "a reload moves rounds; it makes and loses none";
}

}  // namespace
