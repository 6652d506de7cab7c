// Handing items to another squad member, as the player orders it: the
// Trade button, then a right-click on the other member. The first walks up
// to him, and when she has reached him the exchange screen opens over both
// their bags; a member who has fallen meanwhile gets no screen.
#include <gtest/gtest.h>

#include "client/interface/combat_hud.h"
#include "client/interface/desktop.h"
#include "client/interface/exchange.h"
#include "client/interface/inventory_panel.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "tests/client/interface/hud/hud_fixture.h"
#include "presentation/target_kind.h"

namespace TK = ::Game::KS::TargetKind;

namespace {

using Client::Interface::CDesktop;
using Client::Interface::CPlayerCommand;
using hud_test::CombatHudTest;
using Inventory = Logic::KS::CWorldCharacterInventory;

constexpr int32_t kReachedToExchange = 20;
// A walk up to a member a few metres off, and the exchange's wait.
constexpr int32_t kWalkFrames = 600;

class ExchangeOrderTest : public CombatHudTest {
 protected:
  // The selected member 0 is sent to hand items to member `other`.
  void OrderExchangeWith(int32_t other) {
    PressKey(1);
    const CUIWindow& trade = *m_hud->GetActionBar()->GetElements().GetWindow(CPlayerCommand::kTrade);
    ClickWindow(trade);
    ASSERT_EQ(m_mouse->GetRequestedKind(), TK::kTrade);
    Aim(TK::kTrade, Combat().GetPlayerById(Character(other).GetId())->GetPosition(), Character(other).GetId());
    Frames(2);
    m_input.Hold(hud_test::kRightButton, true);
    Frames(2);
    m_input.Hold(hud_test::kRightButton, false);
    Frames(2);
  }
  // Frames until a screen opens over the HUD, or member 0 has done her
  // order and the half second more has passed in which what she did is
  // told.
  // Answers whether she told she had reached him.
  bool WaitForAScreen() {
    bool reached = false;
    int32_t after = 30;
    for (int32_t i = 0; i < kWalkFrames && m_desktop->GetOpenOverlay() == nullptr && after > 0; ++i) {
      Frame();
      for (const Logic::KS::CCharacterEvent& event : m_presentation.Record(Character(0).GetId()).events)
        reached = reached || event.kind == kReachedToExchange;
      if (Member(0).GetQueue().empty() && Member(0).GetPlayer().GetCurrentAction() == nullptr) --after;
    }
    return reached;
  }
  static int32_t Occupied(const Inventory& inventory) {
    int32_t count = 0;
    for (int32_t bag = 0; bag < Inventory::kBagSlotCount; ++bag)
      count += inventory.GetSlot(Inventory::kSlotBag, bag).IsOccupied() ? 1 : 0;
    return count;
  }
};

TEST_F(ExchangeOrderTest, AMemberSentToAnotherReachesHimAndTheirExchangeOpens) {
  Hear();
  Frames(2);
  // Apart, so that the walk is seen to happen.
  const CMatVector3 start = Combat().GetPlayerById(Character(0).GetId())->GetPosition();
  const CMatVector3 other = Combat().GetPlayerById(Character(2).GetId())->GetPosition();
  ASSERT_GT((other - start).Length(), 10.0f);
  Character(0).GetInventory().AddNewItem(tactical_fixtures::kMedikit, false);
  OrderExchangeWith(2);
  EXPECT_EQ(m_mouse->GetRequestedKind(), TK::kAuto) << "the request ends with the order";
  const Logic::KS::CPlayerAction* walk = Member(0).GetPlayer().GetCurrentAction();
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->GetTypeCode(), Logic::KS::ActionType::kTrade);
  EXPECT_TRUE(WaitForAScreen());

  ASSERT_EQ(m_desktop->GetOpenOverlayKind(), CDesktop::kExchange);
  const CMatVector3 reached = Combat().GetPlayerById(Character(0).GetId())->GetPosition();
  EXPECT_LE((reached - other).Length(), 10.5f) << "she walked up to him";
  auto* exchange = dynamic_cast<Client::Interface::CPlayerExchange*>(m_desktop->GetOverlay(CDesktop::kExchange));
  ASSERT_NE(exchange, nullptr);
  // Her bag on the left, his on the right.
  EXPECT_EQ(Occupied(exchange->GetPanel(0).GetWorkingInventory()), Occupied(Character(0).GetInventory()));
  EXPECT_EQ(Occupied(exchange->GetPanel(1).GetWorkingInventory()), Occupied(Character(2).GetInventory()));
  EXPECT_NE(Occupied(Character(0).GetInventory()), Occupied(Character(2).GetInventory()));
}

TEST_F(ExchangeOrderTest, AMemberWhoFellBeforeTheOtherReachedHimGetsNoScreen) {
  Hear();
  Frames(2);
  OrderExchangeWith(2);
  Character(2).SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  EXPECT_TRUE(WaitForAScreen());
  EXPECT_EQ(m_desktop->GetOpenOverlay(), nullptr);
}

}  // namespace
