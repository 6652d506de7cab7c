#include "tools/fight/fight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "code_shared/navigation/move_entity.h"
#include "engine/game/level_frame.h"
#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "rules/ai/brain_info.h"
// The level instance's header expects the combat's interfaces declared.
#include "rules/campaign/combat.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/level_setup.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/tactical/combat_hit_record.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/tactical_character.h"
#include "presentation/equipment_table.h"
#include "presentation/hit_flight.h"
#include "rules/ai/ai_army.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/character_statistics.h"
#include "rules/campaign/side_relations.h"
#include "rules/tactical/combat_item_grenade.h"
#include "rules/tactical/knowledge_human.h"
#include "rules/tactical/combat_services.h"
#include "tools/fight/fight_ground.h"

namespace Kit::Fight {

using namespace Logic::KS;

namespace {

constexpr const char* kCampaignPrefix = "main_";
constexpr float kHealth = 100.0f;
constexpr int32_t kQueueLimit = 8;
// The statistics counter of enemies brought down.
constexpr int32_t kCounterEnemiesDown = 11;
constexpr float kMeshTolerance = 2.0f;
constexpr int32_t kRolePlayerSquad = 8;
// The role the world gives a location's garrison in its level.
constexpr int32_t kRoleGuard = 1;

// Who the world sends in: the three mercenaries south of the building, the
// mine's defenders for its posts and a squad attacking from the west.
constexpr const char* kMercenaries[] = {"Brann Tolle", "Ilse Varga", "Otto Kern"};
constexpr const char* kDefenderNames[] = {"Hill Raider", "Hill Gunner", "Hill Veteran"};
constexpr const char* kAttackerNames[] = {"Morvane", "Hill Raider"};
// The four mercenaries the agency offers, in the order the garrison fight
// takes them, and where they stand: the yard before the building's door.
constexpr const char* kHireable[] = {"Brann Tolle", "Ilse Varga", "Cora Lind", "Otto Kern"};
const CMatVector3 kYard(-20.0f, 0.0f, 75.0f);
// The two a new campaign hires first, and where the march from the landing
// brings them into the level: the field's south-west.
constexpr const char* kFirstHires[] = {"Ilse Varga", "Cora Lind"};
const CMatVector3 kMarchArrival(-130.0f, 0.0f, 120.0f);
const CMatVector3 kPlayerStart(0.0f, 0.0f, 170.0f);
const CMatVector3 kAttackerStart(-150.0f, 0.0f, 60.0f);

}  // namespace

// Whether a character was told of damage or healing this frame.
class CHealthWatch : public CPlayerListener {
 public:
  void PlayIdleAnimation() override {}
  void SetIdleAnimation(int32_t) override {}
  void OnClimb(bool) override {
    if (climbs != nullptr) ++*climbs;
  }
  void OnLadderAccess(bool) override {}
  void OnStanceChanged(int32_t, bool) override {}
  void OnHideWeapon() override {}
  void OnArmamentChanged(int32_t, int32_t, int32_t, bool) override {}
  void OnEquipmentChanged(const int32_t (&)[8]) override {}
  void OnWeaponJam() override {}
  void OnReload() override {}
  void OnMelee(int32_t) override {}
  void OnFire(int32_t mode) override {
    if (mode != 0 && bursts != nullptr) ++*bursts;
  }
  void OnThrow(bool) override {}
  void OnCallHelp() override {}
  void OnFallDead() override {
    if (falls != nullptr) ++*falls;
  }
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
  int32_t* climbs = nullptr;
  int32_t* falls = nullptr;
  int32_t* bursts = nullptr;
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
  void OnItemAdded(CCombatItem& item) override {
    if (item.GetKind() != CCombatItem::kKindGrenade) {
      Add("item %d kind %d added", item.GetId(), item.GetKind());
      return;
    }
    const CPlayer* thrower = combat != nullptr ? combat->GetPlayerById(item.GetOwnerId()) : nullptr;
    if (thrower == nullptr) {
      Add("item %d kind %d added, a grenade thrown by nobody in the fight", item.GetId(), item.GetKind());
      ++stats.grenadesUnnamed;
      return;
    }
    Add("item %d kind %d added, a grenade thrown by %d (%s)", item.GetId(), item.GetKind(), item.GetOwnerId(),
        thrower->GetWorldCharacter().GetDefinition().name.c_str());
    ++stats.grenadesNamed[thrower->GetWorldCharacter().GetSide() == 0 ? 0 : 1];
  }
  void OnItemRemoved(CCombatItem& item) override {
    Add("item %d removed", item.GetId());
    if (const auto* grenade = dynamic_cast<const CCombatItemGrenade*>(&item)) {
      const int32_t kind = grenade->GetGrenadeKind();
      if (kind >= 1 && kind <= 4) ++stats.grenadesExploded[kind];
    }
  }
  void OnItemEvent(CCombatItem& item) override { Add("item %d event", item.GetId()); }
  void OnItemStateChanged(CCombatItem& item, int32_t oldState, int32_t newState) override {
    Add("item %d state %d>%d", item.GetId(), oldState, newState);
    if (item.GetKind() == CCombatItem::kKindDoor && oldState != newState) {
      if (newState == CCombatItem::kStateOpen) ++stats.doorsOpened;
      if (newState == CCombatItem::kStateClosed) ++stats.doorsClosed;
    }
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
    if (shooter != nullptr && hit != nullptr && onHit) onHit(*shooter, *hit, record);
    if (shooter != nullptr && hit != nullptr && shooter != hit) {
      const int32_t side = shooter->GetWorldCharacter().GetSide();
      if (GetSideRelation(side, hit->GetWorldCharacter().GetSide()) == 0) ++stats.teamDowned[side == 0 ? 0 : 1];
    }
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
  CFightStats stats;
  // The running level's combat, whose characters throw.
  const CCombat* combat = nullptr;
  // Told of each hit with a shooter, after its line.
  std::function<void(CPlayer& shooter, CPlayer& hit, const CCombatHitRecord& record)> onHit;

 private:
  const int32_t& m_tick;
};

// Counts the hits a side deals to itself, and notes who was hit in the
// frame.
class CTeamHits : public CCombatHitObserver {
 public:
  explicit CTeamHits(int32_t (&count)[2]) : m_count(count) {}
  void SetCombat(CCombat* combat) { m_combat = combat; }
  void NewFrame() { m_struck.clear(); }
  bool WasStruck(int32_t id) const { return m_struck.count(id) != 0; }
  void OnCharacterHit(const CPlayer& victim, int32_t attackerId, uint32_t /*damage*/, int32_t source) override {
    m_struck.insert(victim.GetWorldCharacter().GetId());
    if (source != 0 || attackerId < 0 || m_combat == nullptr) return;
    const CPlayer* attacker = m_combat->GetPlayerById(attackerId);
    if (attacker == nullptr || attacker == &victim) return;
    const int32_t side = attacker->GetWorldCharacter().GetSide();
    if (GetSideRelation(side, victim.GetWorldCharacter().GetSide()) == 0) ++m_count[side == 0 ? 0 : 1];
  }

