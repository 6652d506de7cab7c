/*
 * Turns what happens to combat items, level objects and characters in the rules into what is seen
 * and heard. Item callbacks keep the views in m_items in step by item id and spawn effects through
 * the dynamics; object callbacks move doors or switch the visible part of level entities; hits and
 * deaths leave blood on the ground, and a hit can start the action camera. Players and vehicles
 * are owned here as well, and Update moves all three maps on. Camera, audio, ground manager and
 * ray caster may be absent, so each is tested before its use.
 */
#include "presentation/combat.h"

#include <cmath>
#include <cstdlib>

#include "code_shared/base/state_report.h"
#include "code_shared/network/orphanable.h"
#include "code_shared/physics/actor.h"
#include "engine/game/entity.h"
#include "engine/game/ground_decals.h"
#include "engine/game/level.h"
#include "engine/visual/effect.h"
#include "engine/visual/entity.h"
#include "engine/visual/physic.h"
#include "presentation/action_camera.h"
#include "presentation/audio_manager.h"
#include "presentation/combat_effects.h"
#include "presentation/combat_item.h"
#include "presentation/dynamics.h"
#include "presentation/hit_flight.h"
#include "presentation/player.h"
#include "presentation/player_display.h"
#include "presentation/target_context.h"
#include "presentation/vehicle.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/combat_rays.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_hit_record.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"

