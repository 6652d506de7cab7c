/*
 * Opens a list of item screens one after another and reports what the stores behind them hold.
 * Update drives the opening: it calls Track, then takes the next kind from m_kinds once the
 * campaign runs and no overlay is open. Track keeps the desktop, the world and the names of the
 * trader and militia member last shown, and the report callback registered by the constructor
 * works from these. It therefore reports nothing before the first Track or after ReleaseWorld.
 * Before the first screen opens, FillContainer moves one chest's contents into the world's
 * container.
 */
#include "client/test_item_screen.h"

#include <optional>
#include <utility>

#include "client/interface/desktop.h"
#include "client/interface/inventory_panel.h"
#include "client/interface/looting.h"
#include "client/interface/militia.h"
#include "client/interface/trade.h"
#include "client/test_switches/test_switches.h"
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
#include "rules/campaign/world_map_setting.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace test_item_screen {

constexpr const char* kRecruit = "Villager";

// Squads are tried in order and empty ones skipped: if squad 0 has no members and squad 1 has two,
// the first of squad 1 is returned. The result is null when no squad has a member, and callers
// have to check for that.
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
  // First means first in the map's own iteration order. The -1 returned when no town fits is what
  // Update tests for with town >= 0.
  for (const auto& [number, location] : world.GetMap().GetLocations().GetLocations()) {
    if (location != nullptr && location->GetSide() == Logic::KS::kSidePlayer && location->GetMilitiaSlots() > 0)
      return number;
  }
  return -1;
}

// The chest the demo's Old Mine is written with.
constexpr const char* kChestSector = "Old_Mine";
constexpr int32_t kChestNumber = 1;
constexpr int32_t kWeaponPlace = 0;

// The list is tested first because front() on an empty one is undefined.
Logic::KS::CWorldTrader* FirstTrader(Logic::KS::CWorld& world) {
  return world.GetTraders().empty() ? nullptr : world.GetTraders().front().get();
}

}  // namespace test_item_screen

