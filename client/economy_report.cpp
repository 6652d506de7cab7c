/*
 * Adds the player's economy to the state report as running totals that an outside check can
 * balance against one another. When the report is written, a registered callback finds the current
 * world, decides whether it is a new campaign, and compares its orders and people with those
 * remembered from the last look. Differences go into the bought, hired and dismissed totals, while
 * money and items are counted anew from the world. The first look at a campaign just sets the
 * baseline.
 */
#include "client/economy_report.h"

#include <cstdint>
#include <memory>

#include "code_shared/base/state_report.h"
#include "presentation/combat.h"
#include "presentation/system.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/item_units.h"
#include "rules/campaign/shop_order.h"
#include "rules/campaign/system.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/campaign/world_object_player.h"
#include "rules/campaign/world_troop_manager.h"

namespace economy_report {

using Logic::KS::CountItemUnits;

// Sector containers and delivered goods are plain slot lists, so their units are summed slot by
// slot.
int64_t CountSlots(const Logic::KS::CCatalogue& catalogue, const std::vector<Logic::KS::CItemSlot>& slots) {
  int64_t units = 0;
  for (const Logic::KS::CItemSlot& slot : slots) units += CountItemUnits(catalogue, slot);
  return units;
}

// The player's people: the hired mercenaries and the militia.
std::set<const Logic::KS::CWorldCharacter*> People(const Logic::KS::CWorld& world) {
  // A set, so a character found in both the troop list and the militia is counted once.
  std::set<const Logic::KS::CWorldCharacter*> people;
  const Logic::KS::CWorldTroopManager& troops = world.GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
    if (const Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i)) people.insert(&player->GetCharacter());
  }
  for (const auto& character : world.GetCharacters()) {
    if (character != nullptr && character->GetSide() == Logic::KS::CWorld::kSideMilitia) people.insert(character.get());
  }
  return people;
}

// Counts units across the places goods can be, so moving an item from one counted place to another
// leaves the total unchanged.
int64_t CountItems(Logic::KS::CWorld& world) {
  const Logic::KS::CCatalogue& catalogue = world.GetCatalogue();
  int64_t units = CountItemUnits(catalogue, world.GetContainer());
  for (const Logic::KS::CWorldCharacter* character : People(world))
    units += CountItemUnits(catalogue, character->GetInventory());
  for (const auto& trader : world.GetTraders()) {
    if (trader != nullptr) units += CountItemUnits(catalogue, trader->GetStock());
  }
  for (const auto& [number, sector] : world.GetMap().GetSectors()) {
    const Logic::KS::CWorldMapSetting* setting = world.GetMap().GetSectorSetting(number);
    // A sector without a setting adds nothing to the total.
    if (setting == nullptr) continue;
    for (const auto& [container, state] : setting->GetContainers()) units += CountSlots(catalogue, state.items);
    for (const auto& loose : setting->GetLooseContainers()) units += CountSlots(catalogue, loose.items);
  }
  const Logic::KS::CWorldFinances& finances = world.GetFinances();
  // Goods still on their way count by the order's own piece count; those delivered are counted
  // from their slots below.
  for (const auto& order : finances.GetOrdersInTransit()) {
    if (order != nullptr) units += order->GetPieceCount();
  }
  units += CountSlots(catalogue, finances.GetDeliveredItems());
  return units;
}

}  // namespace economy_report

