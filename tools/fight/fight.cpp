#include "tools/fight/fight.h"

#include <algorithm>
#include <cstdarg>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "rules/ai/ai_army.h"
#include "rules/ai/brain_info.h"
#include "rules/ai/grid.h"
#include "rules/ai/level_setup.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_physics_kit.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/perception_settings.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_hit_record.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/combat_item_mine.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/level_route_steps.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/ordnance_item.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/crowd_agent.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"
#include "tools/fight/fight_world.h"
#include "tools/navmesh/navmesh_source.h"

namespace Kit::Fight {

using namespace Logic::KS;
namespace fixtures = tactical_fixtures;

namespace {

constexpr uint16_t kLayerCount = 16;

constexpr float kGravity = -92.0f;
constexpr float kRunSpeed = 30.0f;
constexpr float kAcceleration = 100.0f;
constexpr float kHealth = 100.0f;
constexpr int32_t kQueueLimit = 8;
// The statistics counter of enemies brought down.
constexpr int32_t kCounterEnemiesDown = 11;
// The player's squad thinks twice a second, each member on its own frame.
constexpr int32_t kScriptPeriod = 30;
constexpr float kScriptSight = 150.0f;
constexpr float kAttackRange = 50.0f;
constexpr float kGrenadeNear = 30.0f;
constexpr float kThrowElevation = 0.7853982f;
constexpr float kMeshTolerance = 2.0f;

// The level lies in the hills sector of the strategic map with its building
// on the road block: the sector's centre is at the level's origin, which is
// 30 metres from the building along the level's z axis.
constexpr const char* kMapName = "Dry_Hills";
const CMatVector3 kLevelOrigin(0.0f, 0.0f, 300.0f);
constexpr const char* kConfigFolder = "data\\configs\\";
constexpr const char* kCampaignPrefix = "main_";
const CMatVector3 kDoorFront(0.0f, 0.0f, 55.0f);
const CMatVector3 kBuildingInside(0.0f, 0.0f, 5.0f);

struct CRoster {
  const char* name;
  int32_t side;
  float x;
  float z;
  int32_t role;  // -1 for the player's squad
};

// The three mercenaries south of the building, the attackers west of it;
// the defenders stand on the posts.
constexpr CRoster kMercenaries[] = {{"Brann Tolle", 0, -20.0f, 170.0f, -1},
                                    {"Ilse Varga", 0, 0.0f, 178.0f, -1},
                                    {"Otto Kern", 0, 20.0f, 170.0f, -1}};
constexpr const char* kEnemyNames[] = {"Hill Raider", "Hill Gunner", "Hill Veteran", "Morvane"};
constexpr int32_t kDefenders = 3;
constexpr int32_t kEnemySide = 2;
// The group the player's squad fights in.
constexpr int32_t kPlayerSquadGroup = 0;
constexpr int32_t kAttackers = 2;

}  // namespace

class CLevelBounds : public CPositionGrid::CCornerSource {
 public:
  CMatVector3 GetMinCorner() const override { return CMatVector3(-200.0f, -50.0f, -200.0f); }
  CMatVector3 GetMaxCorner() const override { return CMatVector3(200.0f, 100.0f, 200.0f); }
};

class CMemoryFiles : public CCatalogueFileSource {
 public:
  std::map<std::string, std::string> texts;
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    const auto found = texts.find(path);
    if (found == texts.end()) return false;
    text = found->second;
    return true;
  }
};

