/*
 * Answers the lessons' questions about the running game, carries out their changes to it, and
 * starts, updates and ends the tutorial for the game system. Each call looks its objects up
 * afresh, and the lessons receive copied descriptions instead of live pointers. Without campaign
 * logic or a level, questions about them give empty or negative answers and changes do nothing.
 * The number of hits already taken from each target dummy is remembered between calls. The world
 * has to be made before the controller and destroyed after it, because the controller holds a
 * reference to it.
 */
#include "presentation/tutorial_system_world.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "code_shared/base/state_report.h"
#include "code_shared/display/view.h"
#include "code_shared/display/view_matrices.h"
#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "presentation/audio_events.h"
#include "presentation/audio_manager.h"
#include "presentation/player_control_mouse.h"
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
#include "rules/campaign/side_relations.h"
#include "rules/campaign/system.h"
#include "rules/campaign/vehicle.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/ai/brain_info.h"
#include "rules/ai/level_instance.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

// The player's side.
constexpr int32_t kPlayerSide = 0;

// Copies what the lessons need from a live item. Only doors have a sound kind; other items keep
// the default of the description.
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

// Takes a snapshot of a character, so later changes in the game do not show in it. Name, health,
// fire mode and inventory come from the campaign character, the position and active flag from its
// body in combat.
CTutorialCharacter Describe(const Logic::KS::CPlayer& player) {
  using Inventory = Logic::KS::CWorldCharacterInventory;
  const Logic::KS::CWorldCharacter& character = player.GetWorldCharacter();
  CTutorialCharacter out;
  out.name = character.GetName();
  out.active = player.IsActive();
  out.dead = character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead);
  out.position = player.GetPosition();
  // Stance exists only on the tactical type; another kind of player keeps the description's
  // default.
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
  // No weapon and a negative clip size both give a size of 0, which a loaded amount of 0 already
  // fills.
  out.magazineSize = weapon != nullptr ? std::max(weapon->clipSize, 0) : 0;
  out.magazineLoaded = inventory.GetSlot(Inventory::kSlotAmmunition, -1).amount;
  return out;
}

// What the marker report gives for a point behind the camera.
constexpr float kBehind = -100000.0f;

// The pixel of a world point in the view's plane, also outside the view;
// false behind the camera.
bool ProjectToPixel(const CDspViewMatrices& view, const CMatVector3& p, float& x, float& y) {
  // The point is multiplied as a row vector with an implied fourth component of 1, so each result
  // sums down one column of the matrix.
  const CMatMatrix44& m = view.ViewProjection;
  const float w = p.x * m.m03 + p.y * m.m13 + p.z * m.m23 + m.m33;
  // Points on the camera plane are refused along with those behind it, which keeps the divisions
  // below away from zero.
  if (w <= 1e-4f) return false;
  const float cx = (p.x * m.m00 + p.y * m.m10 + p.z * m.m20 + m.m30) / w;
  const float cy = (p.x * m.m01 + p.y * m.m11 + p.z * m.m21 + m.m31) / w;
  // Maps -1 to 1 onto the viewport, with y turned over because pixels count downwards. In a view
  // of 1920 by 1080, cx 0 and cy 0 give 960 and 540, while cy 1 gives row 0.
  x = (cx + 1.0f) * 0.5f * view.ViewportWidth;
  y = (1.0f - cy) * 0.5f * view.ViewportHeight;
  return true;
}

}  // namespace

// The report callback captures this object, so the registration must not outlive it; the
// destructor removes it under the same key.
CTutorialSystemWorld::CTutorialSystemWorld(CSystem& game) : m_game(game) {
  // Where the player finds the current lesson's markers: the world point,
  // then its pixel in the view's plane (beyond the view's edges when it is
  // outside; -100000 -100000 behind the camera).
  CBaseStateReport::Instance().Register(this, "tutorial_markers", [this](CBaseStateReport::CLines& lines) {
    // The world is created before its controller and destroyed after it, so a report can find no
    // controller yet.
    const CTutorialController* tutorial = m_game.GetTutorial();
    if (tutorial == nullptr) return;
    std::vector<CMatVector3> points;
    tutorial->CollectMarkerPositions(points);
    const CDspView* view = m_game.GetWorldView() != nullptr ? m_game.GetWorldView()->GetMainView() : nullptr;
    for (const CMatVector3& point : points) {
      float x = 0.0f;
      float y = 0.0f;
      // Without a main view the points are still listed, with the same pixel values as points
      // behind the camera.
      if (view == nullptr || !ProjectToPixel(view->GetMatrices(), point, x, y)) x = y = kBehind;
      lines.Add("tutorial_marker", point.x, point.y, point.z, std::lround(x), std::lround(y));
    }
    // The player's mercenaries as the lessons see them: name, place, stance.
    std::vector<CTutorialCharacter> players;
    GetActivePlayers(players);
    for (const CTutorialCharacter& player : players)
      lines.Add("tutorial_merc", player.name, player.position.x, player.position.z, player.stance);
  });
}

