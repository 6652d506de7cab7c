#include "tools/fight/fight_ground.h"

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "rules/ai/ai_template.h"
#include "rules/ai/brain_info.h"
#include "rules/ai/combat_lights.h"
#include "rules/ai/level_setup.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat_physics_kit.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/perception_settings.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace Kit::Fight {

using namespace Logic::KS;
namespace fixtures = tactical_fixtures;

namespace {

constexpr uint16_t kLayerCount = 16;
constexpr float kGravity = -92.0f;
constexpr float kAmbientLight = 0.35f;
constexpr float kSunStrength = 0.65f;
const CMatVector3 kSunDirection(0.4f, -1.0f, 0.3f);
// How high the level's box reaches above its ground.
constexpr float kLevelHeight = 40.0f;

// The player's squad thinks twice a second, each member on its own frame.
constexpr int32_t kScriptPeriod = 30;
constexpr float kScriptSight = 150.0f;
constexpr float kAttackRange = 50.0f;
constexpr float kGrenadeNear = 30.0f;
constexpr float kThrowElevation = 0.7853982f;

const CMatVector3 kDoorFront(0.0f, 0.0f, 55.0f);
const CMatVector3 kBuildingInside(0.0f, 0.0f, 5.0f);

}  // namespace

bool IsStanding(const CPlayer& player) {
  return player.IsActive() &&
         (player.GetWorldCharacter().GetFlags() & (CWorldCharacter::kFlagDead | CWorldCharacter::kFlagDowned)) == 0;
}

int32_t WinningSide(const CCombat& combat) {
  bool standing[2] = {false, false};
  for (const auto& [id, player] : combat.GetPlayers()) {
    if (IsStanding(*player)) standing[player->GetWorldCharacter().GetSide() == 0 ? 0 : 1] = true;
  }
  if (standing[0] && !standing[1]) return 0;
  if (standing[1] && !standing[0]) return kEnemySide;
  return CFight::kNoWinner;
}

bool CMemoryFiles::ReadWholeFile(const std::string& path, std::string& text) const {
  const auto found = texts.find(path);
  if (found == texts.end()) return false;
  text = found->second;
  return true;
}

void AddFightItems(CCatalogue& catalogue) {
  fixtures::FillSmallCatalogue(catalogue);
  fixtures::AddUsable(catalogue, CLevelSetup::kMineItem, 2, 0, 1);
}

void ArmCharacter(const CCatalogue& catalogue, CWorldCharacter& character, int32_t side) {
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
}

CFightGround::CFightGround(uint32_t runtimeSeed) : m_runtimeRandom(runtimeSeed) {}

CFightGround::~CFightGround() { Close(); }

bool CFightGround::Load(const CFightFiles& in, std::string& error) {
  m_files.texts[std::string(kFightDataPath) + PerceptionSettings::kFileName] = in.perception;
  m_files.texts[std::string(kFightDataPath) + AITemplateTable::kFileName] = in.templates;
  // The grid is read from where the level's description says it lies.
  m_files.texts[CLevelInfo(kFightDataPath, kFightLevelFile, nullptr).GetGridPath()] =
      std::string(in.grid.begin(), in.grid.end());
  PerceptionSettings perception(kFightDataPath, m_files);
  m_weights.assign(perception.Weights().begin(), perception.Weights().end());
  m_logicBytes = in.logic;
  m_meshBytes = in.navMesh;
  if (!ParseNavMeshSource(in.navSource, ".", m_navSource, error)) {
    error = "fight.navsrc: " + error;
    return false;
  }
  m_rays = std::make_unique<CFightRays>(m_navSource);
  return true;
}

bool CFightGround::Open(CLevelEnvironment& environment, std::string& error) {
  Close();
  m_level = std::make_unique<Logic::CLevel>(nullptr, kLayerCount);
  CBaseMemoryStreamIn logicStream(m_logicBytes.data(), static_cast<uint32_t>(m_logicBytes.size()), false, false);
  if (!m_level->Load(logicStream, nullptr)) {
    error = "fight.lvl: " + m_level->GetLoadError();
    return false;
  }
  // Without a visual world the level's box is its ground.
  for (size_t i = 0; i < m_navSource.floors.size(); ++i) {
    const NavFloorRect& floor = m_navSource.floors[i];
    const CMatVector3 low(std::min(floor.x0, floor.x1), floor.y - 1.0f, std::min(floor.z0, floor.z1));
    const CMatVector3 high(std::max(floor.x0, floor.x1), floor.y + kLevelHeight, std::max(floor.z0, floor.z1));
    if (i == 0) {
      m_level->bounds = CMatBoundingBox(low, high);
    } else {
      m_level->bounds.Extend(low);
      m_level->bounds.Extend(high);
    }
  }
  m_mesh = std::make_unique<CNavMeshRECAST>("fight");
  CBaseMemoryStreamIn meshStream(m_meshBytes.data(), static_cast<uint32_t>(m_meshBytes.size()), false, false);
  if (m_meshBytes.empty() || !m_mesh->Load(meshStream, nullptr)) {
    error = "fight.nav: the navigation mesh is refused";
    return false;
  }
  m_crowd.reset(m_mesh->CreateMoveEntities());

  // The physics scene: the ground and every solid of the level as a box.
  m_physics = new CPskMainNX(CMatVector3(0.0f, kGravity, 0.0f));
  CPskMaterial* ground = m_physics->GetMaterial("default");
  m_physics->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, ground);
  for (const CFightRays::CShape& shape : m_rays->GetShapes()) {
    if (shape.sphere || shape.group != CFightRays::kGroupBuilding) continue;
    CPskActorLayout* layout = m_physics->CreateActorLayout("solid", true, false, 0);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = (shape.min + shape.max) * 0.5f;
    layout->AddBox(ground, (shape.max - shape.min) * 0.5f, pose);
    m_physics->CreateActor(layout, kMatIdentityTransform);
    layout->Release();
  }
  m_physicsKit = std::make_unique<CCombatPhysicsKit>(*m_physics);

  environment.dataPath = kFightDataPath;
  environment.levelFile = kFightLevelFile;
  environment.level = m_level.get();
  environment.navMesh = m_mesh.get();
  environment.crowd = m_crowd.get();
  environment.files = &m_files;
  environment.runtimeRandom = &m_runtimeRandom;
  environment.stimulusWeights = m_weights;
  environment.rays = m_rays.get();
  environment.physics = m_physicsKit.get();
  return true;
}

