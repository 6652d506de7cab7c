#include "presentation/tutorial_system_world.h"

#include <algorithm>
#include <map>

#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "presentation/audio_events.h"
#include "presentation/audio_manager.h"
#include "presentation/system.h"
#include "presentation/tutorial_controller.h"
#include "presentation/world_marker.h"
#include "engine/game/world_view.h"
#include "engine/visual/system.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_container.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

// The player's side.
constexpr int32_t kPlayerSide = 0;

CTutorialItem Describe(const Logic::KS::CCombatItem& item) {
  CTutorialItem out;
  out.id = item.GetId();
  out.kind = item.GetKind();
  out.state = item.GetState();
  out.position = item.GetPosition();
  if (const auto* door = dynamic_cast<const Logic::KS::CCombatItemDoor*>(&item)) out.soundKind = door->GetDoorType();
  return out;
}

CTutorialSlot Describe(const Logic::KS::CItemSlot& slot) {
  return CTutorialSlot{slot.itemIndex, slot.amount, static_cast<float>(slot.condition)};
}

CTutorialCharacter Describe(const Logic::KS::CPlayer& player) {
  using Inventory = Logic::KS::CWorldCharacterInventory;
  const Logic::KS::CWorldCharacter& character = player.GetWorldCharacter();
  CTutorialCharacter out;
  out.name = character.GetName();
  out.active = player.IsActive();
  out.dead = character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead);
  out.position = player.GetPosition();
  if (const auto* body = dynamic_cast<const Logic::KS::CTacticalCharacter*>(&player)) out.stance = body->GetStance();
  out.fireMode = character.GetFireMode();
  out.pool0 = character.GetHealth();
  out.pool0Maximum = static_cast<float>(character.GetPoolMaximum(0));
  const Inventory& inventory = character.GetInventory();
  for (int32_t slot = 0; slot < CTutorialCharacter::kBodySlots; ++slot)
    out.body[slot] = Describe(inventory.GetSlot(slot, -1));
  for (int32_t bag = 0; bag < CTutorialCharacter::kBagSlots; ++bag)
    out.bag[bag] = Describe(inventory.GetSlot(Inventory::kSlotBag, bag));
  // Without a weapon that takes magazines the magazine counts as full.
  const Logic::KS::CItemWeaponData* weapon = inventory.GetWeapon();
  out.magazineSize = weapon != nullptr ? std::max(weapon->clipSize, 0) : 0;
  out.magazineLoaded = inventory.GetSlot(Inventory::kSlotAmmunition, -1).amount;
  return out;
}

}  // namespace

float CTutorialSystemWorld::GetCameraUsage(int32_t counter) const {
  return m_game.GetCameraControl().GetUsageCounter(counter);
}

void CTutorialSystemWorld::ClearCameraUsage(int32_t counter) { m_game.GetCameraControl().ClearUsageCounter(counter); }

std::string CTutorialSystemWorld::GetFollowedName() const { return m_game.GetCameraControl().GetFollowed(); }

void CTutorialSystemWorld::StopFollowing() { m_game.GetCameraControl().StopFollowing(); }

bool CTutorialSystemWorld::IsPlanMode() const { return m_game.IsPlanMode(); }

Logic::KS::CCombat* CTutorialSystemWorld::GetCombat() const {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  return level != nullptr ? level->GetCombat() : nullptr;
}

bool CTutorialSystemWorld::FindCharacter(const std::string& name, CTutorialCharacter& out) const {
  Logic::KS::CCombat* combat = GetCombat();
  const Logic::KS::CPlayer* player = combat != nullptr ? combat->FindPlayerByName(name) : nullptr;
  if (player == nullptr) return false;
  out = Describe(*player);
  return true;
}

void CTutorialSystemWorld::GetActivePlayers(std::vector<CTutorialCharacter>& out) const {
  out.clear();
  Logic::KS::CCombat* combat = GetCombat();
  if (combat == nullptr) return;
  std::vector<Logic::KS::CPlayer*> players;
  combat->GetPlayersOfSide(players, kPlayerSide);
  for (const Logic::KS::CPlayer* player : players) {
    if (player->IsActive()) out.push_back(Describe(*player));
  }
}