CTutorialSystemWorld::~CTutorialSystemWorld() { CBaseStateReport::Instance().Unregister(this); }

float CTutorialSystemWorld::GetCameraUsage(int32_t counter) const {
  return m_game.GetCameraControl().GetUsageCounter(counter);
}

void CTutorialSystemWorld::ClearCameraUsage(int32_t counter) { m_game.GetCameraControl().ClearUsageCounter(counter); }

std::string CTutorialSystemWorld::GetFollowedName() const { return m_game.GetCameraControl().GetFollowed(); }

void CTutorialSystemWorld::StopFollowing() { m_game.GetCameraControl().StopFollowing(); }

bool CTutorialSystemWorld::IsPlanMode() const { return m_game.IsPlanMode(); }

// Walks from the game to the current level's combat on each call and keeps no pointer, so a change
// of level cannot leave a stale one here. Null when a link is missing.
Logic::KS::CCombat* CTutorialSystemWorld::GetCombat() const {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  return level != nullptr ? level->GetCombat() : nullptr;
}

// Searches by name without asking for side or activity, so the patients are found as well as the
// player's own characters. `out` is left alone when nobody matches.
bool CTutorialSystemWorld::FindCharacter(const std::string& name, CTutorialCharacter& out) const {
  Logic::KS::CCombat* combat = GetCombat();
  const Logic::KS::CPlayer* player = combat != nullptr ? combat->FindPlayerByName(name) : nullptr;
  if (player == nullptr) return false;
  out = Describe(*player);
  return true;
}

// Lists the player's side only, and leaves out its inactive characters. The old contents of `out`
// are dropped even when there is no combat.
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

// The result follows the order of combat's item collection, and step 47 of the script takes the
// first entry.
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

// An unknown item gives 0, as does a missing campaign logic.
float CTutorialSystemWorld::GetItemMaximumCondition(int32_t item) const {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  const Logic::KS::CItemRecord* record = logic != nullptr ? logic->GetCatalogue().GetItem(item) : nullptr;
  return record != nullptr ? static_cast<float>(record->GetMaxCondition()) : 0.0f;
}

// Divides the condition, not the amount, of each matching slot in the first container with that
// name. The name belongs to the level object the container came from, so containers without a
// source object are passed over.
void CTutorialSystemWorld::ScaleContainerItem(const std::string& container, int32_t item, int32_t divisor) {
  Logic::KS::CCombat* combat = GetCombat();
  if (combat == nullptr || divisor == 0) return;
  for (const auto& [id, entry] : combat->GetCombatItems()) {
    auto* holder = dynamic_cast<Logic::KS::CCombatItemContainer*>(entry.get());
    const Logic::CObject* source = holder != nullptr ? holder->GetSourceObject() : nullptr;
    if (source == nullptr || source->name != container) continue;
    Logic::KS::CContainer& contents = holder->GetContainer();
    // A copy, because `SetSlot` below writes to the same container while the loop runs.
    const std::map<int32_t, Logic::KS::CItemSlot> slots = contents.GetSlots();
    for (const auto& [number, slot] : slots) {
      if (slot.itemIndex != item) continue;
      Logic::KS::CItemSlot halved = slot;
      // Integer division drops the remainder: a condition of 25 halved becomes 12.
      halved.condition = static_cast<int16_t>(slot.condition / divisor);
      contents.SetSlot(number, halved);
    }
    return;
  }
}

void CTutorialSystemWorld::QueueFireMode(const std::string& name, int32_t fireMode) {
  if (Logic::KS::CPlayerControlQueue* control = FindControl(name)) control->QueueSetFireMode(fireMode);
}

