// The screens a squad member opens by walking up to a person of a town: the
// trade screen at an open trader, the militia screen at a villager who may
// be armed, neither on hostile ground; and a villager armed there joining
// the town's militia once the screen closes.
#include <gtest/gtest.h>

#include <string>

#include "client/interface/militia.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "tests/client/interface/hud/hud_fixture.h"

namespace reach_screens_test {

using Client::Interface::CDesktop;
using hud_test::CombatHudTest;
using Inventory = Logic::KS::CWorldCharacterInventory;

constexpr int32_t kReachedCharacter = 44;
// The fight level stands on the Old Mine's location.
constexpr int32_t kOldMine = 4;
constexpr uint32_t kFlagMilitiaOffer = 0x200;
constexpr const char* kTrader = "Mira Holt";
constexpr const char* kVillager = "Villager";

class ReachScreensTest : public CombatHudTest {
 protected:
  void Recast(gl_level::CFightCast& cast) const override {
    cast.raiders.names = {kTrader, kVillager};
    cast.raiders.role.targetId = kOldMine;
  }

  void SetUp() override {
    CombatHudTest::SetUp();
    if (HasFatalFailure()) return;
    Logic::KS::CWorld& world = *Logic().GetWorld();
    // The trader's own quests are out of the way, so that reaching her is
    // about trade alone.
    for (const auto& quest : world.GetQuests().GetQuests())
      if (quest->GetDefinition().giver == kTrader) quest->state = Logic::KS::CQuestState::kCompleted;
    for (const auto& [id, player] : Combat().GetPlayers()) {
      Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
      if (character.GetSide() == 0) continue;
      character.SetSide(Logic::KS::CWorld::kSideReleased);
      if (character.GetName() == kTrader) m_trader = id;
      if (character.GetName() == kVillager) {
        m_villager = id;
        character.SetFlags(kFlagMilitiaOffer, true);
        character.GetInventory().SetSlot(Inventory::kSlotWeapon, -1, Logic::KS::CItemSlot{});
      }
    }
    ASSERT_NE(m_trader, -1);
    ASSERT_NE(m_villager, -1);
  }

  Logic::KS::CWorldObjectLocation& Mine() const {
    return *Logic().GetWorld()->GetMap().GetLocations().GetLocation(kOldMine);
  }
  Logic::KS::CWorldCharacter& Person(int32_t id) const { return Combat().GetPlayerById(id)->GetWorldCharacter(); }

  // Member 0 reaches the person this frame; the overlay that opened, if any.
  int32_t Reach(int32_t to) {
    Logic::KS::CCharacterEvent event;
    event.kind = kReachedCharacter;
    event.value = to;
    m_presentation.Record(Character(0).GetId()).events.push_back(event);
    m_desktop->Update(hud_test::kFrame);
    m_presentation.Record(Character(0).GetId()).events.clear();
    return m_desktop->GetOpenOverlayKind();
  }

  int32_t m_trader = -1;
  int32_t m_villager = -1;
};

TEST_F(ReachScreensTest, ATraderTradesOnlyWhenOpenAndOnFriendlyGround) {
  Frames(2);
  // She has not opened her stall yet (the campaign unlocks her later).
  Mine().SetSide(0);
  EXPECT_EQ(Reach(m_trader), CDesktop::kNoOverlay) << "a locked trader";
  Logic().GetWorld()->FindTrader(kTrader)->Unlock();
  // Open, she trades in the player's town but not in one the raiders hold.
  Mine().SetSide(2);
  EXPECT_EQ(Reach(m_trader), CDesktop::kNoOverlay) << "hostile ground";
  Mine().SetSide(0);
  EXPECT_EQ(Reach(m_trader), CDesktop::kTrade);
}

TEST_F(ReachScreensTest, AVillagerArmedOnTheMilitiaScreenJoinsTheTownsMilitia) {
  Frames(2);
  Logic::KS::CWorldCharacter& villager = Person(m_villager);
  Mine().SetSide(2);
  EXPECT_EQ(Reach(m_villager), CDesktop::kNoOverlay) << "hostile ground";

  Mine().SetSide(0);
  // Closed untouched, the screen changes nothing.
  ASSERT_EQ(Reach(m_villager), CDesktop::kMilitia);
  m_desktop->CloseOverlay();
  EXPECT_EQ(villager.GetSide(), Logic::KS::CWorld::kSideReleased);
  EXPECT_EQ(Mine().GetGarrison(), nullptr);

  // Given a rifle there, the villager serves in the town's militia.
  ASSERT_EQ(Reach(m_villager), CDesktop::kMilitia);
  auto* screen = dynamic_cast<Client::Interface::CPlayerMilitia*>(m_desktop->GetOpenOverlay());
  ASSERT_NE(screen, nullptr);
  Logic::KS::CItemSlot rifle;
  rifle.SetFromCatalogue(Logic().GetCatalogue(), tactical_fixtures::kRifle, 1);
  screen->GetWorkingInventory().SetSlot(Inventory::kSlotWeapon, -1, rifle);
  m_desktop->CloseOverlay();
  EXPECT_EQ(villager.GetInventory().GetSlot(Inventory::kSlotWeapon, -1).itemIndex, tactical_fixtures::kRifle);
  EXPECT_EQ(villager.GetSide(), Logic::KS::CWorld::kSideMilitia);
  ASSERT_NE(Mine().GetGarrison(), nullptr);
  EXPECT_EQ(Mine().GetGarrison()->GetMemberCount(), 1);
}

}  // namespace reach_screens_test