// Whether a character was told of damage or healing this frame.
class CHealthWatch : public CPlayerListener {
 public:
  void PlayIdleAnimation() override {}
  void SetIdleAnimation(int32_t) override {}
  void OnClimb(bool) override {}
  void OnLadderAccess(bool) override {}
  void OnStanceChanged(int32_t, bool) override {}
  void OnHideWeapon() override {}
  void OnArmamentChanged(int32_t, int32_t, int32_t, bool) override {}
  void OnEquipmentChanged(const int32_t (&)[8]) override {}
  void OnWeaponJam() override {}
  void OnReload() override {}
  void OnMelee(int32_t) override {}
  void OnFire(int32_t) override {}
  void OnThrow(bool) override {}
  void OnCallHelp() override {}
  void OnFallDead() override {}
  void OnLadderFall(int32_t) override {}
  void PlayDeathLoop() override {}
  void OnDeath(const CMatVector3&, int32_t) override {}
  void SetAnimationSpeed(float) override {}
  void OnPlaced(const CMatVector3&, const CMatVector3&, float, float, int32_t) override {}
  void StopAnimation() override {}
  void OnDisarm(float) override {}
  void OnHeal(float, bool) override {}
  void OnRepair(float, bool) override {}
  void OnPlantExplosives(float, int32_t) override {}
  void OnHandleDoor(float, int32_t, int32_t, bool) override {}
  void OnHealed(int32_t, int32_t) override { healed = true; }
  void OnDamaged(int32_t, uint32_t) override { damaged = true; }
  void OnHealthChanged(uint32_t, uint32_t) override {}
  void OnStagger() override {}
  void OnBeg() override {}
  void OnCommandEvent(const CCharacterEvent*) override {}

  void NewFrame() {
    damaged = false;
    healed = false;
  }
  bool damaged = false;
  bool healed = false;
};

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

int32_t RoundedHealth(const CWorldCharacter& character) {
  return static_cast<int32_t>(std::floor(character.GetHealth() + 0.5f));
}

bool IsStanding(const CPlayer& player) {
  return player.IsActive() &&
         (player.GetWorldCharacter().GetFlags() & (CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned)) == 0;
}

bool IsFinite(const CMatVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class CFnv {
 public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      m_value ^= bytes[i];
      m_value *= 0x100000001B3ull;
    }
  }
  template <typename T>
  void AddValue(const T& value) {
    Add(&value, sizeof(value));
  }
  void AddVector(const CMatVector3& v) {
    AddValue(v.x);
    AddValue(v.y);
    AddValue(v.z);
  }
  uint64_t Get() const { return m_value; }

 private:
  uint64_t m_value = 0xCBF29CE484222325ull;
};

}  // namespace

// The event log: what the combat tells its listeners, stamped with the tick.
class CFightLog : public CCombatListener {
 public:
  explicit CFightLog(const int32_t& tick) : m_tick(tick) {}
  void OnItemAdded(CCombatItem& item) override { Add("item %d kind %d added", item.GetId(), item.GetKind()); }
  void OnItemRemoved(CCombatItem& item) override { Add("item %d removed", item.GetId()); }
  void OnItemEvent(CCombatItem& item) override { Add("item %d event", item.GetId()); }
  void OnItemStateChanged(CCombatItem& item, int32_t oldState, int32_t newState) override {
    Add("item %d state %d>%d", item.GetId(), oldState, newState);
  }
  void OnObjectStateChanged(CCombatItem& item, int32_t oldState, int32_t newState) override {
    Add("object %d state %d>%d", item.GetId(), oldState, newState);
  }
  void OnObjectAdded(CCombatItem& item) override { Add("object %d kind %d placed", item.GetId(), item.GetKind()); }
  void OnHit(CPlayer* shooter, CPlayer* hit, const CCombatHitRecord& record) override {
    const int32_t by = shooter != nullptr ? shooter->GetWorldCharacter().GetId() : -1;
    const int32_t on = hit != nullptr ? hit->GetWorldCharacter().GetId() : -1;
    Add("%d brought down by %d%s", on, by, record.critical ? " (critical)" : "");
    ++downedHits;
  }
  void OnPlayerRemoved(int32_t id) override { Add("%d removed", id); }
  void OnCombatStarted() override { Add("combat started"); }
  void OnCombatEnded() override { Add("combat ended"); }

  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char buffer[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    lines.push_back(Format("%5d ", m_tick) + buffer);
  }

  std::vector<std::string> lines;
  int32_t downedHits = 0;

 private:
  const int32_t& m_tick;
};