 private:
  int32_t (&m_count)[2];
  CCombat* m_combat = nullptr;
  std::set<int32_t> m_struck;
};

// Everything one running fight holds, in the order it must be torn down:
// members declared later go first.
// The fight as a level's frame runs it, without camera or picture: the
// script's orders and the logic, the ground's scene, then the watchers.
class CFightState final : public Game::CLevelFrame {
 public:
  explicit CFightState(const CFightOptions& options)
      : options(options), random(options.seed),
        // The ground's generators start where the game's do: the seed feeds
        // the logic's generator alone, as it does a game.
        ground(CCombatGround::kSeed), log(tick), teamHits(log.stats.teamHits) {}
  ~CFightState() override { CloseLevel(); }
  CFightState(const CFightState&) = delete;
  CFightState& operator=(const CFightState&) = delete;

  bool Load(const CFightFiles& files, std::string& error);
  // A level of the files' level over a fresh logic level, mesh, crowd and
  // physics scene.
  bool OpenLevel(std::string& error);
  void CloseLevel();
  void Populate();
  // The location's own garrison and a squad in its yard.
  void PopulateGarrison();
  // Listens to every body.
  void WatchCharacters();
  bool Check(std::string& error);
  // One frame of the level: RunLevelFrame over the parts below.
  void StepFrame();
  // The slow motion of a hit's camera flight, as the game's camera puts it
  // on the logic: the factor of the frame is the flight's before it
  // advances by the frame's real time.
  void FrameCamera(float timeStep, int32_t frame) override;
  float FrameStep(float timeStep) const override { return timeStep * timeScale; }
  void FrameLogic(float scaledStep, int32_t frame) override;
  void FramePhysics(float scaledStep) override;
  void FrameWorld(float scaledStep, float timeStep, int32_t frame) override;
  // Who stands idle while knowing of an enemy, and for how long.
  void WatchIdle();
  bool KnowsStandingEnemy(const CTacticalCharacter& character) const;
  void CountStats();
  void FindWarnings(const CFightFiles& files);
  bool SaveLevelState(std::vector<uint8_t>& bytes);
  // Into the fresh level OpenLevel made.
  bool LoadLevelState(const std::vector<uint8_t>& bytes, std::string& error);
  bool SaveAndReload(std::string& error);

