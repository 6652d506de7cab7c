#include "client/test_item_screen.h"

#include <cstdlib>

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/looting.h"
#include "client/interface/militia.h"
#include "client/interface/trade.h"
#include "code_shared/base/state_report.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_units.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace test_item_screen {

constexpr const char* kRecruit = "Villager";

Logic::KS::CWorldCharacter* FirstSquadMember(Logic::KS::CWorld& world) {
  Logic::KS::CWorldTroopManager& troops = world.GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
    const Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(i);
    if (squad != nullptr && !squad->GetMembers().empty()) return &squad->GetMembers().front()->GetCharacter();
  }
  return nullptr;
}

// The first town of the player's side where militia can serve.
int32_t MilitiaTown(Logic::KS::CWorld& world) {
  for (const auto& [number, location] : world.GetMap().GetLocations().GetLocations()) {
    if (location != nullptr && location->GetSide() == Logic::KS::kSidePlayer && location->GetMilitiaSlots() > 0)
      return number;
  }
  return -1;
}

Logic::KS::CWorldTrader* FirstTrader(Logic::KS::CWorld& world) {
  return world.GetTraders().empty() ? nullptr : world.GetTraders().front().get();
}

}  // namespace test_item_screen

namespace Client {

CTestItemScreen::CTestItemScreen() {
  if (const char* kind = std::getenv(kVariable)) m_kind = kind;
  if (m_kind.empty()) return;
  CBaseStateReport::Instance().Register(this, "item_screens", [this](CBaseStateReport::CLines& lines) {
    if (m_world == nullptr) return;
    const Logic::KS::CCatalogue& catalogue = m_world->GetCatalogue();
    if (Logic::KS::CWorldCharacter* character = test_item_screen::FirstSquadMember(*m_world))
      lines.Add("items", "player", Logic::KS::CountItemUnits(catalogue, character->GetInventory()));
    if (Logic::KS::CWorldTrader* trader = test_item_screen::FirstTrader(*m_world)) {
      lines.Add("items", "trader", Logic::KS::CountItemUnits(catalogue, trader->GetStock()));
      lines.Add("trader_money", trader->GetMoney());
    }
    lines.Add("items", "container", Logic::KS::CountItemUnits(catalogue, m_world->GetContainer()));
    if (m_militia != nullptr) lines.Add("items", "militia", Logic::KS::CountItemUnits(catalogue, m_militia->GetInventory()));
    const int32_t open = m_desktop != nullptr ? m_desktop->GetOpenOverlayKind() : Interface::CDesktop::kNoOverlay;
    if (open == Interface::CDesktop::kTrade) {
      const auto* trade = dynamic_cast<const Interface::CPlayerTrade*>(m_desktop->GetOpenOverlay());
      lines.Add("pending", trade->GetPending());
      lines.Add("working_items", "player", Logic::KS::CountItemUnits(catalogue, trade->GetPanel().GetWorkingInventory()));
      lines.Add("working_items", "trader", Logic::KS::CountItemUnits(catalogue, trade->GetWorkingContainer()));
    } else if (open == Interface::CDesktop::kMilitia) {
      const auto* militia = dynamic_cast<const Interface::CPlayerMilitia*>(m_desktop->GetOpenOverlay());
      lines.Add("working_items", "player",
                Logic::KS::CountItemUnits(catalogue, militia->GetPanel().GetWorkingInventory()));
      lines.Add("working_items", "militia", Logic::KS::CountItemUnits(catalogue, militia->GetWorkingInventory()));
    } else if (open == Interface::CDesktop::kLooting) {
      const auto* looting = dynamic_cast<const Interface::CPlayerLooting*>(m_desktop->GetOpenOverlay());
      lines.Add("working_items", "player",
                Logic::KS::CountItemUnits(catalogue, looting->GetPanel().GetWorkingInventory()));
      lines.Add("working_items", "container", Logic::KS::CountItemUnits(catalogue, looting->GetWorkingContainer()));
    }
  });
}

CTestItemScreen::~CTestItemScreen() {
  if (!m_kind.empty()) CBaseStateReport::Instance().Unregister(this);
}

void CTestItemScreen::Update(Interface::CDesktop& desktop, Logic::KS::CWorld& world) {
  m_desktop = &desktop;
  m_world = &world;
  if (m_opened || m_kind.empty() || !world.IsCampaignStarted() || desktop.GetOpenOverlay() != nullptr) return;
  Logic::KS::CWorldCharacter* character = test_item_screen::FirstSquadMember(world);
  if (character == nullptr) return;
  m_opened = true;
  if (m_kind == "trade") {
    Logic::KS::CWorldTrader* trader = test_item_screen::FirstTrader(world);
    Logic::KS::CWorldCharacter* traderCharacter = trader != nullptr ? world.FindCharacter(trader->GetName()) : nullptr;
    if (traderCharacter != nullptr) desktop.OpenTrade(*character, *traderCharacter, *trader);
  } else if (m_kind == "loot") {
    desktop.OpenLooting(*character, world.GetContainer());
  } else if (m_kind == "militia") {
    // A recruit joins the town's militia, as training would bring one.
    const int32_t town = test_item_screen::MilitiaTown(world);
    Logic::KS::CWorldCharacter* recruit = town >= 0 ? world.CreateCharacter(test_item_screen::kRecruit, -1) : nullptr;
    if (recruit != nullptr && world.JoinMilitia(*recruit, town)) {
      m_militia = recruit;
      desktop.OpenMilitia(*character, *recruit, CMatVector3{});
    }
  }
}

}  // namespace Client