// Everything one running fight holds, in the order it must be torn down:
// members declared later go first.
class CFightState {
 public:
  explicit CFightState(const CFightOptions& options)
      : options(options),
        combatRandom(options.seed),
        shotRandom(options.seed ^ 0x9E3779B9u),
        runtimeRandom(options.seed + 2u),
        controlRandom(options.seed + 4u),
        log(tick) {}
  ~CFightState() {
    if (combat) SetCombatServices(*combat, nullptr);
    manager.reset();
    combat.reset();
    characters.clear();
    physicsKit.reset();
    if (physics != nullptr) physics->Release();
  }

  bool Load(const CFightFiles& files, std::string& error);
  void Populate();
  void Script();
  bool Check(std::string& error);
  void StepFrame();

  bool IsInside(const CMatVector3& ground) const {
    // The box starts at the floor: a point just above the ground is inside.
    return building != nullptr && building->Object != nullptr &&
           building->Object->Contains(ground + CMatVector3(0.0f, 1.0f, 0.0f));
  }
  CTacticalCharacter* AddCharacter(int32_t id, const std::string& name, int32_t side, const CMatVector3& at);

  CFightOptions options;
  int32_t tick = 0;
  CBaseRandom combatRandom;
  CBaseRandom shotRandom;
  CBaseRandom runtimeRandom;
  CBaseRandom controlRandom;
  CFightLog log;

  CCatalogue catalogue;
  CLevelBounds bounds;
  std::vector<float> weights;
  CMemoryFiles files;
  Logic::CLevel level{nullptr, kLayerCount};
  NavMeshSource navSource;
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntities> crowd;
  std::unique_ptr<CGrid> grid;
  CPskMainNX* physics = nullptr;
  std::unique_ptr<CCombatPhysicsKit> physicsKit;
  std::unique_ptr<CFightRays> rays;
  std::unique_ptr<CCombatRayCaster> caster;
  CFightShotEffects effects;
  CLevelRouteSteps routeSteps;
  std::unique_ptr<CFightServices> services;
  std::unique_ptr<CWorldMap> worldMap;
  std::unique_ptr<CLevelMapPlacement> frame;
  CCombatGroupTable* groups = nullptr;
  // The location the level is fought over and its building.
  const CBuildingTarget* building = nullptr;
  int32_t locationId = -1;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
  std::map<int32_t, std::unique_ptr<CHealthWatch>> watches;
  std::map<int32_t, int32_t> lastHealth;
  std::set<int32_t> fallen;
  std::set<int32_t> downed;
  std::set<int32_t> thrown;
  std::unique_ptr<CCombat> combat;
  std::unique_ptr<COrdnanceServices> ordnance;
  CCombatServices combatServices;
  CAIArmy* army = nullptr;
  std::unique_ptr<CPlayerControlManager> manager;
};

