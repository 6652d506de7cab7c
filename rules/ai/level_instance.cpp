/*
 * Runs one level's tactical combat: it builds the combat, its services and the controls around a
 * loaded logic level, fills them with characters and answers questions about them by character id.
 * Create checks the environment, reads the position grid and only then makes the combat. After
 * that the level is filled either by PlaceGroups or by LoadLevelState, which share the one-time
 * SetUpLevel. Update then drives the controls, the crowd and the combat in that order. Many
 * members point at each other, so the order of building and of teardown matters.
 */
#include "rules/ai/level_instance.h"

#include <utility>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh.h"
#include "code_shared/navigation/move_entity.h"
#include "engine/logic/level.h"
#include "engine/logic/object.h"
#include "engine/logic/path.h"
#include "rules/ai/ai_army.h"
#include "rules/ai/brain.h"
#include "rules/ai/combat_area_watch.h"
#include "rules/ai/combat_lights.h"
#include "rules/ai/grid.h"
#include "rules/ai/knowledge_ai_view.h"
#include "rules/ai/level_setup.h"
#include "rules/ai/level_state.h"
#include "rules/ai/player_control_ai.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/level_map_placement.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"
#include "rules/tactical/combat_event_tracker.h"
#include "rules/tactical/knowledge_human.h"
#include "rules/tactical/move_entity_agent.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/tactical_character.h"
#include "rules/tactical/target_selector.h"

