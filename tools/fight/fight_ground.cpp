/*
 * Sets up the ground a fight runs on and plays the player's squad in it. CFightGround::Load turns
 * the kit's files into an in-memory file table, a terrain box and a light scene; Open builds a new
 * level from them, and Start brings up the instance and hands it the light, so the three are
 * called in that order. ArmCharacter gives out the equipment that LoadFightEquipment has checked.
 * CSquadScript remembers the building, door and ladder of the running level, and Run gives each
 * member whose turn it is an order through its command queue: treat a friend, else fight, else
 * advance.
 */
#include "tools/fight/fight_ground.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "engine/visual/light_scene.h"
#include "presentation/equipment_table.h"
#include "presentation/level_lighting.h"
#include "rules/ai/ai_template.h"
#include "rules/ai/combat_lights.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/combat_physics_kit.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/perception_settings.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_rays_kit.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/knowledge_human.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/target_selector.h"
#include "tools/level_collision/level_collision_writer.h"
#include "tools/light_scene/light_scene_writer.h"
#include "tools/visual_level/visual_level_source.h"

namespace Kit::Fight {

using namespace Logic::KS;

namespace {

constexpr uint16_t kLayerCount = 16;
// How high the level's box reaches above its ground.
constexpr float kLevelHeight = 40.0f;
// The lighting variant the game loads a level with by day.
constexpr int32_t kDaylight = 0;

// The player's squad thinks twice a second, each member on its own frame.
constexpr int32_t kScriptPeriod = 30;
// The search in FindTarget starts at this distance, which is wider than kAttackRange: an enemy at
// 130 is still found and its distance reported, but it is not returned as a target.
constexpr float kScriptSight = 150.0f;
constexpr float kAttackRange = 120.0f;
// A member farther from the closed door than this walks up first; one within it opens the door.
constexpr float kDoorReach = 20.0f;
// The zone FindTarget checks for visibility and the zone the attack orders name. Keep them the
// same, or members are sent to fire at a part they were not checked to see.
constexpr int32_t kAimZone = 1;
// How long the new player waits on one attack before ordering the next, and
// the age of what the squad knows of an enemy shown on the screen.
constexpr int32_t kNewPlayerPatience = 300;
constexpr float kShownAge = 0.5f;
// Grenades are thrown at targets strictly between these two distances. Nearer or farther ones are
// left to the weapon.
constexpr float kGrenadeNear = 30.0f;
constexpr float kGrenadeFar = 80.0f;
constexpr float kGrenadeFriendClearance = 50.0f;
constexpr float kCareReach = 150.0f;
constexpr int32_t kLineOfSightKind = 3;
// How long the watch from the lookout lasts.
constexpr int32_t kLookoutTicks = 20 * 60;

// Where Advance sends members while the other side holds the building. It is a fixed point of the
// demo level, so it has to move along with the building.
const CMatVector3 kBuildingInside(0.0f, 0.0f, 5.0f);

// What a kind of fighter carries besides its weapon's ammunition.
struct CLoadout {
  // Compared with the start of the character's name, so "Hill Raider 2" gets the entry "Hill
  // Raider".
  const char* name;
  int16_t weapon;
  // -1 marks a place without a grenade.
  int16_t grenades[2];
  bool medikit;
  bool vest;
};

// Item ids of the demo equipment.
enum : int16_t {
  // These must agree with the ids in the equipment texts; LoadFightEquipment refuses the fight
  // when one of them is missing from the catalogue.
  kRifle = 1,
  kPistol = 2,
  kShotgun = 3,
  kVest = 6,
  kSmoke = 20,
  kStun = 21,
  kFragmentation = 22,
  kTearGas = 23,
  kMedikit = 30,
};

// No name here is the beginning of another, so the order of the entries does not matter. Were two
// to match, the later one would win, since the search in ArmCharacter runs to the end.
constexpr CLoadout kLoadouts[] = {
    {"Brann Tolle", kRifle, {kFragmentation, kStun}, false, true},
    {"Ilse Varga", kRifle, {kSmoke, kFragmentation}, true, true},
    {"Otto Kern", kShotgun, {kTearGas, kFragmentation}, true, true},
    {"Hill Raider", kPistol, {kFragmentation, -1}, false, false},
    {"Hill Gunner", kRifle, {kStun, -1}, false, true},
    {"Hill Veteran", kShotgun, {kTearGas, -1}, false, true},
    {"Morvane", kPistol, {kSmoke, kFragmentation}, false, true},
};
constexpr CLoadout kDefaultLoadout = {"", kRifle, {kFragmentation, -1}, false, false};

}  // namespace

// Either flag alone is enough to fail: a downed character that could still be treated does not
// count as standing.
bool IsStanding(const CPlayer& player) {
  return player.IsActive() &&
         (player.GetWorldCharacter().GetFlags() & (CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned)) == 0;
}

// Each side other than 0 counts as the enemy. With both sides standing, or with nobody left on
// either, there is no winner: the last two falling in the same tick give kNoWinner.
int32_t WinningSide(const CCombat& combat) {
  bool standing[2] = {false, false};
  for (const auto& [id, player] : combat.GetPlayers()) {
    if (IsStanding(*player)) standing[player->GetWorldCharacter().GetSide() == 0 ? 0 : 1] = true;
  }
  if (standing[0] && !standing[1]) return 0;
  if (standing[1] && !standing[0]) return kEnemySide;
  return CFight::kNoWinner;
}

// The path must equal the stored key character by character, with the same slashes and case. On a
// miss the text is left untouched.
bool CMemoryFiles::ReadWholeFile(const std::string& path, std::string& text) const {
  const auto found = texts.find(path);
  if (found == texts.end()) return false;
  text = found->second;
  return true;
}

// Besides a failed load, an issue the equipment reports about itself refuses the fight too, with
// the first one as the reason.
bool LoadFightEquipment(const CFightFiles& files, Game::KS::CEquipment& equipment, CCatalogue& catalogue,
                        std::string& error) {
  CMemoryFiles texts;
  for (size_t i = 0; i < std::size(files.equipment); ++i) {
    // The keys are put together from the same data path and names that the equipment is loaded
    // with; a difference between the two would make the file look missing.
    texts.texts[std::string(kFightDataPath) + Game::KS::CEquipment::kFileNames[i]] = files.equipment[i];
  }
  if (!equipment.Load(kFightDataPath, texts, nullptr, catalogue, error)) return false;
  const std::vector<std::string> issues = equipment.DescribeIssues();
  if (!issues.empty()) {
    error = issues.front();
    return false;
  }
  // The fighters' items must be there, as the rules read them.
  for (int16_t id : {kRifle, kPistol, kShotgun, kVest, kSmoke, kStun, kFragmentation, kTearGas, kMedikit}) {
    if (catalogue.GetItem(id) == nullptr) {
      error = "the equipment holds no item " + std::to_string(id);
      return false;
    }
  }
  return true;
}

// The weapon decides the ammunition: its record gives the calibre, and the calibre finds the
// rounds. A weapon without weapon data or without matching ammunition is still put in its slot,
// with no rounds. The side has no influence on the loadout.
void ArmCharacter(const CCatalogue& catalogue, CWorldCharacter& character, int32_t /*side*/) {
  const CLoadout* loadout = &kDefaultLoadout;
  for (const CLoadout& entry : kLoadouts) {
    // Searching backwards from position 0 can match just at the start of the name, which makes
    // this a prefix test.
    if (character.GetDefinition().name.rfind(entry.name, 0) == 0) loadout = &entry;
  }
  CWorldCharacterInventory& inventory = character.GetInventory();
  CItemSlot weapon;
  weapon.SetFromCatalogue(catalogue, loadout->weapon, 1);
  inventory.SetSlot(CWorldCharacterInventory::kSlotWeapon, -1, weapon);
  const CItemRecord* record = catalogue.GetItem(loadout->weapon);
  const CItemWeaponData* data = record != nullptr ? record->GetWeaponData() : nullptr;
  if (const CItemRecord* ammunition = data != nullptr ? catalogue.FindAmmunitionFor(data->calibre) : nullptr) {
    CItemSlot rounds;
    rounds.SetFromCatalogue(catalogue, ammunition->GetItemIndex(), data->clipSize);
    // The amount is set to one full clip after the slot is filled from the catalogue.
    rounds.amount = static_cast<int16_t>(data->clipSize);
    inventory.SetSlot(CWorldCharacterInventory::kSlotAmmunition, -1, rounds);
    // Two more ammunition items go into the inventory besides the clip in the slot.
    inventory.AddNewItem(ammunition->GetItemIndex(), false);
    inventory.AddNewItem(ammunition->GetItemIndex(), false);
  }
  for (int16_t grenade : loadout->grenades) {
    if (grenade >= 0) inventory.AddNewItem(grenade, false);
  }
  if (loadout->medikit) inventory.AddNewItem(kMedikit, false);
  if (loadout->vest) inventory.AddNewItem(kVest, true);
}

CFightGround::CFightGround(uint32_t runtimeSeed) : m_ground(runtimeSeed) {}

CFightGround::~CFightGround() { Close(); }

// Prepares data and opens nothing, so Open can be called again and again on one Load. Each text is
// stored under the path it is later asked for. After a false return the members are partly
// replaced, and Load has to succeed before Open is called.
bool CFightGround::Load(const CFightFiles& in, std::string& error) {
  m_files.texts[std::string(kFightDataPath) + PerceptionSettings::kFileName] = in.perception;
  m_files.texts[std::string(kFightDataPath) + AITemplateTable::kFileName] = in.templates;
  // The grid is read from where the level's description says it lies.
  m_files.texts[CLevelInfo(kFightDataPath, kFightLevelFile, nullptr).GetGridPath()] =
      std::string(in.grid.begin(), in.grid.end());
  // Kept as a member because each Open reads the logic part anew from these bytes.
  m_logicBytes = in.logic;
  if (!ParseNavMeshSource(in.navSource, ".", m_navSource, error)) {
    error = "fight.navsrc: " + error;
    return false;
  }
  // The game gives the logic level the box of the terrain the level file
  // holds: the union of its patches' boxes as the kit writes them.
  Kit::VisualLevel::Source visual;
  if (!Kit::VisualLevel::ParseSource(in.visualSource, visual, error)) {
    error = "fight_visual.txt: " + error;
    return false;
  }
  m_lightScene.clear();
  // With neither environments nor parameters the scene stays empty, which Start takes as having no
  // light to pass on. The blocks are dropped from a copy, so the parsed source keeps them.
  if (!visual.lights.environments.empty() || !visual.lights.parameters.empty()) {
    Kit::LightScene::Section lights = visual.lights;
    lights.blocks.clear();
    m_lightScene = Kit::LightScene::LightSceneBytes(lights);
  }
  // Reset here so that a second Load starts a new box and does not widen the previous one.
  m_hasTerrain = false;
  for (const auto& patch : visual.terrain.terrain.patches) {
    const CMatVector3 low(patch.boundsMin[0], patch.boundsMin[1], patch.boundsMin[2]);
    const CMatVector3 high(patch.boundsMax[0], patch.boundsMax[1], patch.boundsMax[2]);
    // The first patch sets the box and later ones widen it; widening from the start would draw in
    // the box's former corners. Patches from 0 to 10 and from 5 to 20 along x give 0 to 20.
    if (!m_hasTerrain) {
      m_terrainBox = CMatBoundingBox(low, high);
    } else {
      m_terrainBox.Extend(low);
      m_terrainBox.Extend(high);
    }
    m_hasTerrain = true;
  }
  // The mesh and the collision lie beside the level file, as the game
  // ships them: the ground opens them as the game's level start does.
  const std::string level = std::string(kFightDataPath) + "levels\\" + kFightLevelFile;
  // The extension is replaced at the last dot, so a level file "fight.lvl" has its mesh in
  // "fight.nav" in the same folder.
  m_files.texts[level.substr(0, level.rfind('.')) + ".nav"] = std::string(in.navMesh.begin(), in.navMesh.end());
  const std::vector<uint8_t> collision =
      Kit::LevelCollision::WriteLevelCollision(Kit::LevelCollision::CollisionOfNavSource(m_navSource));
  m_files.texts[LevelCollisionPath(kFightDataPath, kFightLevelFile)] = std::string(collision.begin(), collision.end());
  return true;
}

// The environment receives plain pointers to m_level and m_files, so this object must outlive the
// instance started from it, and another Open or Close ends what those pointers refer to. The
// environment is filled last: a failure before that leaves it as the caller passed it.
bool CFightGround::Open(CLevelEnvironment& environment, std::string& error) {
  Close();
  m_level = std::make_unique<Logic::CLevel>(nullptr, kLayerCount);
  CBaseMemoryStreamIn logicStream(m_logicBytes.data(), static_cast<uint32_t>(m_logicBytes.size()), false, false);
  if (!m_level->Load(logicStream, nullptr)) {
    error = "fight.lvl: " + m_level->GetLoadError();
    return false;
  }
  // Without a terrain the level's box is its ground.
  for (size_t i = 0; !m_hasTerrain && i < m_navSource.floors.size(); ++i) {
    const NavFloorRect& floor = m_navSource.floors[i];
    // A floor's corners may be given in either order, hence the min and max. The box reaches from
    // 1 below the floor to kLevelHeight above it: a floor at height 0 spans -1 to 40.
    const CMatVector3 low(std::min(floor.x0, floor.x1), floor.y - 1.0f, std::min(floor.z0, floor.z1));
    const CMatVector3 high(std::max(floor.x0, floor.x1), floor.y + kLevelHeight, std::max(floor.z0, floor.z1));
    // The first floor replaces the bounds the level was loaded with. With no terrain and no floors
    // those loaded bounds stay.
    if (i == 0) {
      m_level->bounds = CMatBoundingBox(low, high);
    } else {
      m_level->bounds.Extend(low);
      m_level->bounds.Extend(high);
    }
  }
  if (m_hasTerrain) m_level->bounds = m_terrainBox;
  if (!m_ground.OpenLevel(kFightDataPath, kFightLevelFile, m_files, error)) {
    error = "fight.nav: " + error;
    return false;
  }
  environment.dataPath = kFightDataPath;
  environment.levelFile = kFightLevelFile;
  environment.level = m_level.get();
  environment.files = &m_files;
  m_ground.FillEnvironment(environment);
  return true;
}

// Expects an environment that Open has filled. A null result means the level start failed, with
// the reason in error.
std::unique_ptr<CSystemLevelInstance> CFightGround::Start(CLevelEnvironment& environment, std::string& error) {
  std::unique_ptr<CSystemLevelInstance> instance = m_ground.StartLevel(environment, error);
  if (instance == nullptr || m_lightScene.empty()) return instance;
  CBaseMemoryStreamIn stream(m_lightScene.data(), static_cast<uint32_t>(m_lightScene.size()), false, false);
  const Visual::CLightScene scene(stream, kDaylight);
  // A light scene that can't be read is not an error of the fight: the instance is returned all
  // the same, just without this lighting.
  if (scene.GetError().empty()) Game::KS::PassLightingToLogic(scene, instance->GetLights());
  return instance;
}

// The ground goes first because the level it was started with is the one m_level owns. Closing
// twice does no harm, and both Open and the destructor rely on that.
void CFightGround::Close() {
  m_ground.Close();
  m_level.reset();
}

// Has to run again for each new instance, since m_building points into the groups of the one it
// was given. It takes the first group with a building and the first door and ladder in the list;
// what the level lacks stays null or -1.
void CSquadScript::FindBuilding(CSystemLevelInstance& instance) {
  ForgetBuilding();
  for (const auto& group : instance.GetGroups().GetGroups()) {
    if (group->GetBuilding(0) != nullptr) {
      m_building = group->GetBuilding(0);
      m_locationId = group->Id;
      break;
    }
  }
  for (const auto& [id, item] : instance.GetCombat()->GetCombatItems()) {
    if (item->GetKind() == CCombatItem::kKindDoor && m_doorId < 0) m_doorId = id;
    if (item->GetKind() == CCombatItem::kKindLadder && m_ladderId < 0) m_ladderId = id;
  }
}

// The lookout's id and time are not touched here, so finding the building again in a reopened
// level does not by itself start a second watch.
void CSquadScript::ForgetBuilding() {
  m_building = nullptr;
  m_locationId = -1;
  m_doorId = -1;
  m_ladderId = -1;
}

// False without a building. A character at height 0 is tested at height 1, clear of the box's
// lower face.
bool CSquadScript::IsInside(const CMatVector3& ground) const {
  // The box starts at the floor: a point just above the ground is inside.
  return m_building != nullptr && m_building->Object != nullptr &&
         m_building->Object->Contains(ground + CMatVector3(0.0f, 1.0f, 0.0f));
}

namespace {

// Taking the buffer as a reference to an array of 96 keeps sizeof at 96, where a pointer would
// give the pointer's size. Longer text is cut off. The format must use exactly two integers; the
// line with coordinates in Advance is therefore printed directly.
char* Line(char (&line)[96], const char* format, int32_t a, int32_t b) {
  std::snprintf(line, sizeof(line), format, a, b);
  return line;
}

// No grenade where it would catch a friend of the thrower as well.
bool IsFriendNear(const CCombat& combat, int32_t selfId, const CMatVector3& point) {
  // Relations are asked from side 0, the squad's own, where 0 means a friend and 2 an enemy; the
  // test fits throwers of that side and no others. The thrower itself and friends who are down do
  // not hold a grenade back.
  for (const auto& [otherId, other] : combat.GetPlayers()) {
    if (otherId == selfId || !IsStanding(*other) || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 0) {
      continue;
    }
    if ((other->GetPosition() - point).Length() < kGrenadeFriendClearance) return true;
  }
  return false;
}

// A grenade of the first kind carried, thrown at the target along an arc
// that is clear (none is thrown into a wall).
bool ThrowGrenade(CCombatRayCaster& caster, CTacticalCharacter& self, CPlayerControlQueue& queue, const CPlayer& target,
                  std::initializer_list<int32_t> kinds, const CSquadScript::Log& log) {
  CWorldCharacterInventory& inventory = self.GetWorldCharacter().GetInventory();
  const CMatVector3 at = target.GetPosition();
  // The turn towards the target is made on a local pose, for the search of the angle alone. The
  // search comes before an item is readied, so a blocked arc leaves the inventory as it was.
  CPlayerPose pose = self.MakePose();
  pose.LookAt(at);
  float elevation = 0.0f;
  if (!pose.FindClearThrowAngle(caster, at, elevation)) return false;
  // The order of the list is the order of preference: with {1, 2, 3, 4}, a member carrying kinds 3
  // and 4 throws kind 3.
  for (int32_t kind : kinds) {
    if (!inventory.ReadyItemOfKind(1, kind)) continue;
    queue.QueueThrowGrenade(self.GetPosition(), at, elevation);
    char line[96];
    log(Line(line, "%d throws a grenade at %d", self.GetWorldCharacter().GetId(), target.GetWorldCharacter().GetId()));
    return true;
  }
  return false;
}

}  // namespace

// Passes over the characters once, with distance as the bound that shrinks to each nearer enemy
// that qualifies. It returns null without the ray services, and distance is then not set.
const CPlayer* CSquadScript::FindTarget(CCombat& combat, const CTacticalCharacter& self, float& distance) const {
  const CCombatServices* services = GetCombatServices(&combat);
  if (services == nullptr || services->rays == nullptr) return nullptr;
  CCombatRayCaster& caster = *services->rays;
  const int32_t id = self.GetWorldCharacter().GetId();
  // The nearest enemy in sight (the line from the head to its chest free)
  // that can be fired at without a friend in the cone of the shot.
  const CPlayerPose pose = self.MakePose();
  const CMatVector3 eye = pose.GetBodyPoint(0, true);
  const CPlayer* target = nullptr;
  distance = kScriptSight;
  for (const auto& [otherId, other] : combat.GetPlayers()) {
    if (!IsStanding(*other) || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 2) continue;
    const float away = (other->GetPosition() - self.GetPosition()).Length();
    const auto* body = dynamic_cast<const CTacticalCharacter*>(other.get());
    // The distance is compared before the rays are cast, which spares the costly checks for those
    // who could not become the nearest anyway.
    if (!(away < distance) || body == nullptr) continue;
    const CMatVector3 chest = body->MakePose().GetBodyPoint(1, true);
    // A copy for each candidate, so that every IsHittable test starts from the same pose whatever
    // the call does to it.
    CPlayerPose aiming = pose;
    // The aim at the chest needs that zone in view as well.
    if (caster.IsLineClearToTarget(kLineOfSightKind, id, CCombatRayCaster::kOwnerKindCharacter, eye, chest, otherId) &&
        IsZoneVisible(caster, pose, *body, kAimZone) && IsHittable(caster, aiming, chest, combat)) {
      distance = away;
      target = other.get();
    }
  }
  // It is enough to look at the nearest: if that one is out of range, so are the others. Enemies
  // at 90 and 130 give the one at 90; a single one at 130 gives null.
  return distance < kAttackRange ? target : nullptr;
}

// True means an order was queued, and Run then gives no other this turn. The cast to a reference
// throws for another kind of player, so callers check the type first, as Run does.
bool CSquadScript::Engage(CSystemLevelInstance& instance, CPlayerControlQueue& queue, const Log& log) {
  CCombat& combat = *instance.GetCombat();
  auto& self = dynamic_cast<CTacticalCharacter&>(queue.GetPlayer());
  const CCombatServices* services = GetCombatServices(&combat);
  if (services == nullptr || services->rays == nullptr) return false;
  CCombatRayCaster& caster = *services->rays;
  const int32_t id = self.GetWorldCharacter().GetId();
  float best = 0.0f;
  const CPlayer* target = FindTarget(combat, self, best);
  if (target == nullptr) return false;
  char line[96];
  const int32_t targetId = target->GetWorldCharacter().GetId();
  // The conditions run from cheap to costly, and ThrowGrenade queues its order as the last of
  // them. At 50 a grenade is tried, at 25 or 100 it is not; with no clear arc or nothing to throw,
  // the plain attack below follows.
  if (best > kGrenadeNear && best < kGrenadeFar && !IsFriendNear(combat, id, target->GetPosition()) &&
      ThrowGrenade(caster, self, queue, *target, {1, 2, 3, 4}, log)) {
    return true;
  }
  queue.QueueAttackPlayer(targetId, kAimZone);
  log(Line(line, "%d attacks %d", id, targetId));
  return true;
}

// Tries the lookout, then the closed door, then a grenade into the building, then a walk, and
// stops at the first that yields an order. False means the member stays where it is until its next
// turn.
bool CSquadScript::Advance(CSystemLevelInstance& instance, CPlayerControlQueue& queue, int32_t tick, const Log& log) {
  CCombat& combat = *instance.GetCombat();
  CPlayer& self = queue.GetPlayer();
  const int32_t id = self.GetWorldCharacter().GetId();
  char line[96];
  // One member watches from the lookout for a while, once.
  if (m_lookoutWatch && m_ladderId >= 0 && m_lookout < 0) {
    // The first member to get here takes the post. As m_lookout is then no longer negative, nobody
    // else climbs.
    m_lookout = id;
    m_lookoutSince = tick;
    queue.QueueUseLadder(m_ladderId);
    log(Line(line, "%d climbs the lookout (ladder %d)", id, m_ladderId));
    return true;
  }
  // Height tells whether the lookout is up. Until the time is over it gets no order to move,
  // though Run still lets it treat and fight. Sent up at tick 300, it is called down no earlier
  // than tick 1500.
  if (id == m_lookout && self.GetPosition().y > 1.0f) {
    if (tick - m_lookoutSince < kLookoutTicks) return false;
    // Makes the difference above strongly negative from now on, so that the order to climb down is
    // not given a second time while the member is still up.
    m_lookoutSince = INT32_MAX / 2;
    queue.QueueUseLadder(m_ladderId);
    log(Line(line, "%d climbs down the lookout (ladder %d)", id, m_ladderId));
    return true;
  }
  // With no enemy standing the goal stays the member's own position, the distance below is 0, and
  // no walk is ordered.
  CMatVector3 goal = self.GetPosition();
  float nearest = 1.0e30f;
  for (const auto& [otherId, other] : combat.GetPlayers()) {
    if (!IsStanding(*other) || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 2) continue;
    const float distance = (other->GetPosition() - self.GetPosition()).Length();
    if (distance < nearest) {
      nearest = distance;
      goal = other->GetPosition();
    }
  }
  // Into the building while the enemy holds it: through its door, which
  // the squad opens first (closed, it bars the squad's way).
  const int32_t buildingSide = m_building != nullptr ? m_building->Side : 0;
  // Side 0 means the squad holds the building or there is none; members then make straight for the
  // nearest enemy, as do those already inside.
  if (buildingSide != 0 && !IsInside(self.GetPosition())) {
    const CCombatItem* door = combat.GetCombatItemById(m_doorId);
    if (door != nullptr && door->GetState() == CCombatItem::kStateClosed) {
      // Walking up to the door first keeps the way there open to fights.
      if ((door->GetPosition() - self.GetPosition()).Length() > kDoorReach) {
        // The walk is asked to end at half the reach, so that a member who arrives is well within
        // it and opens the door on a later turn.
        queue.QueueGoto(door->GetPosition(), 0, kDoorReach * 0.5f);
        log(Line(line, "%d goes to door %d", id, m_doorId));
        return true;
      }
      queue.QueueHandleDoor(m_doorId, 0);
      log(Line(line, "%d opens door %d", id, m_doorId));
      return true;
    }
    // Reached when the door is not closed. As long as a grenade can be thrown at a defender the
    // member stays outside; after that the inside of the building replaces the nearest enemy as
    // the goal.
    if (ClearTheRoom(instance, queue, log)) return true;
    goal = kBuildingInside;
  }
  // Saves walks too short to matter. The 6 given to QueueGoto lies below this 10, so that a walk
  // that has ended does not lead to the same order again.
  if ((goal - self.GetPosition()).Length() <= 10.0f) return false;
  queue.QueueGoto(goal, 0, 6.0f);
  std::snprintf(line, sizeof(line), "%d goes to %.0f %.0f", id, goal.x, goal.z);
  log(line);
  return true;
}

// Sight is not required here, unlike in FindTarget: position inside the building and a clear arc
// decide. Just the nearest suitable defender is tried, and if the arc to it is blocked the result
// is false and Advance goes on to walk in.
bool CSquadScript::ClearTheRoom(CSystemLevelInstance& instance, CPlayerControlQueue& queue, const Log& log) {
  CCombat& combat = *instance.GetCombat();
  const CCombatServices* services = GetCombatServices(&combat);
  auto* self = dynamic_cast<CTacticalCharacter*>(&queue.GetPlayer());
  if (services == nullptr || services->rays == nullptr || self == nullptr) return false;
  const int32_t id = self->GetWorldCharacter().GetId();
  // A blast or a stun for the nearest defender inside that an arc through
  // the doorway reaches, before going in.
  const CPlayer* target = nullptr;
  // Starting at the far limit makes it the upper bound of the search: a defender at 80 or more is
  // never taken.
  float nearest = kGrenadeFar;
  for (const auto& [otherId, other] : combat.GetPlayers()) {
    if (!IsStanding(*other) || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 2) continue;
    const float distance = (other->GetPosition() - self->GetPosition()).Length();
    if (distance > kGrenadeNear && distance < nearest && IsInside(other->GetPosition()) &&
        !IsFriendNear(combat, id, other->GetPosition())) {
      nearest = distance;
      target = other.get();
    }
  }
  return target != nullptr && ThrowGrenade(*services->rays, *self, queue, *target, {3, 2, 4}, log);
}

// Takes the first downed friend within reach in the order of the list, not the nearest one.
bool CSquadScript::Care(CSystemLevelInstance& instance, CPlayerControlQueue& queue, const Log& log) {
  CCombat& combat = *instance.GetCombat();
  CPlayer& self = queue.GetPlayer();
  const int32_t id = self.GetWorldCharacter().GetId();
  // A friend struck down near by is treated by one who carries a med kit.
  for (const auto& [otherId, other] : combat.GetPlayers()) {
    const uint32_t flags = other->GetWorldCharacter().GetFlags();
    if (otherId == id || !other->IsActive() || (flags & CWorldCharacter::kFlagDowned) == 0 ||
        (flags & CWorldCharacter::kFlagDead) != 0 || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 0 ||
        (other->GetPosition() - self.GetPosition()).Length() > kCareReach) {
      continue;
    }
    // The kit is readied before the order to heal is queued. Without one the search ends at once,
    // as the member could not treat any other friend either.
    if (!self.GetWorldCharacter().GetInventory().ReadyItemOfKind(0, -1)) return false;
    queue.QueueHeal(otherId);
    char line[96];
    log(Line(line, "%d treats %d", id, otherId));
    return true;
  }
  return false;
}

// Unlike the rest of the script, this gives the whole squad one common target, and all members are
// ordered in the same frame.
void CSquadScript::RunNewPlayer(CSystemLevelInstance& instance, int32_t tick, const Log& log) {
  if (tick % kScriptPeriod != 0) return;
  CCombat& combat = *instance.GetCombat();
  const auto* known = dynamic_cast<const CKnowledgeHuman*>(&combat.GetKnowledge());
  if (known == nullptr) return;
  const auto standing = [&combat](int32_t id) {
    const CPlayer* player = combat.GetPlayerById(id);
    return player != nullptr && IsStanding(*player);
  };
  // A target still standing is kept for 300 ticks, 5 seconds: one chosen at tick 600 is still kept
  // at 870 and chosen anew at 900. One that falls is replaced at the next half second.
  if (tick > 0 && m_newPlayerTarget != -1 && standing(m_newPlayerTarget) &&
      tick - m_newPlayerSince < kNewPlayerPatience)
    return;
  std::vector<CPlayerControlQueue*> members;
  CMatVector3 centre;
  for (CPlayerControlQueue* queue : instance.GetControls().GetLocalControls()) {
    if (!IsStanding(queue->GetPlayer())) continue;
    members.push_back(queue);
    centre = centre + queue->GetPlayer().GetPosition();
  }
  // Also keeps the division by the number of members below from dividing by zero.
  if (members.empty()) return;
  // Come in from the march, the squad faces the field.
  if (tick == 0) {
    for (CPlayerControlQueue* queue : members) queue->QueueRotateTo(CMatVector3(), queue->GetPlayer().GetPosition());
    return;
  }
  centre = centre * (1.0f / static_cast<float>(members.size()));
  // Shown on the screen: seen by the squad now.
  int32_t target = -1;
  float nearest = 1.0e30f;
  for (const CKnowledgePlayer& record : known->Players()) {
    // The check for standing also makes sure that the character exists in the combat, which the
    // lookup on the next line relies on.
    if (record.age > kShownAge || GetSideRelation(0, record.side) != 2 || !standing(record.GetCharacterId())) continue;
    const float distance = (combat.GetPlayerById(record.GetCharacterId())->GetPosition() - centre).Length();
    if (distance < nearest) {
      nearest = distance;
      target = record.GetCharacterId();
    }
  }
  // Stored even when it is -1: the waiting time then does not apply, and the squad looks again
  // half a second later.
  m_newPlayerTarget = target;
  m_newPlayerSince = tick;
  if (target == -1) return;
  char line[96];
  log(Line(line, "the squad attacks %d (%d members)", target, static_cast<int32_t>(members.size())));
  for (CPlayerControlQueue* queue : members) queue->QueueAttackRepeated(target, kAimZone);
}

// Called with the running tick. A member gets at most one new order per turn, and none while its
// queue still holds commands or it is not ready for one.
void CSquadScript::Run(CSystemLevelInstance& instance, int32_t tick, const Log& log) {
  if (m_newPlayer) {
    RunNewPlayer(instance, tick, log);
    return;
  }
  for (CPlayerControlQueue* queue : instance.GetControls().GetLocalControls()) {
    auto* self = dynamic_cast<CTacticalCharacter*>(&queue->GetPlayer());
    if (self == nullptr || !IsStanding(*self)) continue;
    const int32_t id = self->GetWorldCharacter().GetId();
    // The id shifts the turn so that the members' costly searches fall on different frames: id 1
    // thinks at ticks 23 and 53, id 2 at 16 and 46, id 3 at 9 and 39.
    if ((tick + id * 7) % kScriptPeriod != 0) continue;
    // A walk stops for an enemy that comes into sight, but for the walk to
    // the lookout.
    float distance = 0.0f;
    const CPlayerAction* action = self->GetCurrentAction();
    if (id != m_lookout && action != nullptr && action->GetTypeCode() == ActionType::kMove &&
        FindTarget(*instance.GetCombat(), *self, distance) != nullptr) {
      // Both calls are needed: one empties the queue of what was to follow, the other ends the
      // walk in progress. If the member is not ready right after that, it fights on its next turn.
      queue->CancelCommands();
      queue->StopCurrentCommand();
    }
    if (!queue->GetQueue().empty() || !self->IsReadyForCommand()) continue;
    // Each of the first two returns true once it has queued an order, so the && keeps the later
    // ones from adding another.
    if (!Care(instance, *queue, log) && !Engage(instance, *queue, log)) Advance(instance, *queue, tick, log);
  }
}

}  // namespace Kit::Fight