bool CFightState::Load(const CFightFiles& in, std::string& error) {
  catalogue.ReadCharacters(in.characters);
  fixtures::FillSmallCatalogue(catalogue);
  fixtures::AddUsable(catalogue, CLevelSetup::kMineItem, 2, 0, 1);
  files.texts[std::string("data\\") + PerceptionSettings::kFileName] = in.perception;
  files.texts[std::string("data\\") + AITemplateTable::kFileName] = in.templates;
  files.texts[std::string(kConfigFolder) + kCampaignPrefix + "sectors.txt"] = in.sectors;
  files.texts[std::string(kConfigFolder) + kCampaignPrefix + "locations.txt"] = in.locations;
  PerceptionSettings perception("data\\", files);
  weights.assign(perception.Weights().begin(), perception.Weights().end());

  CBaseMemoryStreamIn logicStream(in.logic.data(), static_cast<uint32_t>(in.logic.size()), false, false);
  if (!level.Load(logicStream, nullptr)) {
    error = "fight.lvl: " + level.GetLoadError();
    return false;
  }
  mesh = std::make_unique<CNavMeshRECAST>("fight");
  CBaseMemoryStreamIn meshStream(in.navMesh.data(), static_cast<uint32_t>(in.navMesh.size()), false, false);
  if (in.navMesh.empty() || !mesh->Load(meshStream, nullptr)) {
    error = "fight.nav: the navigation mesh is refused";
    return false;
  }
  grid = std::make_unique<CGrid>(mesh.get());
  CBaseMemoryStreamIn gridStream(in.grid.data(), static_cast<uint32_t>(in.grid.size()), false, false);
  if (!grid->Load(gridStream)) {
    error = "fight.ngrid: the position grid is refused";
    return false;
  }
  if (!ParseNavMeshSource(in.navSource, ".", navSource, error)) {
    error = "fight.navsrc: " + error;
    return false;
  }
  std::vector<Logic::CObject*> buildings;
  level.GetObjectsOfLayerByType(CLevelSetup::kLayerBuildings, 0, buildings);
  if (buildings.empty()) {
    error = "fight.lvl: the level has no building";
    return false;
  }
  for (const CRoster& merc : kMercenaries) {
    if (catalogue.FindByName(merc.name) == nullptr) {
      error = std::string("characters.txt: no character \"") + merc.name + "\"";
      return false;
    }
  }
  for (const char* name : kEnemyNames) {
    if (catalogue.FindByName(name) == nullptr) {
      error = std::string("characters.txt: no character \"") + name + "\"";
      return false;
    }
  }

  crowd.reset(mesh->CreateMoveEntities());
  physics = new CPskMainNX(CMatVector3(0.0f, kGravity, 0.0f));
  CPskMaterial* ground = physics->GetMaterial("default");
  physics->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, ground);
  for (const NavSolid& solid : navSource.solids) {
    float x0 = solid.corners[0][0], x1 = x0, z0 = solid.corners[0][1], z1 = z0;
    for (const auto& corner : solid.corners) {
      x0 = std::min(x0, corner[0]);
      x1 = std::max(x1, corner[0]);
      z0 = std::min(z0, corner[1]);
      z1 = std::max(z1, corner[1]);
    }
    CPskActorLayout* layout = physics->CreateActorLayout("solid", true, false, 0);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = CMatVector3((x0 + x1) * 0.5f, (solid.y0 + solid.y1) * 0.5f, (z0 + z1) * 0.5f);
    layout->AddBox(ground, CMatVector3((x1 - x0) * 0.5f, (solid.y1 - solid.y0) * 0.5f, (z1 - z0) * 0.5f), pose);
    physics->CreateActor(layout, kMatIdentityTransform);
    layout->Release();
  }
  physicsKit = std::make_unique<CCombatPhysicsKit>(*physics);
  rays = std::make_unique<CFightRays>(navSource);
  caster = std::make_unique<CCombatRayCaster>(*rays, std::vector<uint32_t>{});
  services = std::make_unique<CFightServices>(*rays, *caster, grid.get());
  worldMap = std::make_unique<CWorldMap>(kConfigFolder, kCampaignPrefix, nullptr, nullptr, files);
  frame = std::make_unique<CLevelMapPlacement>(kMapName, kLevelOrigin, *worldMap, false);
  if (frame->GetSector() < 0) {
    error = std::string("main_sectors.txt: no sector \"") + kMapName + "\"";
    return false;
  }

  CCombatSetup setup;
  setup.catalogue = &catalogue;
  setup.levelBounds = &bounds;
  setup.navMesh = mesh.get();
  setup.random = &combatRandom;
  setup.stimulusWeights = weights;
  setup.physics = physicsKit.get();
  auto ownedGroups = std::make_unique<CCombatGroupTable>(combatRandom, mesh.get());
  groups = ownedGroups.get();
  setup.groups = std::move(ownedGroups);
  combat = std::make_unique<CCombat>(std::move(setup));
  services->SetGroups(groups);
  combat->AddListener(&log);
  services->SetCombat(combat.get());
  ordnance.reset(new COrdnanceServices{*combat, *rays, *caster, runtimeRandom});
  combatServices.rays = caster.get();
  combatServices.shotRandom = &shotRandom;
  combatServices.shotEffects = &effects;
  combatServices.routeSteps = &routeSteps;
  combatServices.ordnance = ordnance.get();
  SetCombatServices(*combat, &combatServices);

  auto ownedArmy = std::make_unique<CAIArmy>("data\\", files);
  army = ownedArmy.get();
  army->SetServices(services.get());
  manager = std::make_unique<CPlayerControlManager>(controlRandom, std::move(ownedArmy));
  manager->SetNavMesh(mesh.get());
  return true;
}