// Finds a character's command queue in two steps, from name to player and from the player's
// character id to the control. The controls belong to the level instance type cast to here, so
// another type gives null.
Logic::KS::CPlayerControlQueue* CTutorialSystemWorld::FindControl(const std::string& name) const {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  auto* level = logic != nullptr ? dynamic_cast<Logic::KS::CSystemLevelInstance*>(logic->GetLevelInstance()) : nullptr;
  const Logic::KS::CPlayer* player = level != nullptr ? level->GetCombat()->FindPlayerByName(name) : nullptr;
  return player != nullptr ? level->GetControls().GetControl(player->GetWorldCharacter().GetId()) : nullptr;
}

// Creates combat players for the people placed in the level. It runs before the controller is
// made, so the characters the script names can be found by its first update.
void CTutorialSystemWorld::PlaceCharacters() {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  auto* level = logic != nullptr ? dynamic_cast<Logic::KS::CSystemLevelInstance*>(logic->GetLevelInstance()) : nullptr;
  const Logic::CLevel* source = level != nullptr ? level->GetLogicLevel() : nullptr;
  if (source == nullptr) return;
  std::vector<Logic::CObject*> people;
  source->GetObjectsOfLayer(kCharacterLayer, people);
  bool joined = false;
  for (const Logic::CObject* object : people) {
    // The type names the side; a level naming no side of the rules places
    // nobody there.
    const int32_t side = object->type;
    if (side < 0 || side >= Logic::KS::kSideNone) continue;
    // Skips people without a name and those already in the level, so nobody is created twice.
    if (object->name.empty() || level->FindCharacterId(object->name) >= 0) continue;
    Logic::KS::CNPCGroupOrders orders;
    orders.Role = Logic::KS::Role::kCivilian;
    // The character's post is the spot and heading it was placed with in the level.
    Logic::KS::CBrainAssignment post;
    post.GuardPosition = object->position;
    post.GuardHeading = object->GetHeading();
    if (level->CreateCombatPlayer(object->name, side, orders, post) >= 0 && side == kPlayerSide) joined = true;
  }
  // One rebuild after the loop covers all newcomers, and it is needed only if one of them joined
  // the player's side.
  if (joined) level->GetControls().RebuildSquads();
}

// Gives the names in the order of the selection, or an empty list without a mouse control or
// squad.
std::vector<std::string> CTutorialSystemWorld::GetSelectedNames() const {
  std::vector<std::string> names;
  const CPlayerControlMouse* mouse = m_game.GetMouseControl();
  const Logic::KS::CPlayerSquad* squad = mouse != nullptr ? mouse->GetCurrentSquad() : nullptr;
  if (squad == nullptr) return names;
  for (const Logic::KS::CPlayerControl* control : squad->GetSelection().GetControls())
    names.push_back(control->GetBody().GetWorldCharacter().GetName());
  return names;
}

void CTutorialSystemWorld::ClearSelection() {
  if (CPlayerControlMouse* mouse = m_game.GetMouseControl()) mouse->ClearSelection();
}

// Reports the first selected character together with the kind of target under the mouse. Both
// outputs are written only when there is a selection and a valid target.
bool CTutorialSystemWorld::GetTargetContext(std::string& selectedName, int32_t& kind) const {
  const CPlayerControlMouse* mouse = m_game.GetMouseControl();
  const Logic::KS::CPlayerSquad* squad = mouse != nullptr ? mouse->GetCurrentSquad() : nullptr;
  if (squad == nullptr || squad->GetSelection().GetControls().empty()) return false;
  // A squad was found through the mouse control, so the mouse cannot be null here.
  if (!mouse->HasTarget() || !mouse->GetTarget().valid) return false;
  selectedName = squad->GetSelection().GetControls().front()->GetBody().GetWorldCharacter().GetName();
  kind = static_cast<int32_t>(mouse->GetTarget().kind);
  return true;
}

// Lists the queue in order. Each command gives its kind and its first point parameter, whatever
// the kind is.
void CTutorialSystemWorld::GetQueuedCommands(const std::string& name, std::vector<CTutorialCommand>& out) const {
  out.clear();
  const Logic::KS::CPlayerControlQueue* control = FindControl(name);
  if (control == nullptr) return;
  for (const Logic::KS::CPlayerCommand& command : control->GetQueue())
    out.push_back(CTutorialCommand{command.GetKind(), command.GetPointParam(0)});
}