void CTutorialSystemWorld::GetCombatItemsOfKind(int32_t kind, std::vector<CTutorialItem>& out) const {
  out.clear();
  Logic::KS::CCombat* combat = GetCombat();
  if (combat == nullptr) return;
  for (const auto& [id, item] : combat->GetCombatItems()) {
    if (item->GetKind() == kind) out.push_back(Describe(*item));
  }
}

Logic::KS::CWorldCharacter* CTutorialSystemWorld::FindWorldCharacter(const std::string& name) const {
  Logic::KS::CCombat* combat = GetCombat();
  Logic::KS::CPlayer* player = combat != nullptr ? combat->FindPlayerByName(name) : nullptr;
  return player != nullptr ? &player->GetWorldCharacter() : nullptr;
}

float CTutorialSystemWorld::GetItemMaximumCondition(int32_t item) const {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  const Logic::KS::CItemRecord* record = logic != nullptr ? logic->GetCatalogue().GetItem(item) : nullptr;
  return record != nullptr ? static_cast<float>(record->GetMaxCondition()) : 0.0f;
}

void CTutorialSystemWorld::ScaleContainerItem(const std::string& container, int32_t item, int32_t divisor) {
  Logic::KS::CCombat* combat = GetCombat();
  if (combat == nullptr || divisor == 0) return;
  for (const auto& [id, entry] : combat->GetCombatItems()) {
    auto* holder = dynamic_cast<Logic::KS::CCombatItemContainer*>(entry.get());
    const Logic::CObject* source = holder != nullptr ? holder->GetSourceObject() : nullptr;
    if (source == nullptr || source->name != container) continue;
    Logic::KS::CContainer& contents = holder->GetContainer();
    const std::map<int32_t, Logic::KS::CItemSlot> slots = contents.GetSlots();
    for (const auto& [number, slot] : slots) {
      if (slot.itemIndex != item) continue;
      Logic::KS::CItemSlot halved = slot;
      halved.condition = static_cast<int16_t>(slot.condition / divisor);
      contents.SetSlot(number, halved);
    }
    return;
  }
}

void CTutorialSystemWorld::QueueFireMode(const std::string& name, int32_t fireMode) {
  if (Logic::KS::CWorldCharacter* character = FindWorldCharacter(name)) character->SetFireMode(fireMode);
}

void CTutorialSystemWorld::HitCharacter(const std::string& name, int32_t /*hitKind*/, float fraction) {
  Logic::KS::CWorldCharacter* character = FindWorldCharacter(name);
  if (character == nullptr) return;
  const auto damage = static_cast<int32_t>(fraction * static_cast<float>(character->GetPoolMaximum(0)));
  character->SetHealth(std::max(character->GetHealth() - static_cast<float>(damage), 0.0f));
}

void CTutorialSystemWorld::WoundAttribute(const std::string& name, int32_t attribute) {
  if (Logic::KS::CWorldCharacter* character = FindWorldCharacter(name)) character->ApplyWound(attribute);
}

bool CTutorialSystemWorld::GetCombatItem(int32_t id, CTutorialItem& out) const {
  Logic::KS::CCombat* combat = GetCombat();
  const Logic::KS::CCombatItem* item = combat != nullptr && id >= 0 ? combat->GetCombatItemById(id) : nullptr;
  if (item == nullptr) return false;
  out = Describe(*item);
  return true;
}

Logic::KS::CCombatItem* CTutorialSystemWorld::FindDoorItem(int32_t number) const {
  Logic::KS::CCombat* combat = GetCombat();
  if (combat == nullptr) return nullptr;
  for (const auto& [id, item] : combat->GetCombatItems()) {
    const auto* door = dynamic_cast<const Logic::KS::CCombatItemDoor*>(item.get());
    if (door != nullptr && door->GetDoorNumber() == number) return item.get();
  }
  return nullptr;
}