CTacticalCharacter* CFightState::AddCharacter(int32_t id, const std::string& name, int32_t side,
                                             const CMatVector3& at) {
  const CCharacterDefinition* definition = catalogue.FindByName(name);
  characters.push_back(std::make_unique<CWorldCharacter>(id, *definition, catalogue, nullptr, combatRandom, nullptr));
  CWorldCharacter& character = *characters.back();
  character.SetSide(side);
  character.SetHealth(kHealth);
  CWorldCharacterInventory& inventory = character.GetInventory();
  CItemSlot weapon;
  weapon.SetFromCatalogue(catalogue, fixtures::kRifle, 1);
  inventory.SetSlot(CWorldCharacterInventory::kSlotWeapon, -1, weapon);
  CItemSlot rounds;
  rounds.SetFromCatalogue(catalogue, fixtures::kAmmo9, 30);
  rounds.amount = 30;
  inventory.SetSlot(CWorldCharacterInventory::kSlotAmmunition, -1, rounds);
  inventory.AddNewItem(fixtures::kAmmo9, false);
  inventory.AddNewItem(fixtures::kAmmo9, false);
  // A grenade ready in the hand; the mercenaries carry a second one and the
  // med kit in the bag.
  CItemSlot grenade;
  grenade.SetFromCatalogue(catalogue, fixtures::kFragGrenade, 1);
  inventory.SetSlot(CWorldCharacterInventory::kSlotHand, -1, grenade);
  if (side == 0) {
    inventory.AddNewItem(fixtures::kFragGrenade, false);
    inventory.AddNewItem(fixtures::kMedikit, false);
  }
  CMatVector3 spawn = at;
  mesh->SnapPointBySize(spawn, 0, 0);
  CNavMoveEntity* entity = crowd->CreateEntity(side == 0 ? 0 : 1, spawn);
  if (entity == nullptr) return nullptr;
  entity->SetMaxSpeed(kRunSpeed);
  entity->SetMaxAcceleration(kAcceleration);
  auto player = std::make_unique<CTacticalCharacter>(spawn, 0.0f, *combat,
                                                     std::make_unique<fixtures::CCrowdAgent>(entity), character,
                                                     rays.get(), nullptr);
  CTacticalCharacter& stored = *player;
  stored.SetArmament(stored.GetHeldWeaponKind());
  auto watch = std::make_unique<CHealthWatch>();
  stored.AddListener(watch.get());
  watches[id] = std::move(watch);
  lastHealth[id] = RoundedHealth(character);
  combat->AddPlayer(std::move(player), side == 0 ? kPlayerSquadGroup : locationId);
  return &stored;
}