namespace Logic::KS {

namespace level_instance_detail {

constexpr int32_t kSightQuery = 3;
constexpr int32_t kBodyZone = 1;
// The answer of GetHoldingSide for a location number that has no group.
constexpr int32_t kNoSide = 6;

}  // namespace level_instance_detail

using namespace level_instance_detail;

CMatVector3 CSystemLevelInstance::CBounds::GetMinCorner() const { return m_level.bounds.min; }
CMatVector3 CSystemLevelInstance::CBounds::GetMaxCorner() const { return m_level.bounds.max; }

std::unique_ptr<CSystemLevelInstance> CSystemLevelInstance::Create(const CLevelEnvironment& environment,
                                                                   std::string& error) {
  const CLevelEnvironment& e = environment;
  // The name is checked before anything else, as the paths of the level's files are made from it.
  if (!IsPlainLevelFile(e.levelFile)) {
    error = "The level \"" + e.levelFile + "\" is no level name below the levels folder.";
    return nullptr;
  }
  // The constructor and MakeCombat use these pointers without another test. Other parts of the
  // environment, such as the crowd, runtimeRandom and prepareCharacter, may be missing and are
  // tested where they are used.
  if (e.level == nullptr || e.navMesh == nullptr || e.world == nullptr || e.catalogue == nullptr ||
      e.files == nullptr || e.random == nullptr || e.rays == nullptr) {
    error = "The level \"" + e.levelFile + "\" lacks its logic level, mesh, world or services.";
    return nullptr;
  }
  std::unique_ptr<CSystemLevelInstance> instance(new CSystemLevelInstance(environment));
  // On failure the instance is dropped before it has a combat or controls, which is why the
  // destructor tests for both.
  if (!instance->ReadGrid(error)) return nullptr;
  instance->MakeCombat();
  return instance;
}

// The members are set from the level, world and rays at once, so Create must have checked those
// pointers. Whether it is night is asked here a single time, for the map frame; a later change of
// the world's time does not reach the frame through this class.
CSystemLevelInstance::CSystemLevelInstance(const CLevelEnvironment& environment)
    : m_env(environment), m_level(environment.level),
      m_info(environment.dataPath, environment.levelFile, environment.level), m_bounds(*environment.level),
      m_caster(*environment.rays, environment.materialFlags) {
  // The world map knows a level by its name without folder and extension.
  m_levelFile = m_info.GetLevelName();
  CWorld& world = *m_env.world;
  m_frame =
      std::make_unique<CLevelMapPlacement>(m_levelFile, m_info.GetCentre(), world.GetMap(), world.GetTime().IsNight());
}

bool CSystemLevelInstance::ReadGrid(std::string& error) {
  // The grid lies beside the level in the game's own data folder; no path
  // from a save game is ever opened.
  const std::string path = m_info.GetGridPath();
  std::string bytes;
  if (!m_env.files->ReadWholeFile(path, bytes)) {
    error = "The level's position grid cannot be read: " + path;
    return false;
  }
  // The grid becomes a member only after it has loaded, so a damaged file leaves m_grid empty.
  auto grid = std::make_unique<CGrid>(m_env.navMesh);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  if (!grid->Load(stream)) {
    error = "The level's position grid is damaged: " + path;
    return false;
  }
  m_grid = std::move(grid);
  return true;
}

// Builds the combat from the inside out: first the parts it takes over, then the combat, then the
// services that refer to it, and last the army and the controls. Each part needs addresses of
// earlier ones, so steps cannot be swapped freely.
void CSystemLevelInstance::MakeCombat() {
  CWorld& world = *m_env.world;
  m_lights = std::make_unique<CCombatLights>(m_bounds, &m_caster);
  auto knowledge = std::make_unique<CKnowledgeHuman>(nullptr);
  // The plain pointer is taken before the unique_ptr is moved into the setup, which leaves the
  // local one empty. The same holds for the groups and the area watch below; none of these three
  // pointers may be used once the combat is gone.
  m_knowledge = knowledge.get();
  m_sightings = std::make_unique<CKnowledgeSightings>(*m_knowledge);
  auto groups = std::make_unique<CCombatGroupTable>(*m_env.random, m_env.navMesh);
  m_groups = groups.get();
  auto areaWatch = std::make_unique<CCombatAreaWatch>();
  m_areaWatch = areaWatch.get();

  CCombatSetup setup;
  setup.catalogue = m_env.catalogue;
  setup.levelBounds = &m_bounds;
  setup.navMesh = m_env.navMesh;
  setup.random = m_env.random;
  setup.stimulusWeights = m_env.stimulusWeights;
  setup.gameTime = &world.GetTime();
  setup.statistics = m_env.statistics;
  setup.physics = m_env.physics;
  setup.collisionGroups = m_env.collisionGroups;
  setup.knowledge = std::move(knowledge);
  setup.groups = std::move(groups);
  setup.areaWatch = std::move(areaWatch);
  // The tracker gets only the address of the sightings, which stay owned here, so they must
  // outlive the combat.
  setup.eventTracker = std::make_unique<CTacticalEventTracker>(m_sightings.get());
  // The ground kind of the world map under a level point, by which the
  // mercenaries' clothing hides them; the frame outlives the combat.
  setup.mapArea = [frame = m_frame.get()](const CMatVector3& point) {
    return frame->GetAreaAt(frame->LevelToMap(point));
  };
  m_combat = std::make_unique<CCombat>(std::move(setup));
  // The mesh now holds a plain pointer to the combat; the destructor takes it out again before the
  // combat is freed.
  m_env.navMesh->AddListener(m_combat.get());

  // Without a random source of its own the ordnance shares the main one, and then its draws shift
  // the sequence for the others that use it.
  CBaseRandom& pushes = m_env.runtimeRandom != nullptr ? *m_env.runtimeRandom : *m_env.random;
  m_ordnance = std::make_unique<COrdnanceServices>(COrdnanceServices{*m_combat, *m_env.rays, m_caster, pushes});
  m_shotEffects = std::make_unique<COrdnanceShotEffects>(*m_ordnance);
  m_services.rays = &m_caster;
  m_services.shotRandom = m_env.shotRandom;
  m_services.hits = m_env.hitObserver;
  m_services.shotEffects = m_shotEffects.get();
  m_services.routeSteps = &m_routeSteps;
  m_services.ordnance = m_ordnance.get();
  // The combat gets the address of a member, so the services table has to be filled and kept in
  // place for as long as it is registered.
  SetCombatServices(*m_combat, &m_services);

  auto army = std::make_unique<CAIArmy>(m_env.dataPath, *m_env.files);
  // The control manager takes the army over below; m_army stays as a plain pointer and is good
  // only while m_controls lives.
  m_army = army.get();
  m_army->SetServices(this);
  SetGroups(m_groups);
  m_controls = std::make_unique<CPlayerControlManager>(*m_env.random, std::move(army));
  m_controls->SetNavMesh(m_env.navMesh);
}

CSystemLevelInstance::~CSystemLevelInstance() {
  // The controls point at the characters and the army at these services, so
  // they go first; then the combat leaves the mesh, then grid and frame.
  if (m_controls) {
    // Both steps are for an instance that got as far as MakeCombat; one whose grid failed has
    // nothing to undo.
    m_controls->ClearControls();
    m_controls->SetNavMesh(nullptr);
  }
  m_controls.reset();
  if (m_combat) {
    // Services and mesh are detached while the combat still exists, so neither is left with a link
    // to a freed object.
    SetCombatServices(*m_combat, nullptr);
    m_env.navMesh->RemoveListener(m_combat.get());
  }
  m_combat.reset();
  m_grid.reset();
  m_frame.reset();
}

CWorldMapSetting* CSystemLevelInstance::GetSetting() const {
  return m_env.world->GetMap().GetSettingForLevel(m_levelFile);
}

namespace level_instance_detail {

// Fills the parts that the first setup and the later placing of vehicles have in common. The
// setting and the finances are not among them; SetUpLevel adds those itself. The lambda holds the
// group table by reference, so the parts must not outlive it.
CLevelSetupParts MakeSetupParts(const Logic::CLevel& level, CCombat& combat, COrdnanceServices& ordnance,
                                CCombatAreaWatch& areaWatch, CCombatGroupTable& groups) {
  CLevelSetupParts parts;
  parts.level = &level;
  parts.combat = &combat;
  parts.ordnance = &ordnance;
  parts.areaWatch = &areaWatch;
  parts.nearestBuildingSide = [&groups](const CMatVector3& point, int32_t& side) {
    float distance = 0.0f;
    const CBuildingTarget* building = groups.NearestBuilding(point, distance, CSideFilter{});
    // With no building found the side is left as the caller had it, and only the result tells.
    if (building == nullptr) return false;
    side = building->Side;
    return true;
  };
  return parts;
}

}  // namespace level_instance_detail

// Prepares the level's own objects and the combat's group table, once per instance. PlaceGroups
// calls it directly and LoadLevelState hands it on as a callback, so the flag turns a second call
// into nothing instead of adding every group twice.
void CSystemLevelInstance::SetUpLevel() {
  if (m_setUp) return;
  m_setUp = true;
  CLevelSetupParts parts = MakeSetupParts(*m_level, *m_combat, *m_ordnance, *m_areaWatch, *m_groups);
  parts.setting = GetSetting();
  parts.finances = &m_env.world->GetFinances();
  CLevelSetup setup(parts);
  setup.Run();

  setup.MarkSeedPolygons();
  const int32_t sector = m_frame->GetSector();
  // A level without a sector on the map gets no locations and no buildings, but its posts and
  // paths are still added below.
  if (sector != -1) {
    for (const CWorldObjectLocation* location : m_env.world->GetMap().GetLocations().GetLocationsInSector(sector)) {
      m_groups->AddGroup(*m_frame, *location);
    }
    std::vector<Logic::CObject*> buildings;
    m_level->GetObjectsOfLayerByType(CLevelSetup::kLayerBuildings, 0, buildings);
    for (const Logic::CObject* building : buildings) m_groups->AddBuilding(*m_frame, *building);
  }
  std::vector<Logic::CObject*> posts;
  m_level->GetObjectsOfLayerByType(CLevelSetup::kLayerPosts, 0, posts);
  for (const Logic::CObject* post : posts) m_groups->AddPostObject(m_env.navMesh, *post);
  for (const auto& [name, path] : m_level->GetPaths()) {
    // A path without points is left out, as it has no place to tie to the mesh.
    if (!path->points.empty()) m_groups->AddPath(m_env.navMesh, *path);
  }
  // Comes last, when all groups, buildings, posts and paths are in the table.
  m_groups->FinishGroups();
}

// Fills a fresh level from the given groups; LoadLevelState is the other way to fill it. The level
// is set up first, because the placement works on the group table that SetUpLevel builds.
void CSystemLevelInstance::PlaceGroups(const std::vector<CLevelGroup>& groups) {
  SetUpLevel();
  std::vector<CLevelParty> parties;
  for (const CLevelGroup& group : groups) parties.push_back(MakeLevelParty(group));
  CPlacementContext context;
  context.groups = m_groups;
  context.navMesh = m_env.navMesh;
  context.random = m_env.random;
  context.frame = m_frame.get();
  context.levelBounds = m_level->bounds;
  context.troops = &m_env.world->GetTroops();
  // The placement gets this instance as its factory for the characters it places.
  context.factory = this;
  CLevelPlacement(context).PlaceCharacters(parties);
  // Vehicles follow the characters, with a second setup object that only places them and does not
  // run the setup again.
  CLevelSetup(MakeSetupParts(*m_level, *m_combat, *m_ordnance, *m_areaWatch, *m_groups)).PlaceVehicles();
  // Squads are rebuilt once at the end, when the controls of all placed characters exist.
  m_controls->RebuildSquads();
  m_placed = true;
}

// Fills the level from a save. The loader gets callbacks instead of finished parts, so it chooses
// when the level is set up and when each body is made. If it fails, the squads are not rebuilt and
// the instance is not marked as placed; what was loaded until then is not undone here.
bool CSystemLevelInstance::LoadLevelState(CBaseStreamIn& stream, std::string& error) {
  CLevelStateParts parts;
  parts.setUpLevel = [this] { SetUpLevel(); };
  parts.combat = m_combat.get();
  parts.controls = m_controls.get();
  parts.army = m_army;
  parts.groups = m_groups;
  parts.ordnance = m_ordnance.get();
  parts.findCharacter = [this](int32_t id) { return m_env.world->FindCharacterById(id); };
  // The stream goes along so that the body can read its own state, where CreateCombatPlayer passes
  // null for a new one.
  parts.makeCharacter = [this](CWorldCharacter& character, const CMatVector3& position, float heading,
                               CBaseStreamIn& in) { return MakeBody(character, position, heading, &in); };
  if (!CLevelState::Load(parts, stream, error)) return false;
  m_controls->RebuildSquads();
  m_placed = true;
  return true;
}

bool CSystemLevelInstance::SaveLevel(CBaseStreamOut& stream) {
  CLevelStateParts parts;
  parts.combat = m_combat.get();
  parts.controls = m_controls.get();
  parts.army = m_army;
  parts.groups = m_groups;
  // The level info is written ahead of the state. Its result is kept aside and tested last, so the
  // state is written even when the info failed, and the whole still answers false.
  const bool info = m_info.Save(stream);
  return CLevelState::Save(parts, stream) && info;
}

// Controls act first, then the crowd moves, then the combat steps, so what the controls decide in
// a frame is there for the other two in the same frame.
void CSystemLevelInstance::Update(float timeStep) {
  m_elapsed += timeStep;
  m_controls->Update(false, timeStep, *m_combat);
  if (m_env.crowd != nullptr) m_env.crowd->Update(timeStep);
  m_combat->Update(timeStep, false);
}

// While paused only the controls run, told so by the true; crowd, combat and elapsed time stand
// still.
void CSystemLevelInstance::UpdatePaused(float timeStep) { m_controls->Update(true, timeStep, *m_combat); }

// Makes the body of a world character for both a new and a loaded one. Without a crowd, or when
// the crowd gives no entity, the body is still made, with a null agent. The caster and the lights
// are passed by address and must outlive the body.
std::unique_ptr<CTacticalCharacter> CSystemLevelInstance::MakeBody(CWorldCharacter& character,
                                                                   const CMatVector3& position, float heading,
                                                                   CBaseStreamIn* stream) {
  std::unique_ptr<CTacticalAgent> agent;
  if (m_env.crowd != nullptr) {
    const int32_t type = CTacticalCharacter::GetAgentSizeClass(character, character.GetDefinition().gender);
    if (CNavMoveEntity* entity = m_env.crowd->CreateEntity(type, position)) {
      agent = std::make_unique<CMoveEntityAgent>(entity);
    }
  }
  auto body = std::make_unique<CTacticalCharacter>(position, heading, *m_combat, std::move(agent), character,
                                                   m_env.rays, stream);
  body->SetSenses(&m_caster, m_lights.get());
  return body;
}

// Brings one character into the combat and gives it a control, answering its id or -1. It fails
// when no callback is set, when the callback yields no character, or when that character is
// already in the combat. The last test keeps one body per id, but comes after the callback has
// run.
int32_t CSystemLevelInstance::CreateCombatPlayer(const std::string& name, int32_t side, const CNPCGroupOrders& orders,
                                                 const CBrainAssignment& assignment) {
  CPlacementRole role;
  role.kind = orders.Role;
  // The field named Unused carries the group id throughout this class; GetAIRole, AssignRole and
  // GetNPCSquadIndex rely on it.
  role.groupId = orders.Unused;
  role.targetId = orders.TargetId;
  role.slot = assignment.Slot;
  CWorldCharacter* character = m_env.prepareCharacter ? m_env.prepareCharacter(name, side, role) : nullptr;
  if (character == nullptr) return -1;
  const int32_t id = character->GetId();
  if (m_combat->GetPlayerById(id) != nullptr) return -1;
  std::unique_ptr<CTacticalCharacter> body =
      MakeBody(*character, assignment.GuardPosition, assignment.GuardHeading, nullptr);
  // The reference is taken before the move empties the unique_ptr, as the control made below still
  // needs the body.
  CTacticalCharacter& stored = *body;
  m_combat->AddPlayer(std::move(body), role.groupId);
  // The side of the character itself decides here, not the side that was passed in.
  if (character->GetSide() == kSidePlayer) {
    m_controls->AddLocalControl(stored, *m_combat, -1);
  } else {
    CNPCGroupOrders given = orders;
    // The role is taken from the one the callback was given, while the group id and target stay as
    // they were in the orders.
    given.Role = role.kind;
    m_army->AddControl(stored, *m_combat, given, assignment);
  }
  return id;
}

int32_t CSystemLevelInstance::FindCharacterId(const std::string& name) const {
  const CPlayer* player = m_combat->FindPlayerByName(name);
  return player != nullptr ? player->GetWorldCharacter().GetId() : -1;
}

void CSystemLevelInstance::SwitchToPlayer(int32_t id, int32_t squadId) {
  // A dynamic_cast of null gives null, so an unknown id and a player of another type are both
  // ignored.
  auto* body = dynamic_cast<CTacticalCharacter*>(m_combat->GetPlayerById(id));
  if (body != nullptr) m_controls->TransferToLocal(*body, *m_combat, squadId);
}

// Reads the orders of an AI character back into a placement role, the reverse of AssignRole.
// Without an AI control or a brain it answers false and leaves the role untouched. The slot is not
// filled, so it keeps the caller's value.
bool CSystemLevelInstance::GetAIRole(int32_t id, CPlacementRole& role) const {
  const CPlayerControlAI* control = m_army->GetAIControl(id);
  if (control == nullptr || control->GetBrain() == nullptr) return false;
  const CNPCGroupOrders& orders = control->GetBrain()->GetInfo().Orders;
  role.kind = orders.Role;
  role.groupId = orders.Unused;
  role.targetId = orders.TargetId;
  // The points are appended one by one, so a role used before must lose its old route first.
  role.route3d.clear();
  for (const CMatVector3& point : orders.Route) role.route3d.push_back({point.x, point.y, point.z});
  return true;
}

void CSystemLevelInstance::AssignRole(int32_t id, const CPlacementRole& role) {
  CPlayerControlAI* control = m_army->GetAIControl(id);
  if (control == nullptr) return;
  CNPCGroupOrders orders;
  orders.Role = role.kind;
  orders.Unused = role.groupId;
  orders.TargetId = role.targetId;
  for (const auto& point : role.route3d) orders.Route.emplace_back(point[0], point[1], point[2]);
  // The assignment is a default one, so the slot in the role has no effect here and no guard
  // position is passed on.
  m_army->AssignBrain(*control, orders, CBrainAssignment());
}

void CSystemLevelInstance::RequestReequip(int32_t id) {
  CPlayerControlQueue* control = m_controls->GetControl(id);
  if (control == nullptr) return;
  // Commands are cancelled before the two requests are made, so that the cancelling cannot touch
  // them.
  control->CancelCommands();
  control->RequestChangeArmament();
  control->RequestChangeOutfit();
}

// Lists the characters that have a control, not all players of the combat. Ids are added to what
// the caller's list already holds.
void CSystemLevelInstance::GetCharacterIds(std::vector<int32_t>& out) const {
  std::vector<CPlayerControlQueue*> controls;
  m_controls->CollectControls(controls);
  for (const CPlayerControlQueue* control : controls) out.push_back(control->GetPlayer().GetWorldCharacter().GetId());
}

CWorldCharacter* CSystemLevelInstance::GetWorldCharacter(int32_t id) const {
  CPlayer* player = m_combat->GetPlayerById(id);
  return player != nullptr ? &player->GetWorldCharacter() : nullptr;
}

// For an unknown id the output is left as it was, so the result must be tested.
bool CSystemLevelInstance::GetPosition(int32_t id, CMatVector3& out) const {
  const CPlayer* player = m_combat->GetPlayerById(id);
  if (player == nullptr) return false;
  out = player->GetPosition();
  return true;
}

bool CSystemLevelInstance::IsWithdrawn(int32_t id) const {
  const CPlayerControlQueue* control = m_controls->GetControl(id);
  // An id without a control counts as not withdrawn.
  return control != nullptr && control->IsPendingRemoval();
}

int32_t CSystemLevelInstance::GetNPCSquadIndex(int32_t id) const {
  const CPlayerControlAI* control = m_army->GetAIControl(id);
  // A control may exist without a brain, and then has no orders to read; GetRole makes the same
  // test.
  if (control == nullptr || control->GetBrain() == nullptr) return -1;
  return control->GetBrain()->GetInfo().Orders.Unused;
}

int32_t CSystemLevelInstance::GetRole(int32_t id) const {
  const CPlayerControlAI* control = m_army->GetAIControl(id);
  if (control == nullptr || control->GetBrain() == nullptr) return -1;
  return control->GetBrain()->GetInfo().Orders.Role;
}

int32_t CSystemLevelInstance::GetHoldingSide(int32_t locationNumber) const {
  const CCombatGroup* group = m_groups->FindGroup(locationNumber);
  return group != nullptr ? group->Side : kNoSide;
}

// Vehicles are added to the caller's list, which is not cleared first.
void CSystemLevelInstance::GetVehicles(std::vector<CVehicleInfo>& out) const {
  for (const auto& [id, vehicle] : m_combat->GetVehicles()) {
    CVehicleInfo info;
    info.kind = vehicle->GetVehicleType();
    info.side = vehicle->GetSide();
    info.hitPoints = static_cast<float>(vehicle->GetHitPoints());
    info.position = vehicle->GetStandPosition();
    out.push_back(info);
  }
}

void CSystemLevelInstance::StoreLevelState(CWorldMapSetting& setting) { setting.StoreLevelState(*m_combat); }

std::unique_ptr<CAIKnowledgeView> CSystemLevelInstance::CreateKnowledge(CTacticalCharacter& character,
                                                                        CCombat& combat) {
  // The view keeps the address of the army's controller, so it must not outlive the army.
  return std::make_unique<CKnowledgeAIView>(character, combat, &m_army->GetController());
}

// Picks a target among the known characters and copies the result into a choice that outlives the
// local lists. An empty choice comes back when nothing fits or when the knowledge is not of the
// kind CreateKnowledge makes.
CAITargetChoice CSystemLevelInstance::ChooseBestTarget(CTacticalCharacter& character, CAIKnowledgeView& knowledge,
                                                       const CPlayerPose& pose, float distance, bool indirect) {
  CAITargetChoice choice;
  auto* view = dynamic_cast<CKnowledgeAIView*>(&knowledge);
  if (view == nullptr) return choice;
  const std::vector<CKnowledgePlayer>& records = view->GetRecord().Players();
  const std::vector<CKnownTarget> targets = MakeKnownTargets(records);
  CTargetSelector selector(character, pose.GetPosition(), pose.GetStance(), distance);
  const CTargetEvaluation best = selector.ChooseBestTarget(m_caster, targets, *m_combat, indirect);
  if (best.record == nullptr) return choice;
  // The distance from the start of the list gives the index: the third target gives 2. This works
  // only while targets, records and the view's copies stand in the same order, so the view must
  // have been rebuilt since its record last changed.
  const auto index = static_cast<int32_t>(best.record - targets.data());
  // Points into the view's copies and is good until their next rebuild.
  choice.Record = &view->GetKnownPlayer(index);
  choice.PoseId = best.record->pose.GetCharacterId();
  // A visible zone gives a positive score, the hit value; without one the
  // fallback line of fire may still allow fire at the chest.
  choice.HitValue = best.score;
  choice.Indirect = best.fireable;
  choice.IndirectPoint = best.record->pose.GetBodyPoint(1, true);
  for (int32_t zone = 0; zone < 3; ++zone) choice.Zones[zone] = best.zoneVisible[static_cast<size_t>(zone)];
  choice.TargetValue = CTargetSelector::GetTargetValue(best);
  return choice;
}

// Answers the visible fraction of the target, measured between fresh poses of both. An id that is
// unknown or not a tactical player gives 0, the same as a target wholly hidden.
float CSystemLevelInstance::TestLineOfSight(CTacticalCharacter& viewer, int32_t targetId) {
  const auto* target = dynamic_cast<const CTacticalPlayer*>(m_combat->GetPlayerById(targetId));
  if (target == nullptr) return 0.0f;
  float fraction = 0.0f;
  m_caster.VisibleFractionFromPose(kSightQuery, viewer.MakePose(), target->MakePose(), kBodyZone, fraction);
  return fraction;
}

}  // namespace Logic::KS