int32_t CTutorialSystemWorld::GetGroupedCommandKind(const std::string& name) const {
  Logic::KS::CSystem* logic = m_game.GetCampaignLogicSystem();
  auto* level = logic != nullptr ? dynamic_cast<Logic::KS::CSystemLevelInstance*>(logic->GetLevelInstance()) : nullptr;
  const Logic::KS::CPlayerControlQueue* control = FindControl(name);
  if (level == nullptr || control == nullptr) return -1;
  // Links are stored as a command's sequence number under the character's id. The queue is then
  // asked for that number, so a link whose command is no longer queued also ends in -1.
  const int32_t sequence = level->GetControls().GetCommandGroups().Find(control->GetBody().GetWorldCharacter().GetId());
  const Logic::KS::CPlayerCommand* command = sequence >= 0 ? control->FindQueuedCommand(sequence) : nullptr;
  return command != nullptr ? command->GetKind() : -1;
}

// Vehicles are stored by object id while the script knows names, so the level's fixture objects
// serve as the bridge between the two.
const Logic::KS::CVehicle* CTutorialSystemWorld::FindVehicleByName(const std::string& name) const {
  Logic::KS::CCombat* combat = GetCombat();
  Logic::CSystem* logic = m_game.GetLogicSystem();
  const Logic::CLevel* level = logic != nullptr ? logic->GetLevel() : nullptr;
  if (combat == nullptr || level == nullptr) return nullptr;
  std::vector<Logic::CObject*> fixtures;
  level->GetObjectsOfLayer(kFixtureLayer, fixtures);
  for (const Logic::CObject* object : fixtures) {
    if (object->name != name) continue;
    const auto found = combat->GetVehicles().find(static_cast<int32_t>(object->id));
    // A fixture with the right name but no vehicle does not end the search; a later one with the
    // same name may have it.
    if (found != combat->GetVehicles().end()) return found->second.get();
  }
  return nullptr;
}

bool CTutorialSystemWorld::FindVehicle(const std::string& name, CMatVector3& position) const {
  const Logic::KS::CVehicle* vehicle = FindVehicleByName(name);
  if (vehicle == nullptr) return false;
  position = vehicle->GetPosition();
  return true;
}

// Returns the names of those who hit the dummy since the previous call. Reading uses the hits up,
// so a second caller asking about the same dummy in the same frame gets nothing.
std::vector<std::string> CTutorialSystemWorld::TakeVehicleDamagers(const std::string& name) {
  std::vector<std::string> names;
  const Logic::KS::CVehicle* vehicle = FindVehicleByName(name);
  Logic::KS::CCombat* combat = GetCombat();
  if (vehicle == nullptr || combat == nullptr) return names;
  // The dummy keeps every attacker it recorded; what was taken before counts
  // as emptied.
  const std::vector<int32_t>& attackers = vehicle->GetAttackers();
  // The first call for a vehicle creates its count at 0 and so returns every hit recorded until
  // then.
  size_t& taken = m_damagersTaken[vehicle->GetId()];
  // With 3 attackers recorded and 1 taken, entries 1 and 2 are read and the count becomes 3. The
  // minimum keeps the start within the list if it has become shorter.
  for (size_t at = std::min(taken, attackers.size()); at < attackers.size(); ++at) {
    // An attacker that is no longer found is left out but still counts as taken. Someone who hit
    // twice is named twice.
    if (const Logic::KS::CPlayer* player = combat->GetPlayerById(attackers[at]))
      names.push_back(player->GetWorldCharacter().GetName());
  }
  taken = attackers.size();
  return names;
}

// Takes a fraction of the maximum, not of the current health, so the loss does not depend on
// earlier damage. Every kind of hit is treated alike.
void CTutorialSystemWorld::HitCharacter(const std::string& name, int32_t /*hitKind*/, float fraction) {
  Logic::KS::CWorldCharacter* character = FindWorldCharacter(name);
  if (character == nullptr) return;
  // The loss is cut to whole points: a maximum of 52 and a fraction of 0.2 give 10, not 10.4.
  const auto damage = static_cast<int32_t>(fraction * static_cast<float>(character->GetPoolMaximum(0)));
  // Health stops at 0 and does not go negative.
  character->SetHealth(std::max(character->GetHealth() - static_cast<float>(damage), 0.0f));
}

void CTutorialSystemWorld::WoundAttribute(const std::string& name, int32_t attribute) {
  if (Logic::KS::CWorldCharacter* character = FindWorldCharacter(name)) character->ApplyWound(attribute);
}

