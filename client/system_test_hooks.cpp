/*
 * Applies the values of TestSwitches() to the campaign: people hired or added, mail, a shop item,
 * an arrival at a location, a side left without health. Each method fetches the campaign system
 * and its world or fight afresh through m_game and does nothing while one of them is null. Steps
 * meant to happen once mark themselves in m_testDone, and only after those checks pass, so an
 * early return leaves the step open for a later call. New definitions have to be added before the
 * hires that name them, because a hire looks its character up in the world.
 */
#include "client/system.h"

#include <memory>
#include <set>
#include <string>

#include "client/interface.h"
#include "client/test_item_screen.h"
#include "client/test_switches/test_switches.h"
#include "presentation/system.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace Client {

// Works only before the campaign has started, and marks the step done once the whole list has been
// walked, even when names in it were skipped.
void CSystem::HireTestMercenaries() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr || world->IsCampaignStarted()) return;
  const CTestSwitches& test = TestSwitches();
  for (const std::string& name : test.hire) {
    Logic::KS::CWorldCharacter* character = world->FindCharacter(name);
    // An unknown name is passed over without stopping the others. So is a character who already
    // belongs to a squad, so that nobody there is hired, equipped or given experience again.
    if (character == nullptr || world->GetTroops().FindPlayerOfCharacter(*character) != nullptr) continue;
    const Logic::KS::CCharacterDefinition& definition = character->GetDefinition();
    // A hiringPrice above zero takes precedence; at zero or below, hiringFee is charged. With a
    // price of 0 and a fee of 500, the hire is made for 500.
    world->HireMercenary(*character, definition.hiringPrice > 0 ? definition.hiringPrice : definition.hiringFee);
    for (int16_t item : test.giveItems) character->GetInventory().AddNewItem(item, true);
    character->GetExperience().AddExperience(test.experience);
  }
  m_testDone.hires = true;
}

void CSystem::AddTestMercenaries() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr || world->IsCampaignStarted()) return;
  Logic::KS::CCatalogue& catalogue = logic->GetCatalogue();
  // Marked before the text is read, so the step counts as done even if it yields no new
  // definition.
  m_testDone.mercenaries = true;
  std::set<std::string> known;
  // The names have to be noted before ReadCharacters: afterwards old and new definitions sit in
  // the same map, and this set is all that tells them apart.
  for (const auto& entry : catalogue.GetCharacterDefinitions()) known.insert(entry.first);
  catalogue.ReadCharacters(TestSwitches().mercenaries);
  catalogue.ComputeEquipmentValues();
  // Only the definitions read here, each once.
  for (const auto& entry : catalogue.GetCharacterDefinitions())
    if (known.count(entry.first) == 0 && world->FindCharacter(entry.first) == nullptr)
      world->CreateCharacter(entry.first, -1);
}

void CSystem::PostTestMail() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr) return;
  // The optional is read without a check, so this may be called only while the mail switch holds a
  // value.
  world->GetMessages().PostMessage(*TestSwitches().mail, world->GetTime(), u"", 0);
  m_testDone.mail = true;
}

void CSystem::AddTestShopItem() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr) return;
  m_testDone.shopItem = true;
  // An index the catalogue holds already is left as it is.
  const CTestShopItem& item = *TestSwitches().shopItem;
  // The step is already marked done here, so an index in use ends it for good instead of being
  // tried again.
  if (logic->GetCatalogue().GetItem(item.index) != nullptr) return;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitItem(Logic::KS::CItemUsesData{}, item.index, -1);
  record->SetPrice(item.price);
  record->SetWeight(item.weight);
  record->SetFlag(Logic::KS::kItemFlagDeliverable, true);
  // The record's ownership passes to the catalogue, so price, weight and flag have to be set
  // before this line. Restocking follows it, because the shop can offer the item only once it is
  // registered.
  logic->GetCatalogue().RegisterItem(item.index, std::move(record));
  world->GetFinances().RestockShop();
}

// Only notes what an open screen shows, while OpenTestScreen may also open the next one. Both need
// m_testScreen to exist once there is a world.
void CSystem::TrackTestScreen() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world != nullptr) m_testScreen->Track(*GetDesktop(), *world);
}

void CSystem::OpenTestScreen() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world != nullptr) m_testScreen->Update(*GetDesktop(), *world);
}

void CSystem::EnterTestLocation() {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CWorld* world = logic != nullptr ? logic->GetWorld() : nullptr;
  if (world == nullptr || !world->IsCampaignStarted()) return;
  // From here on the attempt is spent: with no player squad, or no location of that name, nothing
  // is entered and the step still counts as done.
  m_testDone.location = true;
  if (world->GetTroops().GetPlayerSquadCount() == 0) return;
  const CTestSwitches& test = TestSwitches();
  for (const auto& entry : world->GetMap().GetLocations().GetLocations()) {
    const auto& location = entry.second;
    if (location->GetName() != test.enterLocation) continue;
    // As if the first squad had arrived there: the map enters the level as
    // it enters any pending entry.
    if (test.loyalty.has_value()) location->SetLoyalty(*test.loyalty);
    if (!test.recruit.empty()) {
      // The level makes its people as it starts: the one named is made now,
      // keeping its own side, so that it comes with the offer.
      Logic::KS::CWorldCharacter* character =
          world->GetOrCreateCharacter(test.recruit, Logic::KS::CWorld::kKeepSide, false);
      if (character != nullptr) character->SetFlags(Logic::KS::CWorldCharacter::kFlagOfferedToJoin, true);
    }
    // Loyalty, recruit and quest are all settled before the pending entry is set, so that the
    // level finds them in place when it starts.
    if (test.takeQuest.has_value()) world->GetQuests().ActivateQuest(*test.takeQuest);
    // Index 0 is valid because an empty squad list returned above.
    Logic::KS::CWorldObjectPlayerSquad* squad = world->GetTroops().GetPlayerSquad(0);
    squad->SetPosition(location->GetPosition());
    world->SetPendingEntry({location->GetPosition().x, location->GetPosition().y, squad});
    return;
  }
}

void CSystem::DefeatTestSide(int32_t side) {
  Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* instance = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  Logic::KS::CCombat* combat = instance != nullptr ? instance->GetCombat() : nullptr;
  if (combat == nullptr) return;
  // Out of health they fall by the rules on the fight's next step. The
  // player's mercenaries die at once, without the minute a downed one lies
  // bleeding before he dies.
  for (const auto& [id, player] : combat->GetPlayers()) {
    Logic::KS::CWorldCharacter& character = player->GetWorldCharacter();
    // The fight's players are compared by their character's side, so everyone on that side is
    // struck, not just one squad.
    if (character.GetSide() != side) continue;
    character.SetHealth(0.0f);
    if (side == Logic::KS::kSidePlayer) character.SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  }
}

}  // namespace Client