bool CTutorialSystemWorld::FindDoor(int32_t number, CTutorialItem& out) const {
  const Logic::KS::CCombatItem* door = FindDoorItem(number);
  if (door == nullptr) return false;
  out = Describe(*door);
  return true;
}

void CTutorialSystemWorld::SetCombatItemState(int32_t id, int32_t state) {
  Logic::KS::CCombat* combat = GetCombat();
  if (Logic::KS::CCombatItem* item = combat != nullptr ? combat->GetCombatItemById(id) : nullptr) item->SetState(state);
}

void CTutorialSystemWorld::PlayEventSound(int32_t row, const CMatVector3& position) {
  CAudioManager* audio = m_game.GetAudioManager();
  if (audio != nullptr && audio->GetEventPlayer() != nullptr) audio->GetEventPlayer()->PlayAt(row, position);
}

const Logic::CObject* CTutorialSystemWorld::FindBoxObject(const std::string& name) const {
  Logic::CSystem* logic = m_game.GetLogicSystem();
  const Logic::CLevel* level = logic != nullptr ? logic->GetLevel() : nullptr;
  if (level == nullptr) return nullptr;
  std::vector<Logic::CObject*> triggers;
  level->GetObjectsOfLayer(kTriggerLayer, triggers);
  for (const Logic::CObject* trigger : triggers) {
    if (trigger->name == name) return trigger;
  }
  return nullptr;
}

bool CTutorialSystemWorld::FindBox(const std::string& name, CMatVector3& markerPoint) const {
  const Logic::CObject* box = FindBoxObject(name);
  if (box == nullptr) return false;
  markerPoint = CMatVector3(box->position.x + box->extents.x, box->position.y, box->position.z + box->extents.z);
  return true;
}

bool CTutorialSystemWorld::BoxContains(const std::string& name, const CMatVector3& point) const {
  const Logic::CObject* box = FindBoxObject(name);
  return box != nullptr && box->Contains(point);
}

void CTutorialSystemWorld::LearnDoor(int32_t number) {
  Logic::KS::CCombat* combat = GetCombat();
  if (Logic::KS::CCombatItem* door = FindDoorItem(number); combat != nullptr && door != nullptr)
    combat->GetKnowledge().LearnItem(-1, *door, 0.0f);
}

void CSystem::StartTutorial() {
  EndTutorial();
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  // The tutorial switch of a game started as the tutorial.
  if (logic == nullptr || logic->GetCampaignMode() == 0) return;
  m_tutorialWorld = std::make_unique<CTutorialSystemWorld>(*this);
  m_tutorial = std::make_unique<CTutorialController>(*m_tutorialWorld);
}

void CSystem::EndTutorial() {
  if (m_tutorial != nullptr) m_tutorial->Clear();
  m_tutorial.reset();
  m_tutorialWorld.reset();
}

void CSystem::UpdateTutorial(float scaledStep, float timeStep) {
  if (m_tutorial == nullptr) return;
  m_tutorial->Update(timeStep);
  for (auto& marker : m_worldMarkers) marker->SetActive(false, false);
  std::vector<CMatVector3> points;
  m_tutorial->CollectMarkerPositions(points);
  for (const CMatVector3& point : points) {
    CMatTransform place = kMatIdentityTransform;
    place.position = point;
    CWorldMarker* used = nullptr;
    for (auto& marker : m_worldMarkers) {
      if (!marker->IsActive()) {
        used = marker.get();
        break;
      }
    }
    if (used != nullptr) {
      used->SetTransform(place);
      used->SetActive(true, false);
    } else {
      auto marker = std::make_unique<CWorldMarker>(GetVisualSystem()->GetTemplateManager(), CWorldMarker::kTutorialPoint,
                                                   place);
      marker->Restart();
      used = marker.get();
      m_worldMarkers.push_back(std::move(marker));
    }
    used->Update(scaledStep, timeStep);
    AddOneFrameItem(used);
  }
}

}  // namespace Game::KS