namespace Game::KS {

using Logic::KS::CCombatRayCaster;

namespace {

constexpr float kTiny = 1.1920929e-7f;
constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kImpactNothing = 60;
// Bullet impact subtype -> dynamics kind, searched in order.
constexpr int32_t kImpactKinds[][2] = {
    {2, 0},   {3, 0},   {7, 2},   {26, 22}, {8, 3},   {5, 4},   {6, 20},  {10, 1},  {16, 6},  {14, 7},
    {15, 8},  {20, 5},  {9, 9},   {28, 10}, {21, 11}, {22, 12}, {25, 13}, {23, 14}, {19, 15}, {29, 16},
    {11, 17}, {4, 18},  {17, 19}, {24, 21}, {30, 24}, {27, 23}, {31, 25}, {32, 26}, {33, 27}, {34, 28},
    {35, 29}, {36, 30}, {1, 0},   {41, 0},  {54, 3},  {53, 4},  {52, 20}, {40, 1},  {50, 8},  {38, 32},
    {37, 31}, {39, 24}, {49, 33}, {51, 17}, {44, 19}, {45, 26}, {46, 27}, {47, 28}, {48, 29}};
// The blast's free distance in each of eight directions picks the spread
// of its flash: near walls none.
constexpr int32_t kBlastSamples = 8;
constexpr float kBlastSampleHeight = 3.0f;
constexpr float kDropToGround = 50.0f;
constexpr float kMarkRange = 20.0f;
constexpr int32_t kQuerySolid = 1;
constexpr float kDoorOpacityLimit = 0.97f;

CMatTransform At(const CMatVector3& position) {
  CMatTransform place = kMatIdentityTransform;
  place.position = position;
  return place;
}

// Turned about the vertical axis by `angle`.
CMatVector3 TurnedAboutY(const CMatVector3& v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // A positive angle turns +z towards -x: (0, 0, 1) turned by 45 degrees becomes about (-0.71, 0,
  // 0.71).
  return CMatVector3(v.x * c - v.z * s, v.y, v.x * s + v.z * c);
}

CCombatRayCaster* RaysOf(const Logic::KS::CCombatItem& item) {
  // The rays belong to the services of the combat the item is in. A combat without services gives
  // null, so callers have to test the result.
  const Logic::KS::CCombatServices* services = Logic::KS::GetCombatServices(&item.GetCombat());
  return services != nullptr ? services->rays : nullptr;
}

}  // namespace

CCombat::CCombat(Game::CLevel& level, const CCombatEffectsTable& effects, CDynamics& dynamics, CActionCamera* camera,
                 CAudioManager* audio)
    : m_level(level), m_effects(effects), m_dynamics(dynamics), m_camera(camera), m_audio(audio) {
  // The report keeps a callback that holds this object's address, which is why the destructor has
  // to unregister it.
  CBaseStateReport::Instance().Register(this, "squad_items",
                                        [this](CBaseStateReport::CLines& lines) { ReportSquadItems(lines); });
}

CCombat::~CCombat() {
  // The callback goes first, because it walks m_players, which the next call empties. Players and
  // vehicles are then destroyed before the item views.
  CBaseStateReport::Instance().Unregister(this);
  ReleaseItems();
  m_items.clear();
}

void CCombat::ReleaseItems() {
  m_players.clear();
  m_vehicles.clear();
}

void CCombat::AddPlayer(int32_t id, std::unique_ptr<CPlayer> player) {
  if (player == nullptr) return;
  // The signal is connected while the local pointer still holds the player, as the move below
  // empties it. A player already stored under the same id is destroyed by the assignment.
  player->GetDeathSignal().Connect(this, &CCombat::OnPlayerDied);
  m_players[id] = std::move(player);
}

void ReportCarriedItems(const char* key, int32_t character, const Logic::KS::CWorldCharacterInventory& inventory,
                        CBaseStateReport::CLines& lines, const char* conditionKey, const char* usesKey) {
  using Inventory = Logic::KS::CWorldCharacterInventory;
  // One running number covers both kinds of slots: body slots come first, and the first bag slot
  // has the number kBodySlotCount. Empty slots are skipped but keep their number, so a place means
  // the same in every report.
  for (int32_t place = 0; place < Inventory::kBodySlotCount + Inventory::kBagSlotCount; ++place) {
    const bool bag = place >= Inventory::kBodySlotCount;
    const Logic::KS::CItemSlot& slot =
        bag ? inventory.GetSlot(Inventory::kSlotBag, place - Inventory::kBodySlotCount) : inventory.GetSlot(place, -1);
    if (!slot.IsOccupied()) continue;
    lines.Add(key, character, place, slot.itemIndex, slot.amount);
    if (conditionKey != nullptr) lines.Add(conditionKey, character, place, slot.itemIndex, slot.condition);
    // Things without uses left get no line here, even when the caller asks for uses.
    if (usesKey != nullptr && slot.usesLeft > 0) lines.Add(usesKey, character, place, slot.itemIndex, slot.usesLeft);
  }
}

void CCombat::ReportSquadItems(CBaseStateReport::CLines& lines) const {
  // What each member of the player's squad carries in the level.
  for (const auto& [id, player] : m_players) {
    const Logic::KS::CWorldCharacter& character = player->GetLogicCharacter().GetWorldCharacter();
    // With how worn each thing is, for the repairs a player sees, and the
    // uses left in each kit.
    if (character.GetSide() == 0)
      ReportCarriedItems("squad_item", id, character.GetInventory(), lines, "squad_item_condition", "squad_item_uses");
  }
}

// The vehicle must not be null: PlaceVehicles and Update call every entry without a test.
void CCombat::AddVehicle(int32_t id, std::unique_ptr<CVehicle> vehicle) { m_vehicles[id] = std::move(vehicle); }

CPlayer* CCombat::FindPlayer(int32_t id) const {
  const auto found = m_players.find(id);
  return found != m_players.end() ? found->second.get() : nullptr;
}

void CCombat::PlaceVehicles() {
  for (auto& [id, vehicle] : m_vehicles) vehicle->Place();
}

void CCombat::Update(float dt, float realDt, const CMatFrustum& view, const CMatFrustum& second,
                     const std::vector<Visual::CGroup*>& hiddenGroups, int32_t frame) {
  // The loops walk the maps directly, so nothing called from these updates may remove an entry
  // from the map being walked. Erasing the current entry would invalidate the iterator.
  for (auto& [id, item] : m_items) item->Update(dt, view, second);
  for (auto& [id, player] : m_players) player->Update(dt, realDt, view, &second, hiddenGroups, frame);
  for (auto& [id, vehicle] : m_vehicles) vehicle->Update(dt);
}

void CCombat::CollectItems(std::vector<CWorldViewItem*>& items) const {
  for (const auto& [id, player] : m_players) {
    // Only players are filtered by being shown; vehicles and item views are handed out regardless.
    // The pointers stay owned by the maps and end with their entries.
    if ((player->GetFlags() & CPlayer::kShown) != 0) items.push_back(player.get());
  }
  for (const auto& [id, vehicle] : m_vehicles) items.push_back(vehicle.get());
  for (const auto& [id, item] : m_items) items.push_back(item.get());
}

void CCombat::OnItemAdded(Logic::KS::CCombatItem& item) {
  if (m_items.count(item.GetId()) != 0) return;
  const int32_t kind = item.GetKind();
  // A kind with neither model nor effect gets no view at all, so every later lookup in m_items has
  // to allow for a miss.
  if (m_effects.GetModel(kind) == nullptr && m_effects.GetEffect(kind) == nullptr) return;
  m_items[item.GetId()] =
      std::make_unique<CCombatItem>(item, m_effects.GetModelTemplate(kind), m_effects.GetEffectTemplate(kind));
}

void CCombat::OnItemRemoved(Logic::KS::CCombatItem& item) { m_items.erase(item.GetId()); }

void CCombat::ShowImpact(const Logic::KS::CCombatItem& item) {
  const int32_t subtype = item.GetParam();
  if (subtype == kImpactNothing) return;
  int32_t kind = -1;
  for (const auto& entry : kImpactKinds) {
    if (entry[0] == subtype) {
      kind = entry[1];
      break;
    }
  }
  // A subtype without an entry in the table shows nothing.
  if (kind < 0) return;
  CMatVector3 d = item.GetParamVector();
  // The length test keeps a zero vector from being divided by zero.
  if (d.Length() > kTiny) d = d * (1.0f / d.Length());
  // Straight up has no look-at with an upward up vector.
  if ((d - CMatVector3(0.0f, 1.0f, 0.0f)).Length() < 0.0001f) d = CMatVector3(0.01f, 1.0f, 0.01f).GetNormalized();
  const CMatVector3 position = item.GetPosition();
  CMatTransform place;
  place.SetLookAt(position, position + d, CMatVector3(0.0f, 1.0f, 0.0f));
  // The effect's Y axis takes over the Z axis of the look-at and the other way round. Exchanging
  // two axes also reverses the handedness of the frame.
  std::swap(place.axisY, place.axisZ);
  m_dynamics.Spawn(kind, place, 0.0f);
}

void CCombat::ShowExplosion(const Logic::KS::CCombatItem& item) {
  const CMatVector3 position = item.GetPosition();
  // The item's parameter selects the sort of explosion, and a value without a case shows nothing.
  switch (item.GetParam()) {
    case 1: {
      CMatTransform place = At(position);
      m_dynamics.Spawn(40, place, 0.0f);
      CCombatRayCaster* rays = RaysOf(item);
      // The central effect has been spawned by now, so without rays the explosion merely lacks its
      // directional flashes.
      if (rays == nullptr) break;
      const float radius = item.GetParamVector().x;
      // Eight samples give steps of 45 degrees, about 0.785 radians.
      const float step = 360.0f / static_cast<float>(kBlastSamples) * 0.017453292f;
      CMatVector3 direction(0.0f, 0.0f, 1.0f);
      for (int32_t i = 0; i < kBlastSamples; ++i) {
        Logic::KS::CCombatRayHit hit;
        const bool blocked =
            rays->CastCombatRay(hit, kQuerySolid, -1, CCombatRayCaster::kNoExclusion,
                                position + CMatVector3(0.0f, kBlastSampleHeight, 0.0f), direction, radius);
        // With a radius of 60, a wall at 8 units gives no flash, one at 15 gives kind 41, one at
        // 30 kind 42, and an open direction counts as 60 and gives kind 43. Exactly 10 still gives
        // none, and exactly 20 already gives kind 42.
        const float free = blocked ? hit.distance : radius;
        if (free > 10.0f && free < 20.0f) m_dynamics.Spawn(41, place, 0.0f);
        if (free >= 20.0f && free < 40.0f) m_dynamics.Spawn(42, place, 0.0f);
        if (free >= 40.0f) m_dynamics.Spawn(43, place, 0.0f);
        // The place turns by the same step as the ray, so each flash keeps its orientation to the
        // direction that was measured for it. Turning only one of them would send flashes into
        // walls.
        place.axisX = TurnedAboutY(place.axisX, step);
        place.axisY = TurnedAboutY(place.axisY, step);
        place.axisZ = TurnedAboutY(place.axisZ, step);
        direction = TurnedAboutY(direction, step);
      }
      break;
    }
    case 2: m_dynamics.Spawn(52, At(position), 0.0f); break;
    case 3: {
      // This point 50 units below is where the effect goes when there is no ray caster; otherwise
      // the point from the cast replaces it.
      CMatVector3 ground = position - CMatVector3(0.0f, kDropToGround, 0.0f);
      if (CCombatRayCaster* rays = RaysOf(item)) {
        CMatVector3 point;
        rays->CastCombatSegmentPoint(kQuerySolid, -1, CCombatRayCaster::kNoExclusion, position, ground, point);
        ground = point;
      }
      m_dynamics.Spawn(53, At(ground), 0.0f);
      break;
    }
    case 0:
    case 4: {
      m_dynamics.Spawn(44, At(position), 0.0f);
      if (Ground::CManager* marks = m_level.GetGroundManager()) {
        // The handle ends with this block, so nothing here can reach the mark later. It stays
        // under the control of the ground manager.
        CBaseOrphanableWeakHandle handle;
        const float heading = static_cast<float>(std::rand()) / 32767.0f * kTwoPi;
        // The random heading keeps repeated marks from looking alike. The height range reaches 20
        // units to either side of the explosion, so a blast at height 30 marks ground from 10 to
        // 50.
        marks->AddDecal(handle, m_effects.GetDecalTemplate(CCombatEffectsTable::kGrenadeExplosion), position.x,
                        position.z, heading, position.y - kMarkRange, position.y + kMarkRange, 1.0f, 0.0f, 0, false,
                        0.0f);
      }
      break;
    }
    default: break;
  }
}

void CCombat::OnItemEvent(Logic::KS::CCombatItem& item) {
  const CMatTransform place = At(item.GetPosition());
  switch (item.GetKind()) {
    case Logic::KS::CCombatItem::kKindBulletImpact: ShowImpact(item); break;
    // The remainder picks one of the kinds 46, 47 and 48 at random; the next case picks 50 or 51
    // by the lowest bit.
    case 2: m_dynamics.Spawn(46 + std::rand() % 3, place, 0.0f); break;
    case 3: m_dynamics.Spawn(50 + (std::rand() & 1), place, 0.0f); break;
    case 4:
      if (item.GetParam() == 0) m_dynamics.Spawn(45, place, 0.0f);
      if (item.GetParam() == 1) m_dynamics.Spawn(49, place, 0.0f);
      break;
    case 5: ShowExplosion(item); break;
    case 7: {
      const auto found = m_items.find(item.GetId());
      // The view may be missing or may have a model only, and then there is no effect to switch.
      if (found == m_items.end() || found->second->GetEffect() == nullptr) break;
      // For this kind the side works as a switch: any value but 0 starts the effect, 0 stops it.
      if (item.GetSide() != 0) {
        found->second->GetEffect()->Start(0);
      } else {
        found->second->GetEffect()->Stop();
      }
      break;
    }
    default: break;
  }
}

void CCombat::OnItemStateChanged(Logic::KS::CCombatItem& item, int32_t /*oldState*/, int32_t newState) {
  // Removal destroys the view at once, and the return keeps the lookup below from searching for
  // it.
  if (newState == Logic::KS::CCombatItem::kStateRemoved) {
    OnItemRemoved(item);
    return;
  }
  const auto found = m_items.find(item.GetId());
  // The state is used as an index into the table of names, so it is held to 0 to 5 first. The same
  // limit guards the table in OnObjectStateChanged.
  if (found != m_items.end() && newState >= 0 && newState < 6) found->second->SetState(kObjectStateNames[newState]);
}

void CCombat::OnObjectStateChanged(Logic::KS::CCombatItem& item, int32_t oldState, int32_t newState) {
  // A door's change of state is shown as a movement of its leaves. Other objects have a part for
  // each state, and only the one named after the new state stays visible.
  if (item.GetKind() == Logic::KS::CCombatItem::kKindDoor) {
    MoveDoor(item, oldState, newState, false);
    return;
  }
  if (newState < 0 || newState >= 6) return;
  for (uint32_t id : item.GetSourceObjectStrings()) {
    if (Game::CStaticEntity* entity = m_level.FindStaticEntity(id)) entity->ShowOnlyPart(kObjectStateNames[newState]);
  }
}

void CCombat::MoveDoor(Logic::KS::CCombatItem& item, int32_t fromState, int32_t toState, bool atOnce) {
  const auto* door = dynamic_cast<const Logic::KS::CCombatItemDoor*>(&item);
  // The motion depends on both the old and the new state and is asked for by the entity id of the
  // leaf. An item that is not a door object yields a default motion.
  const auto motion = [&](uint32_t leaf) {
    return door != nullptr ? door->GetLeafMotion(fromState, toState, static_cast<int32_t>(leaf))
                           : Logic::KS::CCombatItemMotion{};
  };
  const auto toRotMove = [](const Logic::KS::CCombatItemMotion& m) {
    Visual::CRotMove move;
    move.angles = m.rotation;
    move.offset = m.translation;
    move.scalar = m.opening;
    return move;
  };
  const std::vector<uint32_t>& entities = item.GetSourceObjectStrings();
  for (uint32_t id : entities) {
    Game::CStaticEntity* entity = m_level.FindStaticEntity(id);
    if (entity == nullptr) continue;
    const Logic::KS::CCombatItemMotion m = motion(id);
    const Visual::CRotMove move = toRotMove(m);
    // The test uses the motion's own duration even when atOnce is set, since the zero passed on in
    // that case says nothing about whether the leaf moves.
    if (Visual::CRotMove::IsZero(move, m.duration) || entity->GetVisualEntity() == nullptr) continue;
    entity->GetVisualEntity()->QueueAction(new Visual::CEntityActionRotMove(move, atOnce ? 0.0f : m.duration));
  }
  Ground::CManager* marks = m_level.GetGroundManager();
  if (marks == nullptr) return;
  for (uint32_t decal : item.GetSourceObjectExtraKeys()) {
    // Decals have no motion of their own, so all of them follow the first leaf of the door, or id
    // 0 when there is none.
    const Logic::KS::CCombatItemMotion m = motion(entities.empty() ? 0u : entities.front());
    if (Visual::CRotMove::IsZero(toRotMove(m), m.duration)) continue;
    Ground::CManager::FadeRequest fade;
    // The opening serves as the opacity, held to 0 to 0.97: an opening of 0.4 stays 0.4, a full
    // 1.0 becomes 0.97 and a negative one becomes 0.
    fade.targetOpacity = std::fmin(std::fmax(m.opening, 0.0f), kDoorOpacityLimit);
    fade.duration = atOnce ? 0.0f : m.duration;
    fade.value = 1;
    marks->FadeLevelDecal(decal, fade);
  }
}

void CCombat::MeetObject(Logic::KS::CCombatItem& item) {
  // This comes first because it hands the door its leaves, and MoveDoor then asks the door how
  // they move.
  OnObjectAdded(item);
  // The level opened it before anyone watched: its leaves stand open from
  // the first frame instead of staying drawn shut.
  const auto* door = dynamic_cast<const Logic::KS::CCombatItemDoor*>(&item);
  if (door != nullptr && door->IsOpen())
    MoveDoor(item, Logic::KS::CCombatItem::kStateClosed, Logic::KS::CCombatItem::kStateActive, true);
}

void CCombat::OnObjectAdded(Logic::KS::CCombatItem& item) {
  // The list follows the order of the source ids but leaves out those without a visual entity, so
  // it can be shorter than the list of ids.
  std::vector<const CMatTransform*> parts;
  for (uint32_t id : item.GetSourceObjectStrings()) {
    const Game::CStaticEntity* entity = m_level.FindStaticEntity(id);
    Visual::CStaticEntity* visual = entity != nullptr ? entity->GetVisualEntity() : nullptr;
    if (visual == nullptr) continue;
    // The object's own parts are what the cursor finds it by.
    CPskActor* actor = visual->GetPhysic() != nullptr ? visual->GetPhysic()->GetActor() : nullptr;
    if (actor != nullptr) {
      // The item id is stored on the physics actor, so that a ray that meets the actor can be
      // traced back to the item. An object without an actor still adds its transform to the parts.
      actor->m_userValue = item.GetId();
      actor->SetGroup(CPlayerTargetContext::kGroupObject);
    }
    parts.push_back(&visual->GetBaseTransform());
  }
  // A door's leaves turn about where the level placed them.
  if (auto* door = dynamic_cast<Logic::KS::CCombatItemDoor*>(&item); door != nullptr && !parts.empty())
    door->SetLeaves(parts);
}

void CCombat::MarkGround(const CPlayer& player, int32_t decal, float below, float above, bool skipFadeIn,
                         float startTime) {
  Ground::CManager* marks = m_level.GetGroundManager();
  if (marks == nullptr || (player.GetFlags() & CPlayer::kShown) == 0) return;
  // The mark lies under the middle of the visible body, which for a lying character can be well
  // away from its origin. The height still comes from the origin.
  const CMatVector3 centre = player.GetDisplay().worldBox.GetCenter();
  const CMatTransform& transform = player.GetTransform();
  // The heading is measured from +z towards +x: facing +z gives 0, facing +x a quarter turn.
  const float heading = std::atan2(transform.axisZ.x, transform.axisZ.z);
  const float ground = transform.position.y;
  CBaseOrphanableWeakHandle handle;
  marks->AddDecal(handle, m_effects.GetDecalTemplate(decal), centre.x, centre.z, heading, ground - below,
                  ground + above, 1.0f, 0.0f, 0, skipFadeIn, startTime);
}

void CCombat::OnHit(Logic::KS::CPlayer* shooter, Logic::KS::CPlayer* hit, const Logic::KS::CCombatHitRecord& record) {
  if (hit == nullptr) return;
  const Logic::KS::CWorldCharacter& person = hit->GetWorldCharacter();
  // The blood does not depend on the shooter, so a hit without one still marks the ground. A
  // victim without a player here is passed over.
  if (const CPlayer* victim = FindPlayer(person.GetId()))
    MarkGround(*victim, CCombatEffectsTable::kBloodPreDeath, kMarkRange, kMarkRange, false, 0.0f);
  if (shooter == nullptr || m_camera == nullptr) return;
  // The camera follows only those hits that CHitFlight accepts, and it moves from the shooter's
  // position to that of the victim.
  if (CHitFlight::IsFlightHit(*shooter, *hit, record, m_camera->GetFlags(), m_rays))
    m_camera->StartMove(CHitFlight::kSeconds, shooter->GetPosition(), hit->GetPosition());
}

void CCombat::OnPlayerDied(void* receiver, void* emitter, uint64_t createdInactive) {
  // The signal passes untyped pointers, and these casts check nothing. The emitter therefore has
  // to be the address of a CPlayer and the receiver that of a CCombat, as connected in AddPlayer.
  auto* self = static_cast<CCombat*>(receiver);
  const auto* player = static_cast<const CPlayer*>(emitter);
  if (self == nullptr || player == nullptr) return;
  // A character dead when the level starts shows a finished pool.
  const bool inactive = createdInactive != 0;
  // For such a character the fade-in is skipped and the mark starts at time 10 instead of 0. The
  // range reaches 20 units down but only 5 up, so ground well above the body stays clean.
  self->MarkGround(*player, CCombatEffectsTable::kBloodDeath, kMarkRange, 5.0f, inactive, inactive ? 10.0f : 0.0f);
}

// This destroys the player, so pointers obtained earlier from FindPlayer or CollectItems must not
// be used afterwards.
void CCombat::OnPlayerRemoved(int32_t characterId) { m_players.erase(characterId); }

void CCombat::OnCombatStarted() {
  if (m_audio != nullptr) m_audio->PlayCombatMusic(true);
  // The event is recorded even without audio, so whoever reads m_events does not depend on the
  // music.
  m_events.push_back(kEventCombatStarted);
}

void CCombat::OnCombatEnded() {
  if (m_audio != nullptr) m_audio->PlayCombatMusic(false);
  m_events.push_back(kEventCombatEnded);
}

}  // namespace Game::KS