void CFightState::Populate() {
  // The level start's object steps: mines, doors, ladders and the rest the
  // level placed, and the playable ground marked from the seed.
  CLevelSetupParts parts;
  parts.level = &level;
  parts.combat = combat.get();
  parts.ordnance = ordnance.get();
  parts.nearestBuildingSide = [this](const CMatVector3& point, int32_t& side) {
    float distance = 0.0f;
    const CBuildingTarget* nearest = groups->NearestBuilding(point, distance, CSideFilter{});
    if (nearest != nullptr) side = nearest->Side;
    return nearest != nullptr;
  };
  CLevelSetup setup(parts);
  setup.Run();
  setup.MarkSeedPolygons();
  // The NPC groups: one for each location of the sector, its buildings, the
  // guard posts and the patrol routes.
  for (CWorldObjectLocation* location : worldMap->GetLocations().GetLocationsInSector(frame->GetSector())) {
    groups->AddGroup(*frame, *location);
  }
  std::vector<Logic::CObject*> objects;
  level.GetObjectsOfLayerByType(CLevelSetup::kLayerBuildings, 0, objects);
  for (const Logic::CObject* object : objects) groups->AddBuilding(*frame, *object);
  objects.clear();
  level.GetObjectsOfLayerByType(CLevelSetup::kLayerPosts, 0, objects);
  for (const Logic::CObject* object : objects) groups->AddPostObject(mesh.get(), *object);
  for (const auto& [name, path] : level.GetPaths()) groups->AddPath(mesh.get(), *path);
  groups->FinishGroups();
  setup.PlaceVehicles();
  for (const auto& group : groups->GetGroups()) {
    if (group->GetBuilding(0) != nullptr && building == nullptr) {
      building = group->GetBuilding(0);
      locationId = group->Id;
    }
    log.Add("group %d side %d with %d buildings", group->Id, group->Side, static_cast<int32_t>(group->Buildings.size()));
  }

  int32_t nextId = 1;
  const int32_t extra = std::max(0, options.extraPerSide);
  for (int32_t i = 0; i < 3 + extra; ++i) {
    const CRoster& merc = kMercenaries[i % 3];
    const float row = static_cast<float>(i / 3);
    CTacticalCharacter* character =
        AddCharacter(nextId++, merc.name, 0, CMatVector3(merc.x, 0.0f, merc.z - 8.0f * row));
    if (character != nullptr) manager->AddLocalControl(*character, *combat, 0);
  }
  nextId = 101;
  const int32_t enemies = kDefenders + kAttackers + extra;
  for (int32_t i = 0; i < enemies; ++i) {
    const bool defender = i < kDefenders || (i >= kDefenders + kAttackers && i % 2 == 0);
    CNPCGroupOrders orders;
    CBrainAssignment post;
    CMatVector3 at(-150.0f + 10.0f * static_cast<float>(i % 4), 0.0f, 60.0f + 10.0f * static_cast<float>(i / 4));
    orders.Role = defender ? Role::kBuildingDefender : Role::kAttacker;
    orders.TargetId = locationId;
    // Defenders start on their posts; the others where the attack comes
    // from.
    if (defender && services->AssignPost(nextId, orders, post)) at = post.GuardPosition;
    CTacticalCharacter* character = AddCharacter(nextId, kEnemyNames[i % 4], kEnemySide, at);
    if (character != nullptr) {
      army->AddControl(*character, *combat, orders, post);
      log.Add("%d %s %s at %.0f %.0f", nextId, kEnemyNames[i % 4], GetRoleName(orders.Role), at.x, at.z);
    }
    ++nextId;
  }
  rays->RefreshBodies(*combat);
}

void CFightState::Script() {
  for (CPlayerControlQueue* queue : manager->GetLocalControls()) {
    auto* self = dynamic_cast<CTacticalCharacter*>(&queue->GetPlayer());
    if (self == nullptr || !IsStanding(*self)) continue;
    const int32_t id = self->GetWorldCharacter().GetId();
    if ((tick + id * 7) % kScriptPeriod != 0 || !queue->GetQueue().empty() || !self->IsReadyForCommand()) continue;
    // The nearest enemy in sight.
    const CMatVector3 eye = EyePoint(*self);
    const CPlayer* target = nullptr;
    float best = kScriptSight;
    for (const auto& [otherId, other] : combat->GetPlayers()) {
      if (!IsStanding(*other) || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 2) continue;
      const float distance = (other->GetPosition() - self->GetPosition()).Length();
      if (distance < best && rays->IsLineClear(eye, ChestPoint(*other))) {
        best = distance;
        target = other.get();
      }
    }
    if (target != nullptr && best < kAttackRange) {
      const int32_t targetId = target->GetWorldCharacter().GetId();
      if (thrown.count(id) == 0 && best > kGrenadeNear) {
        thrown.insert(id);
        queue->QueueThrowGrenade(self->GetPosition(), target->GetPosition(), kThrowElevation);
        log.Add("%d throws a grenade at %d", id, targetId);
      } else {
        queue->QueueAttackPlayer(targetId, 1);
        log.Add("%d attacks %d", id, targetId);
      }
      continue;
    }
    // Out of reach of any enemy: into the building while it is held, then
    // after the nearest enemy left standing.
    CMatVector3 goal = self->GetPosition();
    float nearest = 1.0e30f;
    const int32_t buildingSide = building != nullptr ? building->Side : 0;
    for (const auto& [otherId, other] : combat->GetPlayers()) {
      if (!IsStanding(*other) || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 2) continue;
      const float distance = (other->GetPosition() - self->GetPosition()).Length();
      if (distance < nearest) {
        nearest = distance;
        goal = other->GetPosition();
      }
    }
    if (buildingSide != 0 && !IsInside(self->GetPosition())) {
      const bool atDoor = (self->GetPosition() - kDoorFront).Length() < 20.0f;
      goal = atDoor ? kBuildingInside : kDoorFront;
    }
    if ((goal - self->GetPosition()).Length() > 10.0f) {
      queue->QueueGoto(goal, 0, 6.0f);
      log.Add("%d goes to %.0f %.0f", id, goal.x, goal.z);
    }
  }
}