void CFightGround::Close() {
  m_crowd.reset();
  m_mesh.reset();
  m_physicsKit.reset();
  if (m_physics != nullptr) m_physics->Release();
  m_physics = nullptr;
  m_level.reset();
}

void CFightGround::LightByDay(CSystemLevelInstance& instance) {
  CCombatLights& lights = instance.GetLights();
  lights.Ambient = kAmbientLight;
  lights.SunStrength = kSunStrength;
  lights.SunDirection = kSunDirection.GetNormalized();
}

void CFightGround::StepAfterLogic(const CCombat& combat, float timeStep) {
  m_physics->Simulate(timeStep);
  m_rays->RefreshBodies(combat);
}

void CSquadScript::FindBuilding(CSystemLevelInstance& instance) {
  m_building = nullptr;
  for (const auto& group : instance.GetGroups().GetGroups()) {
    if (group->GetBuilding(0) != nullptr) {
      m_building = group->GetBuilding(0);
      m_locationId = group->Id;
      return;
    }
  }
}

bool CSquadScript::IsInside(const CMatVector3& ground) const {
  // The box starts at the floor: a point just above the ground is inside.
  return m_building != nullptr && m_building->Object != nullptr &&
         m_building->Object->Contains(ground + CMatVector3(0.0f, 1.0f, 0.0f));
}

void CSquadScript::Run(CSystemLevelInstance& instance, CFightRays& rays, int32_t tick, const Log& log) {
  CCombat& combat = *instance.GetCombat();
  char line[96];
  for (CPlayerControlQueue* queue : instance.GetControls().GetLocalControls()) {
    auto* self = dynamic_cast<CTacticalCharacter*>(&queue->GetPlayer());
    if (self == nullptr || !IsStanding(*self)) continue;
    const int32_t id = self->GetWorldCharacter().GetId();
    if ((tick + id * 7) % kScriptPeriod != 0 || !queue->GetQueue().empty() || !self->IsReadyForCommand()) continue;
    // The nearest enemy in sight.
    const CMatVector3 eye = EyePoint(*self);
    const CPlayer* target = nullptr;
    float best = kScriptSight;
    for (const auto& [otherId, other] : combat.GetPlayers()) {
      if (!IsStanding(*other) || GetSideRelation(0, other->GetWorldCharacter().GetSide()) != 2) continue;
      const float distance = (other->GetPosition() - self->GetPosition()).Length();
      if (distance < best && rays.IsLineClear(eye, ChestPoint(*other))) {
        best = distance;
        target = other.get();
      }
    }
    if (target != nullptr && best < kAttackRange) {
      const int32_t targetId = target->GetWorldCharacter().GetId();
      if (m_thrown.count(id) == 0 && best > kGrenadeNear) {
        m_thrown.insert(id);
        queue->QueueThrowGrenade(self->GetPosition(), target->GetPosition(), kThrowElevation);
        std::snprintf(line, sizeof(line), "%d throws a grenade at %d", id, targetId);
      } else {
        queue->QueueAttackPlayer(targetId, 1);
        std::snprintf(line, sizeof(line), "%d attacks %d", id, targetId);
      }
      log(line);
      continue;
    }
    // Out of reach of any enemy: into the building while it is held, then
    // after the nearest enemy left standing.
    CMatVector3 goal = self->GetPosition();
    float nearest = 1.0e30f;
    const int32_t buildingSide = m_building != nullptr ? m_building->Side : 0;
    for (const auto& [otherId, other] : combat.GetPlayers()) {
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
      std::snprintf(line, sizeof(line), "%d goes to %.0f %.0f", id, goal.x, goal.z);
      log(line);
    }
  }
}

}  // namespace Kit::Fight