namespace Client {

// The state report alone is reason enough: with no kinds listed Update opens nothing, but Track
// still supplies what the report reads.
bool CTestItemScreen::IsWanted(const CTestSwitches& switches) {
  return !switches.itemScreens.empty() || switches.ReportsState();
}

CTestItemScreen::CTestItemScreen(std::vector<std::string> kinds) : m_kinds(std::move(kinds)) {
  // The callback captures this and reads the members when a report is made, not now. The object
  // must therefore stay at its address until the destructor unregisters it, which the deleted copy
  // operations help to ensure.
  CBaseStateReport::Instance().Register(this, "item_screens", [this](CBaseStateReport::CLines& lines) {
    if (m_world == nullptr) return;
    const Logic::KS::CCatalogue& catalogue = m_world->GetCatalogue();
    if (Logic::KS::CWorldCharacter* character = test_item_screen::FirstSquadMember(*m_world))
      lines.Add("items", "player", Logic::KS::CountItemUnits(catalogue, character->GetInventory()));
    // Until a trade screen has been shown the name is empty and the campaign's first trader is
    // counted. A remembered name that is no longer found gives null, and the trader's lines are
    // left out.
    Logic::KS::CWorldTrader* trader =
        m_traderName.empty() ? test_item_screen::FirstTrader(*m_world) : m_world->FindTrader(m_traderName);
    if (trader != nullptr) {
      lines.Add("items", "trader", Logic::KS::CountItemUnits(catalogue, trader->GetStock()));
      lines.Add("trader_money", trader->GetMoney());
    }
    lines.Add("items", "container", Logic::KS::CountItemUnits(catalogue, m_world->GetContainer()));
    // Looked up by name: a villager met in a level leaves the world with it.
    if (const Logic::KS::CWorldCharacter* militia =
            m_militiaName.empty() ? nullptr : m_world->FindCharacter(m_militiaName)) {
      lines.Add("items", "militia", Logic::KS::CountItemUnits(catalogue, militia->GetInventory()));
      lines.Add("weapon", "militia", militia->GetInventory().GetSlot(test_item_screen::kWeaponPlace, 0).itemIndex);
      lines.Add("militia_side", militia->GetSide());
    }
    // What each place of a screen holds: the bag's by position, the
    // container's by slot number.
    const auto places = [&lines](const Interface::CPlayerInventoryPanel& panel, const char* store,
                                 const Logic::KS::CContainer& container) {
      panel.ReportBagPlaces(lines, "player");
      for (const auto& [number, slot] : container.GetSlots())
        if (slot.IsOccupied()) lines.Add("working_place", store, number, slot.itemIndex, slot.amount);
    };
    // Without a desktop the kind is kNoOverlay, so none of the branches below runs.
    const int32_t open = m_desktop != nullptr ? m_desktop->GetOpenOverlayKind() : Interface::CDesktop::kNoOverlay;
    if (open == Interface::CDesktop::kTrade) {
      // The casts rely on the overlay's kind matching its class: what reports kTrade has to be a
      // CPlayerTrade, because the result is used without a null check. The same holds for the
      // militia and looting branches.
      const auto* trade = dynamic_cast<const Interface::CPlayerTrade*>(m_desktop->GetOpenOverlay());
      lines.Add("pending", trade->GetPending());
      // The working figures come from the open screen, while the plain items lines above are
      // counted from the world's own stores, so a report shows both side by side.
      lines.Add("working_items", "player",
                Logic::KS::CountItemUnits(catalogue, trade->GetPanel().GetWorkingInventory()));
      lines.Add("working_items", "trader", Logic::KS::CountItemUnits(catalogue, trade->GetWorkingContainer()));
      places(trade->GetPanel(), "trader", trade->GetWorkingContainer());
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
      places(looting->GetPanel(), "container", looting->GetWorkingContainer());
    }
  });
}

// Without this the report would go on calling a callback that points to a destroyed object.
CTestItemScreen::~CTestItemScreen() { CBaseStateReport::Instance().Unregister(this); }

void CTestItemScreen::Track(Interface::CDesktop& desktop, Logic::KS::CWorld& world) {
  m_desktop = &desktop;
  m_world = &world;
  // The stores of the trader or militia member last shown on a screen are
  // the ones counted, however the screen was reached.
  if (const auto* trade = dynamic_cast<const Interface::CPlayerTrade*>(desktop.GetOpenOverlay());
      trade != nullptr && trade->GetTrader() != nullptr)
    m_traderName = trade->GetTrader()->GetName();
  // A dynamic_cast of a null overlay gives null, so with no screen open both names keep their last
  // values and the report goes on counting the same stores.
  if (const auto* militia = dynamic_cast<const Interface::CPlayerMilitia*>(desktop.GetOpenOverlay()))
    m_militiaName = militia->GetMilitiaName();
}

void CTestItemScreen::Update(Interface::CDesktop& desktop, Logic::KS::CWorld& world) {
  Track(desktop, world);
  // Any open overlay restarts the wait, including one this class did not open. With
  // kFramesBetweenScreens at 20, the first 19 calls after it closes return below and the 20th goes
  // on.
  if (desktop.GetOpenOverlay() != nullptr) m_closedFrames = 0;
  if (m_next >= m_kinds.size() || !world.IsCampaignStarted() || desktop.GetOpenOverlay() != nullptr) return;
  // A screen after the first waits a moment, so that the one before is seen
  // closed.
  if (m_next > 0 && ++m_closedFrames < kFramesBetweenScreens) return;
  Logic::KS::CWorldCharacter* character = test_item_screen::FirstSquadMember(world);
  // No kind has been used up yet, so a campaign without a squad member simply waits for a later
  // call.
  if (character == nullptr) return;
  FillContainer(world);
  // The index moves on before the screen is opened, so a kind that lacks its trader, town or
  // recruit is skipped instead of being retried forever.
  const std::string& kind = m_kinds[m_next++];
  if (kind == "trade") {
    Logic::KS::CWorldTrader* trader = test_item_screen::FirstTrader(world);
    // The trade needs the trader's stock and also the character of the same name; if either is
    // missing, no screen opens.
    Logic::KS::CWorldCharacter* traderCharacter = trader != nullptr ? world.FindCharacter(trader->GetName()) : nullptr;
    if (traderCharacter != nullptr) desktop.OpenTrade(*character, *traderCharacter, *trader);
  } else if (kind == "loot") {
    desktop.OpenLooting(*character, world.GetContainer());
  } else if (kind == "militia") {
    // A recruit joins the town's militia, as training would bring one.
    const int32_t town = test_item_screen::MilitiaTown(world);
    Logic::KS::CWorldCharacter* recruit = town >= 0 ? world.CreateCharacter(test_item_screen::kRecruit, -1) : nullptr;
    if (recruit != nullptr && world.JoinMilitia(*recruit, town)) {
      // Noted at once, so that the report can count the recruit before Track has seen the screen.
      m_militiaName = recruit->GetName();
      desktop.OpenMilitia(*character, *recruit, CMatVector3{});
    }
  }
}

void CTestItemScreen::FillContainer(Logic::KS::CWorld& world) {
  if (m_filled) return;
  // Set before the checks below, so there is one attempt only: if the sector is missing or already
  // prepared, the world's container stays as it is.
  m_filled = true;
  const std::optional<int32_t> sector = world.GetMap().FindSectorByName(test_item_screen::kChestSector);
  Logic::KS::CWorldMapSetting* setting = sector.has_value() ? world.GetMap().GetSectorSetting(*sector) : nullptr;
  if (setting == nullptr || setting->IsPrepared()) return;
  // The chest's written contents, made into stacks apart from the sector's
  // record, move into the world's container: the chest keeps none of them,
  // so nothing exists twice.
  std::vector<Logic::KS::CItemSlot>& written = setting->GetContainerState(test_item_screen::kChestNumber).items;
  Logic::KS::CWorldMapSetting chest;
  // The copy has to be taken before written.clear(), because written refers to the sector's own
  // list and clearing it empties the chest itself.
  chest.GetContainerState(test_item_screen::kChestNumber).items = written;
  chest.PrepareContainers(world.GetCatalogue());
  written.clear();
  for (const Logic::KS::CItemSlot& slot : chest.GetContainerState(test_item_screen::kChestNumber).items)
    world.GetContainer().AddItem(slot);
}

}  // namespace Client