void CFightState::StepFrame() {
  for (auto& [id, watch] : watches) watch->NewFrame();
  if (options.scriptPlayers) Script();
  manager->Update(false, CFight::kStep, *combat);
  crowd->Update(CFight::kStep);
  combat->Update(CFight::kStep, false);
  physics->Simulate(CFight::kStep);
  rays->RefreshBodies(*combat);
  ++tick;
}

bool CFightState::Check(std::string& error) {
  const auto fail = [&](const std::string& what) {
    error = Format("tick %d: ", tick) + what;
    return false;
  };
  for (const auto& [id, player] : combat->GetPlayers()) {
    if (player->GetWorldCharacter().GetId() != id) return fail(Format("character %d is filed under %d",
                                                                      player->GetWorldCharacter().GetId(), id));
    if (!IsFinite(player->GetPosition())) return fail(Format("character %d has no valid position", id));
    auto* character = dynamic_cast<CTacticalCharacter*>(player.get());
    if (character != nullptr && character->GetAgent() != nullptr && character->GetAgent()->GetState() == 0 &&
        character->GetAgent()->GetMode() == 0) {
      CMatVector3 point = character->GetAgent()->GetPosition();
      NavPolyRef polygon = 0;
      const float extents[3] = {kMeshTolerance, 4.0f, kMeshTolerance};
      const CMatVector3 before = point;
      if (!mesh->FindNearestPoint(point, polygon, 0, extents) || polygon == 0 ||
          std::hypot(point.x - before.x, point.z - before.z) > kMeshTolerance) {
        return fail(Format("character %d stands off the navigation mesh at %.1f %.1f %.1f", id, before.x, before.y,
                           before.z));
      }
    }
    const CWorldCharacter& campaign = player->GetWorldCharacter();
    const int32_t health = RoundedHealth(campaign);
    const CHealthWatch& watch = *watches[id];
    int32_t& last = lastHealth[id];
    if (health < last && !watch.damaged) return fail(Format("character %d lost health without damage", id));
    if (health > last && !watch.healed) return fail(Format("character %d gained health without healing", id));
    last = health;
    if ((campaign.GetFlags() & CWorldCharacter::kFlagDead) != 0 && fallen.insert(id).second) {
      log.Add("%d (%s) is dead", id, campaign.GetDefinition().name.c_str());
    }
    // Down: out of health or flagged so, whichever the rules settle first.
    if ((health <= 0 || (campaign.GetFlags() & (CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned)) != 0) &&
        downed.insert(id).second) {
      log.Add("%d is down", id);
    }
  }
  std::set<int32_t> seen;
  for (const auto& [id, item] : combat->GetCombatItems()) {
    if (item->GetId() != id || !seen.insert(id).second) return fail(Format("item %d is filed under %d",
                                                                           item->GetId(), id));
    if (!IsFinite(item->GetPosition())) return fail(Format("item %d has no valid position", id));
  }
  std::vector<CPlayerControlQueue*> controls;
  manager->CollectControls(controls);
  for (CPlayerControlQueue* control : controls) {
    if (CountQueueEntries(control->GetQueue()) > kQueueLimit) {
      return fail(Format("the queue of %d holds more than %d commands",
                         control->GetPlayer().GetWorldCharacter().GetId(), kQueueLimit));
    }
  }
  // Every death is in the combat's kill names once, and the statistics
  // count no more enemies brought down than went down.
  int32_t named = 0;
  std::set<std::string> names;
  for (const auto& [id, player] : combat->GetPlayers()) names.insert(player->GetWorldCharacter().GetDefinition().name);
  for (const std::string& name : names) named += combat->CountName(name);
  if (named != static_cast<int32_t>(fallen.size())) {
    return fail(Format("%d deaths but %d names in the kill list", static_cast<int32_t>(fallen.size()), named));
  }
  int32_t kills = 0;
  for (const auto& [id, player] : combat->GetPlayers()) {
    kills += player->GetWorldCharacter().GetStatistics().GetCounter(kCounterEnemiesDown);
  }
  if (log.downedHits > static_cast<int32_t>(downed.size())) {
    return fail(Format("%d characters brought down by shots but %d went down", log.downedHits,
                       static_cast<int32_t>(downed.size())));
  }
  if (kills > static_cast<int32_t>(downed.size())) {
    return fail(Format("the statistics count %d enemies down but %d went down", kills,
                       static_cast<int32_t>(downed.size())));
  }
  return true;
}