  CWorldCharacter* PrepareCharacter(const std::string& name, int32_t side);
  CCombat& Combat() const { return *instance->GetCombat(); }

  CFightOptions options;
  int32_t tick = 0;
  // A hit's camera flight, which the game shows, and the factor it puts on
  // this frame's step. It lives through a save and load, as the game's
  // camera does.
  Game::KS::CHitFlight flight;
  float timeScale = 1.0f;
  float fightTime = 0.0f;
  // The logic's one generator, as the game's logic system keeps it: the
  // level's combat draws from it and the world's characters roll on it.
  CBaseRandom random;
  CFightGround ground;
  CFightLog log;
  CTeamHits teamHits;
  CMemoryFiles files;
  std::unique_ptr<CCatalogue> catalogue;
  Game::KS::CEquipment equipment;
  std::vector<std::string> warnings;
  std::unique_ptr<CWorld> world;
  // The level's name on the world map.
  std::string mapName;

  // One running level; a save and load replaces it and the ground's level.
  std::unique_ptr<CSystemLevelInstance> instance;
  CSquadScript script;

  std::map<int32_t, std::unique_ptr<CHealthWatch>> watches;
  std::map<int32_t, int32_t> lastHealth;
  std::set<int32_t> fallen;
  // A loaded level's kill list starts empty: the level state holds none.
  int32_t deathsBeforeLoad = 0;
  // Who is down now, and how often anyone went down, by side (a character
  // treated back on its feet may go down again).
  std::set<int32_t> downed;
  std::array<int32_t, 2> downings{};
  std::map<int32_t, float> idle;
  // The statistics each character had when the fight began: the world's
  // characters keep counting across fights.
  std::map<int32_t, std::array<int32_t, 5>> counterBase;
  CFightStats stats;
};

namespace {

// Statistics counters the fight reports: melee blows, grenades thrown,
// rockets, bullets and shots that hit.
constexpr int32_t kReportedCounters[5] = {0, 1, 6, 7, 8};

std::array<int32_t, 5> ReportedCounters(const CWorldCharacter& character) {
  std::array<int32_t, 5> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = character.GetStatistics().GetCounter(kReportedCounters[i]);
  return values;
}

constexpr float kKnownEnemyAge = 10.0f;

}  // namespace

bool CFightState::Load(const CFightFiles& in, std::string& error) {
  const std::string configs = std::string(kFightDataPath) + "configs\\";
  files.texts[configs + kCampaignPrefix + "characters.txt"] = in.characters;
  files.texts[configs + kCampaignPrefix + "sectors.txt"] = in.sectors;
  files.texts[configs + kCampaignPrefix + "locations.txt"] = in.locations;
  files.texts[configs + kCampaignPrefix + "worldnavmesh.nav"] =
      std::string(in.worldNavMesh.begin(), in.worldNavMesh.end());
  if (!ground.Load(in, error)) return false;

  catalogue = std::make_unique<CCatalogue>(kFightDataPath, kCampaignPrefix, files);
  if (!LoadFightEquipment(in, equipment, *catalogue, error)) return false;
  std::vector<const char*> names(std::begin(kMercenaries), std::end(kMercenaries));
  names.insert(names.end(), std::begin(kDefenderNames), std::end(kDefenderNames));
  names.insert(names.end(), std::begin(kAttackerNames), std::end(kAttackerNames));
  names.insert(names.end(), std::begin(kHireable), std::end(kHireable));
  for (const char* name : names) {
    if (catalogue->FindByName(name) == nullptr) {
      error = std::string("characters.txt: no character \"") + name + "\"";
      return false;
    }
  }
  world = std::make_unique<CWorld>(kFightDataPath, *catalogue, files, random, nullptr, nullptr);
  mapName = CLevelInfo(kFightDataPath, kFightLevelFile, nullptr).GetLevelName();
  if (!world->GetMap().FindSectorByName(mapName).has_value()) {
    error = "main_sectors.txt: no sector \"" + mapName + "\"";
    return false;
  }
  // The seed is fed once the world is made, before the level loads.
  random.Seed(options.seed);
  return OpenLevel(error);
}

bool CFightState::OpenLevel(std::string& error) {
  CLevelEnvironment environment;
  if (!ground.Open(environment, error)) return false;
  environment.world = world.get();
  environment.catalogue = catalogue.get();
  environment.random = &random;
  environment.prepareCharacter = [this](const std::string& name, int32_t side, CPlacementRole&) {
    return PrepareCharacter(name, side);
  };
  environment.hitObserver = &teamHits;
  instance = ground.Start(environment, error);
  if (!instance) return false;
  Combat().AddListener(&log);
  log.combat = &Combat();
  log.onHit = [this](CPlayer& shooter, CPlayer& hit, const CCombatHitRecord& record) {
    const CCombatServices* services = GetCombatServices(&Combat());
    if (Game::KS::CHitFlight::IsFlightHit(shooter, hit, record, options.flightFlags,
                                          services != nullptr ? services->rays : nullptr) &&
        flight.Start(Game::KS::CHitFlight::kSeconds)) {
      log.Add("camera flight at the hit on %d: the fight slows for %.0f s", hit.GetWorldCharacter().GetId(),
              Game::KS::CHitFlight::kSeconds);
    }
  };
  teamHits.SetCombat(&Combat());
  return true;
}

void CFightState::CloseLevel() {
  script.ForgetBuilding();
  log.combat = nullptr;
  log.onHit = nullptr;
  teamHits.SetCombat(nullptr);
  instance.reset();
  ground.Close();
}

CWorldCharacter* CFightState::PrepareCharacter(const std::string& name, int32_t side) {
  // The mercenaries are the world's own; every enemy is a new character of
  // the definition of that name.
  CWorldCharacter* character = side == 0 ? world->FindCharacter(name) : world->CreateCharacter(name, -1);
  if (character == nullptr) return nullptr;
  character->SetSide(side);
  // The campaign's own fighters keep what the campaign gave them.
  if (options.garrisonSquad > 0) return character;
  character->SetHealth(kHealth);
  ArmCharacter(*catalogue, *character, side);
  return character;
}

void CFightState::PopulateGarrison() {
  instance->SetUpLevel();
  script.FindBuilding(*instance);
  script.SetLookoutWatch(false);
  // The mine's garrison as the world sends it in: at the location, on
  // guard there.
  std::vector<CLevelGroup> groups;
  const std::optional<int32_t> sector = world->GetMap().FindSectorByName(mapName);
  for (const CWorldObjectLocation* location :
       world->GetMap().GetLocations().GetLocationsInSector(sector.value_or(-1))) {
    const auto* garrison = location->GetGarrison() != nullptr
                               ? dynamic_cast<const CWorldObjectNPCSquad*>(&location->GetGarrison()->GetWorldObject())
                               : nullptr;
    if (garrison == nullptr || garrison->GetMemberCount() == 0) continue;
    CLevelGroup group;
    group.side = garrison->GetSide();
    group.x = garrison->GetPosition().x;
    group.y = garrison->GetPosition().y;
    group.names = garrison->GetMembers();
    group.role.kind = kRoleGuard;
    group.role.groupId = garrison->GetId();
    group.role.targetId = location->GetId();
    groups.push_back(std::move(group));
  }
  CLevelGroup squad;
  squad.side = 0;
  squad.role.kind = kRolePlayerSquad;
  const int32_t size = std::clamp(options.garrisonSquad, 1, static_cast<int32_t>(std::size(kHireable)));
  if (options.newPlayer) {
    squad.names.assign(std::begin(kFirstHires), std::end(kFirstHires));
    script.SetNewPlayer(true);
  } else {
    for (int32_t i = 0; i < size; ++i) squad.names.push_back(kHireable[i]);
  }
  const CMatVector2 yard = instance->GetPlacement().LevelToMap(options.newPlayer ? kMarchArrival : kYard);
  squad.x = yard.x;
  squad.y = yard.y;
  groups.push_back(squad);
  instance->PlaceGroups(groups);
  for (const auto& [id, player] : Combat().GetPlayers()) {
    log.Add("%d %s side %d at %.0f %.0f", id, player->GetWorldCharacter().GetDefinition().name.c_str(),
            player->GetWorldCharacter().GetSide(), player->GetPosition().x, player->GetPosition().z);
  }
  WatchCharacters();
  ground.SyncScene(Combat());
}

void CFightState::Populate() {
  if (options.garrisonSquad > 0) {
    PopulateGarrison();
    return;
  }
  // Extra mercenaries are copies of the three under names of their own.
  CLevelGroup squad;
  squad.side = 0;
  squad.role.kind = kRolePlayerSquad;
  const int32_t extra = std::max(0, options.extraPerSide);
  for (int32_t i = 0; i < 3 + extra; ++i) {
    std::string name = kMercenaries[i % 3];
    if (i >= 3) {
      CWorldCharacter* copy = world->CreateCharacter(name, -1);
      if (copy == nullptr) continue;
      name += " " + std::to_string(i / 3 + 1);
      copy->SetName(name);
    }
    squad.names.push_back(name);
  }
  instance->SetUpLevel();
  script.FindBuilding(*instance);
  const CLevelMapPlacement& frame = instance->GetPlacement();
  const auto onMap = [&frame](CLevelGroup& group, const CMatVector3& at) {
    const CMatVector2 point = frame.LevelToMap(at);
    group.x = point.x;
    group.y = point.y;
  };
  onMap(squad, kPlayerStart);
  CLevelGroup defenders;
  defenders.side = kEnemySide;
  defenders.role.kind = Role::kBuildingDefender;
  defenders.role.targetId = script.GetLocationId();
  for (const char* name : kDefenderNames) defenders.names.push_back(name);
  onMap(defenders, script.GetBuilding() != nullptr ? script.GetBuilding()->GetPosition() : CMatVector3());
  CLevelGroup attackers;
  attackers.side = kEnemySide;
  attackers.role.kind = Role::kAttacker;
  attackers.role.targetId = script.GetLocationId();
  for (const char* name : kAttackerNames) attackers.names.push_back(name);
  // Extra enemies join the attackers: the posts are all taken.
  for (int32_t i = 0; i < extra; ++i) attackers.names.push_back(kDefenderNames[i % 3]);
  onMap(attackers, kAttackerStart);
  instance->PlaceGroups({squad, defenders, attackers});
  for (const auto& [id, player] : Combat().GetPlayers()) {
    log.Add("%d %s side %d at %.0f %.0f", id, player->GetWorldCharacter().GetDefinition().name.c_str(),
            player->GetWorldCharacter().GetSide(), player->GetPosition().x, player->GetPosition().z);
  }
  WatchCharacters();
  ground.SyncScene(Combat());
}

void CFightState::WatchCharacters() {
  for (const auto& [id, player] : Combat().GetPlayers()) {
    auto* body = dynamic_cast<CTacticalCharacter*>(player.get());
    if (body == nullptr) continue;
    auto& watch = watches[id];
    if (!watch) watch = std::make_unique<CHealthWatch>();
    watch->climbs = &log.stats.ladderClimbs;
    watch->falls = &log.stats.falls;
    watch->bursts = &log.stats.bursts[player->GetWorldCharacter().GetSide() == 0 ? 0 : 1];
    body->AddListener(watch.get());
    lastHealth[id] = RoundedHealth(player->GetWorldCharacter());
    counterBase.emplace(id, ReportedCounters(player->GetWorldCharacter()));
  }
}

void CFightState::StepFrame() { Game::RunLevelFrame(*this, CFight::kStep, tick); }

void CFightState::FrameCamera(float timeStep, int32_t /*frame*/) {
  timeScale = flight.GetTimeFactor();
  flight.Update(timeStep);
}

void CFightState::FrameLogic(float scaledStep, int32_t /*frame*/) {
  for (auto& [id, watch] : watches) watch->NewFrame();
  teamHits.NewFrame();
  script.Run(*instance, tick, [this](const std::string& line) { log.Add("%s", line.c_str()); });
  instance->Update(scaledStep);
  fightTime += scaledStep;
}

void CFightState::FramePhysics(float scaledStep) { ground.StepAfterLogic(Combat(), scaledStep); }

void CFightState::FrameWorld(float /*scaledStep*/, float /*timeStep*/, int32_t /*frame*/) {
  ++tick;
  WatchIdle();
}

bool CFightState::KnowsStandingEnemy(const CTacticalCharacter& character) const {
  const int32_t side = character.GetWorldCharacter().GetSide();
  const auto standingEnemy = [&](int32_t id, int32_t knownSide, float age) {
    if (age > kKnownEnemyAge || GetSideRelation(side, knownSide) != 2) return false;
    const CPlayer* enemy = Combat().GetPlayerById(id);
    return enemy != nullptr && IsStanding(*enemy);
  };
  if (CPlayerControlAI* control = instance->GetArmy().GetAIControl(character.GetWorldCharacter().GetId())) {
    const CAIKnowledgeView& known = control->GetKnowledge();
    for (int32_t i = 0; i < known.GetKnownPlayerCount(); ++i) {
      const CAIKnownPlayer& record = known.GetKnownPlayer(i);
      if (standingEnemy(record.Id, record.Side, record.Age)) return true;
    }
    return false;
  }
  const auto* sideKnowledge = dynamic_cast<const CKnowledgeHuman*>(&Combat().GetKnowledge());
  if (sideKnowledge == nullptr || side != 0) return false;
  for (const CKnowledgePlayer& record : sideKnowledge->Players()) {
    if (standingEnemy(record.GetCharacterId(), record.side, record.age)) return true;
  }
  return false;
}

void CFightState::WatchIdle() {
  std::vector<CPlayerControlQueue*> controls;
  instance->GetControls().CollectControls(controls);
  for (CPlayerControlQueue* control : controls) {
    auto* character = dynamic_cast<CTacticalCharacter*>(&control->GetPlayer());
    if (character == nullptr) continue;
    const int32_t id = character->GetWorldCharacter().GetId();
    float& seconds = idle[id];
    const bool doing = character->HasAction() || !control->GetQueue().empty();
    if (!IsStanding(*character) || doing || !KnowsStandingEnemy(*character)) {
      seconds = 0.0f;
      continue;
    }
    seconds += CFight::kStep;
    if (seconds > stats.longestIdle) {
      stats.longestIdle = seconds;
      stats.longestIdleId = id;
    }
  }
}

void CFightState::CountStats() {
  const float longestIdle = stats.longestIdle;
  const int32_t longestIdleId = stats.longestIdleId;
  stats = log.stats;
  stats.longestIdle = longestIdle;
  stats.longestIdleId = longestIdleId;
  for (const auto& [id, player] : Combat().GetPlayers()) {
    const CWorldCharacter& character = player->GetWorldCharacter();
    const int32_t side = character.GetSide() == 0 ? 0 : 1;
    const std::array<int32_t, 5> now = ReportedCounters(character);
    const auto base = counterBase.find(id);
    std::array<int32_t, 5> d = now;
    if (base != counterBase.end()) {
      for (size_t i = 0; i < d.size(); ++i) d[i] -= base->second[i];
    }
    stats.meleeStrikes += d[0];
    stats.grenadesThrown[side] += d[1];
    stats.shotsFired[side] += d[2] + d[3];
    stats.shotsHit[side] += d[4];
  }
  stats.downed[0] = downings[0];
  stats.downed[1] = downings[1];
}

void CFightState::FindWarnings(const CFightFiles& files) {
  NavMeshSource source;
  std::string error;
  if (ParseNavMeshSource(files.navSource, ".", source, error) && source.solids.empty()) {
    warnings.push_back("the level has no walls or solids: nothing stops a shot or a look");
  }
  std::vector<Logic::CObject*> posts;
  if (instance != nullptr && instance->GetLogicLevel() != nullptr) {
    instance->GetLogicLevel()->GetObjectsOfLayerByType(2, 0, posts);
  }
  if (posts.empty()) warnings.push_back("the level has no guard posts: the defenders stand where they are placed");
  for (const CLocationFileIssue& issue : world->GetMap().GetIssues()) {
    if (issue.line == 0) warnings.push_back(issue.message);
  }
}

bool CFightState::SaveLevelState(std::vector<uint8_t>& bytes) {
  // As a save made in a fight does, the sector's settings take the level's
  // doors, mines and containers first; a level started again from them
  // finds them where they were.
  if (CWorldMapSetting* setting = world->GetMap().GetSettingForLevel(mapName)) instance->StoreLevelState(*setting);
  CBaseMemoryStreamOut out;
  if (!instance->SaveLevel(out)) return false;
  bytes.assign(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  return true;
}

bool CFightState::LoadLevelState(const std::vector<uint8_t>& bytes, std::string& error) {
  // The description names the level to open again; only the plain name of
  // this level is taken.
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CLevelInfo info;
  if (!info.Load(in) || !IsPlainLevelFile(info.GetLevelFile()) || info.GetLevelFile() != kFightLevelFile) {
    error = "the saved level description is refused";
    return false;
  }
  if (!instance->LoadLevel(in, error)) return false;
  deathsBeforeLoad = static_cast<int32_t>(fallen.size());
  script.FindBuilding(*instance);
  WatchCharacters();
  ground.SyncScene(Combat());
  return true;
}

bool CFightState::SaveAndReload(std::string& error) {
  std::vector<uint8_t> saved;
  if (!SaveLevelState(saved)) {
    error = Format("tick %d: the level state cannot be written", tick);
    return false;
  }
  log.Add("level state saved, %u bytes", static_cast<uint32_t>(saved.size()));
  CloseLevel();
  if (!OpenLevel(error) || !LoadLevelState(saved, error)) {
    error = Format("tick %d: ", tick) + error;
    return false;
  }
  log.Add("level state loaded into a fresh level");
  return true;
}

bool CFightState::Check(std::string& error) {
  const auto fail = [&](const std::string& what) {
    error = Format("tick %d: ", tick) + what;
    return false;
  };
  for (const auto& [id, player] : Combat().GetPlayers()) {
    if (player->GetWorldCharacter().GetId() != id)
      return fail(Format("character %d is filed under %d", player->GetWorldCharacter().GetId(), id));
    if (!IsFinite(player->GetPosition())) return fail(Format("character %d has no valid position", id));
    auto* character = dynamic_cast<CTacticalCharacter*>(player.get());
    if (character != nullptr && character->GetAgent() != nullptr && character->GetAgent()->GetState() == 0 &&
        character->GetAgent()->GetMode() == 0) {
      CMatVector3 point = character->GetAgent()->GetPosition();
      NavPolyRef polygon = 0;
      const float extents[3] = {kMeshTolerance, 4.0f, kMeshTolerance};
      const CMatVector3 before = point;
      if (!ground.GetMesh()->FindNearestPoint(point, polygon, 0, extents) || polygon == 0 ||
          std::hypot(point.x - before.x, point.z - before.z) > kMeshTolerance) {
        return fail(
            Format("character %d stands off the navigation mesh at %.1f %.1f %.1f", id, before.x, before.y, before.z));
      }
    }
    const CWorldCharacter& campaign = player->GetWorldCharacter();
    const int32_t health = RoundedHealth(campaign);
    const CHealthWatch& watch = *watches[id];
    int32_t& last = lastHealth[id];
    // Every hit tells its damage at once but a shot's: a burst tells its
    // victims once, after its last shot (or when a shot has brought them
    // down). A loss in a frame that struck the character untold is a shot's.
    if (health < last && !watch.damaged && !teamHits.WasStruck(id)) {
      return fail(Format("character %d lost health without damage", id));
    }
    if (health > last && !watch.healed) return fail(Format("character %d gained health without healing", id));
    last = health;
    if ((campaign.GetFlags() & CWorldCharacter::kFlagDead) != 0 && fallen.insert(id).second) {
      log.Add("%d (%s) is dead", id, campaign.GetDefinition().name.c_str());
    }
    // Down: out of health or flagged so, whichever the rules settle first.
    const bool down =
        health <= 0 || (campaign.GetFlags() & (CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned)) != 0;
    if (down && downed.insert(id).second) {
      ++downings[campaign.GetSide() == 0 ? 0 : 1];
      log.Add("%d is down", id);
    } else if (!down && downed.erase(id) != 0) {
      log.Add("%d is on its feet again", id);
    }
  }
  std::set<int32_t> seen;
  for (const auto& [id, item] : Combat().GetCombatItems()) {
    if (item->GetId() != id || !seen.insert(id).second)
      return fail(Format("item %d is filed under %d", item->GetId(), id));
    if (!IsFinite(item->GetPosition())) return fail(Format("item %d has no valid position", id));
  }
  std::vector<CPlayerControlQueue*> controls;
  instance->GetControls().CollectControls(controls);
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
  for (const auto& [id, player] : Combat().GetPlayers()) names.insert(player->GetWorldCharacter().GetDefinition().name);
  for (const std::string& name : names) named += Combat().CountName(name);
  const auto deaths = static_cast<int32_t>(fallen.size()) - deathsBeforeLoad;
  if (named != deaths) return fail(Format("%d deaths but %d names in the kill list", deaths, named));
  int32_t kills = 0;
  for (const auto& [id, player] : Combat().GetPlayers()) {
    kills += player->GetWorldCharacter().GetStatistics().GetCounter(kCounterEnemiesDown);
  }
  const int32_t wentDown = downings[0] + downings[1];
  if (log.downedHits > wentDown) {
    return fail(Format("%d characters brought down by shots but %d went down", log.downedHits, wentDown));
  }
  if (kills > wentDown) return fail(Format("the statistics count %d enemies down but %d went down", kills, wentDown));
  return true;
}

CFight::CFight() = default;
CFight::~CFight() = default;

bool CFight::Start(const CFightFiles& files, const CFightOptions& options, std::string& error) {
  m_state = std::make_unique<CFightState>(options);
  if (!m_state->Load(files, error)) {
    m_state.reset();
    return false;
  }
  m_state->Populate();
  m_state->FindWarnings(files);
  return m_state->Check(error);
}

bool CFight::Step(std::string& error) {
  if (!m_state) {
    error = "the fight has not started";
    return false;
  }
  m_state->StepFrame();
  // The frame is checked before a save: a death in this tick must be among
  // the fallen the loaded level's empty kill list is measured against.
  if (!m_state->Check(error)) return false;
  if (m_state->tick != m_state->options.saveAt) return true;
  return m_state->SaveAndReload(error) && m_state->Check(error);
}

int32_t CFight::GetTick() const { return m_state ? m_state->tick : 0; }

float CFight::GetFightTime() const { return m_state ? m_state->fightTime : 0.0f; }

int32_t CFight::GetWinner() const { return m_state ? WinningSide(m_state->Combat()) : kNoWinner; }

bool CFight::IsOver() const { return !m_state || m_state->tick >= m_state->options.ticks || GetWinner() != kNoWinner; }

int32_t CFight::GetCharacterCount() const {
  return m_state ? static_cast<int32_t>(m_state->Combat().GetPlayers().size()) : 0;
}

void CFightStats::Add(const CFightStats& other) {
  for (int32_t side = 0; side < 2; ++side) {
    shotsFired[side] += other.shotsFired[side];
    shotsHit[side] += other.shotsHit[side];
    teamHits[side] += other.teamHits[side];
    teamDowned[side] += other.teamDowned[side];
    bursts[side] += other.bursts[side];
    grenadesThrown[side] += other.grenadesThrown[side];
    grenadesNamed[side] += other.grenadesNamed[side];
    downed[side] += other.downed[side];
  }
  for (size_t kind = 0; kind < std::size(grenadesExploded); ++kind)
    grenadesExploded[kind] += other.grenadesExploded[kind];
  grenadesUnnamed += other.grenadesUnnamed;
  doorsOpened += other.doorsOpened;
  doorsClosed += other.doorsClosed;
  ladderClimbs += other.ladderClimbs;
  meleeStrikes += other.meleeStrikes;
  falls += other.falls;
  if (other.longestIdle > longestIdle) {
    longestIdle = other.longestIdle;
    longestIdleId = other.longestIdleId;
  }
}

const CFightStats& CFight::GetStats() const {
  static const CFightStats kNone;
  if (!m_state) return kNone;
  m_state->CountStats();
  return m_state->stats;
}

const std::vector<std::string>& CFight::GetWarnings() const {
  static const std::vector<std::string> kNone;
  return m_state ? m_state->warnings : kNone;
}

const std::vector<std::string>& CFight::GetLog() const {
  static const std::vector<std::string> kEmpty;
  return m_state ? m_state->log.lines : kEmpty;
}

bool CFight::SaveLevelState(std::vector<uint8_t>& bytes) { return m_state && m_state->SaveLevelState(bytes); }

bool CFight::ReopenLevel(std::string& error) {
  if (!m_state) return false;
  m_state->CloseLevel();
  return m_state->OpenLevel(error);
}

bool CFight::LoadLevelState(const std::vector<uint8_t>& bytes, std::string& error) {
  return m_state && m_state->LoadLevelState(bytes, error);
}

uint64_t CFight::HashCharacters() const {
  CFnv hash;
  if (!m_state) return hash.Get();
  for (const auto& [id, player] : m_state->Combat().GetPlayers()) {
    const CWorldCharacter& campaign = player->GetWorldCharacter();
    hash.AddValue(id);
    hash.AddValue(campaign.GetFlags());
    hash.AddValue(campaign.GetHealth());
    hash.AddValue(player->GetStateFlags());
    hash.AddVector(player->GetPosition());
  }
  return hash.Get();
}

uint64_t CFight::HashState() const {
  CFnv hash;
  if (!m_state) return hash.Get();
  hash.AddValue(m_state->tick);
  hash.AddValue(HashCharacters());
  for (const auto& [id, item] : m_state->Combat().GetCombatItems()) {
    hash.AddValue(id);
    hash.AddValue(item->GetKind());
    hash.AddValue(item->GetState());
    hash.AddVector(item->GetPosition());
  }
  return hash.Get();
}

}  // namespace Kit::Fight