namespace Client {

// The callback holds this object's address, and the same address is the key under which the
// destructor removes it.
CEconomyReport::CEconomyReport(Game::KS::CSystem& game) : m_game(game) {
  CBaseStateReport::Instance().Register(this, "economy", [this](CBaseStateReport::CLines& lines) {
    const Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
    Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
    if (world == nullptr) return;
    // FollowWorld must run first: it sets m_fresh and clears the totals that the next two calls
    // add to. m_fresh is cleared after both, since both need it to tell a baseline from a change.
    FollowWorld(*world);
    CountNewOrders(*world);
    CountPeople(*world);
    m_fresh = false;
    const Logic::KS::CWorldFinances& finances = world->GetFinances();
    // Rebuilds the balance from the log for comparison with the real one: entries of -200 and 50
    // give the starting balance less 150.
    int64_t logged = Logic::KS::CWorldFinances::kStartingBalance;
    int64_t traded = 0;
    for (const Logic::KS::CTransaction& entry : finances.GetTransactions().GetEntries()) {
      logged += entry.amount;
      if (entry.kind == Logic::KS::CWorldFinances::kKindTrade) traded += entry.amount;
    }
    int64_t traderMoney = 0;
    for (const auto& trader : world->GetTraders()) {
      if (trader != nullptr) traderMoney += trader->GetMoney();
    }
    lines.Add("economy", "world", m_generation);
    lines.Add("economy", "money", finances.GetBalance());
    lines.Add("economy", "money_logged", logged);
    lines.Add("economy", "trader_money", traderMoney);
    lines.Add("economy", "traded_money", traded);
    lines.Add("economy", "items", economy_report::CountItems(*world));
    lines.Add("economy", "items_bought", m_bought);
    lines.Add("economy", "items_hired", m_hired);
    lines.Add("economy", "items_dismissed", m_dismissed);
    const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    // Militia are part of the item total but get no item lines of their own.
    for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
      if (const Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i)) {
        const Logic::KS::CWorldCharacter& character = player->GetCharacter();
        Game::KS::ReportCarriedItems("mercenary_item", character.GetId(), character.GetInventory(), lines);
      }
    }
  });
}

// Once this object is gone the callback would use a dead pointer, so it is taken off the report
// here.
CEconomyReport::~CEconomyReport() { CBaseStateReport::Instance().Unregister(this); }

void CEconomyReport::FollowWorld(Logic::KS::CWorld& world) {
  const uint64_t seconds = world.GetTime().GetSeconds();
  const size_t transactions = world.GetFinances().GetTransactions().GetCount();
  // The address alone cannot show a campaign begun again in the same world, hence the clock and
  // the log length. Equal values do not count as going back. After ReleaseWorld the remembered
  // address is null, so the next world differs even at the old address.
  if (&world != m_world || seconds < m_lastSeconds || transactions < m_lastTransactions) {
    m_world = &world;
    m_fresh = true;
    ++m_generation;
    m_bought = m_hired = m_dismissed = 0;
  }
  // Updated at each look, so the next comparison is with the last report and not with the
  // campaign's start.
  m_lastSeconds = seconds;
  m_lastTransactions = transactions;
}

// New orders are those whose address was not in transit at the last look. An order of 5 pieces
// adds 5 once and nothing more while it stays in transit. The remembered addresses are just
// compared, never followed, as an order may be gone by then.
void CEconomyReport::CountNewOrders(const Logic::KS::CWorld& world) {
  // The orders a campaign begins with are not purchases of this run.
  std::set<const Logic::KS::CShopOrder*> current;
  for (const auto& order : world.GetFinances().GetOrdersInTransit()) {
    if (order == nullptr) continue;
    current.insert(order.get());
    if (!m_fresh && !m_orders.contains(order.get())) m_bought += order->GetPieceCount();
  }
  m_orders = std::move(current);
}

// Units are stored with each person because someone who has left may no longer exist to be
// counted. A person last seen with 12 units adds 12 to the dismissed total on leaving.
void CEconomyReport::CountPeople(Logic::KS::CWorld& world) {
  const Logic::KS::CCatalogue& catalogue = world.GetCatalogue();
  std::map<const Logic::KS::CWorldCharacter*, int64_t> current;
  for (const Logic::KS::CWorldCharacter* character : economy_report::People(world)) {
    const int64_t units = Logic::KS::CountItemUnits(catalogue, character->GetInventory());
    current[character] = units;
    if (!m_fresh && !m_people.contains(character)) m_hired += units;
  }
  // On a fresh look m_people still describes the previous campaign, whose people were not
  // dismissed in this one.
  if (!m_fresh) {
    for (const auto& [character, units] : m_people) {
      if (!current.contains(character)) m_dismissed += units;
    }
  }
  m_people = std::move(current);
}

}  // namespace Client