const char* const kFightFileNames[9] = {"fight.lvl",      "fight.nav",      "fight.ngrid",
                                        "fight.navsrc",   "characters.txt", "perception.txt",
                                        "templatesAIdescription.txt", "main_sectors.txt",
                                        "main_locations.txt"};

CFight::CFight() = default;
CFight::~CFight() = default;

bool CFight::Start(const CFightFiles& files, const CFightOptions& options, std::string& error) {
  m_state = std::make_unique<CFightState>(options);
  if (!m_state->Load(files, error)) {
    m_state.reset();
    return false;
  }
  m_state->Populate();
  return m_state->Check(error);
}

bool CFight::Step(std::string& error) {
  if (!m_state) {
    error = "the fight has not started";
    return false;
  }
  m_state->StepFrame();
  return m_state->Check(error);
}

int32_t CFight::GetTick() const { return m_state ? m_state->tick : 0; }

int32_t CFight::GetWinner() const {
  if (!m_state) return kNoWinner;
  bool standing[2] = {false, false};
  for (const auto& [id, player] : m_state->combat->GetPlayers()) {
    if (!IsStanding(*player)) continue;
    standing[player->GetWorldCharacter().GetSide() == 0 ? 0 : 1] = true;
  }
  if (standing[0] && !standing[1]) return 0;
  if (standing[1] && !standing[0]) return kEnemySide;
  return kNoWinner;
}

bool CFight::IsOver() const {
  return !m_state || m_state->tick >= m_state->options.ticks || GetWinner() != kNoWinner;
}

int32_t CFight::GetCharacterCount() const {
  return m_state ? static_cast<int32_t>(m_state->combat->GetPlayers().size()) : 0;
}

const std::vector<std::string>& CFight::GetLog() const {
  static const std::vector<std::string> kEmpty;
  return m_state ? m_state->log.lines : kEmpty;
}

uint64_t CFight::HashState() const {
  CFnv hash;
  if (!m_state) return hash.Get();
  hash.AddValue(m_state->tick);
  for (const auto& [id, player] : m_state->combat->GetPlayers()) {
    const CWorldCharacter& campaign = player->GetWorldCharacter();
    hash.AddValue(id);
    hash.AddValue(campaign.GetFlags());
    hash.AddValue(campaign.GetHealth());
    hash.AddValue(player->GetStateFlags());
    hash.AddVector(player->GetPosition());
  }
  for (const auto& [id, item] : m_state->combat->GetCombatItems()) {
    hash.AddValue(id);
    hash.AddValue(item->GetKind());
    hash.AddValue(item->GetState());
    hash.AddVector(item->GetPosition());
  }
  for (const std::string& line : m_state->log.lines) hash.Add(line.data(), line.size());
  return hash.Get();
}

}  // namespace Kit::Fight