bool CTutorialSystemWorld::GetCombatItem(int32_t id, CTutorialItem& out) const {
  Logic::KS::CCombat* combat = GetCombat();
  // Negative ids are answered without a search, since a status condition made without an item
  // holds -1.
  const Logic::KS::CCombatItem* item = combat != nullptr && id >= 0 ? combat->GetCombatItemById(id) : nullptr;
  if (item == nullptr) return false;
  out = Describe(*item);
  return true;
}

// Door numbers are what the script uses and differ from item ids, so the items are searched one by
// one and the first door with the number wins.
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

// Used for doors by the steps' door actions. An id that is no longer present is ignored.
void CTutorialSystemWorld::SetCombatItemState(int32_t id, int32_t state) {
  Logic::KS::CCombat* combat = GetCombat();
  if (Logic::KS::CCombatItem* item = combat != nullptr ? combat->GetCombatItemById(id) : nullptr) item->SetState(state);
}

void CTutorialSystemWorld::PlayEventSound(int32_t row, const CMatVector3& position) {
  CAudioManager* audio = m_game.GetAudioManager();
  if (audio != nullptr && audio->GetEventPlayer() != nullptr) audio->GetEventPlayer()->PlayAt(row, position);
}

// Boxes are trigger objects of the level, and the first one with the name is used.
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
  // Shifts the point by the box's extents on the ground plane and keeps its height: position 10,
  // 0, 20 with extents 3, 2, 4 gives 13, 0, 24.
  markerPoint = CMatVector3(box->position.x + box->extents.x, box->position.y, box->position.z + box->extents.z);
  return true;
}

// A box the level lacks contains no point, so a lesson waiting for someone inside it cannot be
// done.
bool CTutorialSystemWorld::BoxContains(const std::string& name, const CMatVector3& point) const {
  const Logic::CObject* box = FindBoxObject(name);
  return box != nullptr && box->Contains(point);
}

void CTutorialSystemWorld::LearnDoor(int32_t number) {
  Logic::KS::CCombat* combat = GetCombat();
  if (Logic::KS::CCombatItem* door = FindDoorItem(number); combat != nullptr && door != nullptr)
    combat->GetKnowledge().LearnItem(-1, *door, 0.0f);
}

// Ends a running tutorial first, so calling it again starts over. Outside the tutorial mode
// nothing is created, and the update then returns at once.
void CSystem::StartTutorial() {
  EndTutorial();
  Logic::KS::CSystem* logic = GetCampaignLogicSystem();
  // The tutorial switch of a game started as the tutorial.
  if (logic == nullptr || logic->GetCampaignMode() == 0) return;
  m_tutorialWorld = std::make_unique<CTutorialSystemWorld>(*this);
  m_tutorialWorld->PlaceCharacters();
  // Comes last because the constructor already changes a container and looks up doors through the
  // world.
  m_tutorial = std::make_unique<CTutorialController>(*m_tutorialWorld);
}

// The controller goes before the world it refers to. Without a tutorial this does nothing.
void CSystem::EndTutorial() {
  if (m_tutorial != nullptr) m_tutorial->Clear();
  m_tutorial.reset();
  m_tutorialWorld.reset();
}

// Advances the lessons and then shows a marker at each point they ask for. Markers are collected
// after the update, so a step that has just become current shows its own in the same frame.
void CSystem::UpdateTutorial(float scaledStep, float timeStep) {
  if (m_tutorial == nullptr) return;
  m_tutorial->Update(timeStep);
  // All markers are freed first and claimed again below, so one whose point has gone stays
  // inactive.
  for (auto& marker : m_worldMarkers) marker->SetActive(false, false);
  std::vector<CMatVector3> points;
  m_tutorial->CollectMarkerPositions(points);
  for (const CMatVector3& point : points) {
    CMatTransform place = kMatIdentityTransform;
    place.position = point;
    CWorldMarker* used = nullptr;
    // Takes the first free marker. Activating it below keeps the next point from claiming the same
    // one.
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
      // The list grows only when no marker is free: going from two points to three adds one
      // marker, and going back to two leaves it for reuse.
      auto marker =
          std::make_unique<CWorldMarker>(GetVisualSystem()->GetTemplateManager(), CWorldMarker::kTutorialPoint, place);
      marker->Restart();
      // The raw pointer stays valid after the move, because only ownership passes to the list and
      // the marker itself does not move.
      used = marker.get();
      m_worldMarkers.push_back(std::move(marker));
    }
    used->Update(scaledStep, timeStep);
    // Has to be repeated each frame, as the item is added for one frame only.
    AddOneFrameItem(used);
  }
}

}  // namespace Game::KS
