#include "rules/ai/combat_ground.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "rules/ai/combat_lights.h"
#include "rules/ai/level_instance.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/combat_physics_kit.h"
#include "rules/campaign/perception_settings.h"
#include "rules/campaign/vehicle.h"
#include "rules/tactical/combat_rays_kit.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

constexpr float kGravity = -92.0f;
constexpr float kAmbientLight = 0.35f;
constexpr float kSunStrength = 0.65f;
const CMatVector3 kSunDirection(0.4f, -1.0f, 0.3f);
constexpr float kTiny = 1.1920929e-7f;

// Collision groups of the scene as the rays' masks name them: building
// parts, doors and other interactive objects, characters' hit zones.
constexpr int32_t kGroupBuildingPart = 8;
constexpr uint8_t kSolidKind = 2;
constexpr int32_t kGroupInteractive = 6;
constexpr int32_t kGroupHitZone = 3;
constexpr int32_t kGroupVehicle = 4;
// The practice dummy's body as shots and blasts meet it, over its stand and
// turned with it: the same box as the game's solid of the dummy's model.
const CMatVector3 kDummyHalfSize(3.0f, 9.5f, 1.6f);
constexpr float kDummyBoxHeight = 9.5f;
// A tank's body: its hull over its stand, turned with the tank, and its
// turret above it, turned with the gunner: the same boxes as the game's
// solids of its models.
const CMatVector3 kHullHalfSize(36.0f, 7.5f, 18.0f);
constexpr float kHullBoxHeight = 7.5f;
const CMatVector3 kTurretHalfSize(12.0f, 4.0f, 10.0f);
constexpr float kTurretBoxHeight = 18.0f;
// Radius of the sphere around each hit-zone point: head, torso, legs.
constexpr float kZoneRadius[4] = {2.0f, 3.0f, 1.8f, 1.8f};

// A turn of the kit's transforms by a heading about the vertical axis, the
// rules' convention: heading h faces (cos h, 0, sin h).
CMatTransform Turned(const CMatVector3& xAxis, const CMatVector3& position) {
  const CMatVector3 x = xAxis.GetNormalized();
  return CMatTransform(x, CMatVector3(0.0f, 1.0f, 0.0f), CMatVector3(-x.z, 0.0f, x.x), position);
}

// A vehicle's stand turned by a heading about the vertical axis.
CMatTransform StandOf(const CVehicle& vehicle, float heading) {
  CMatMatrix33 turn;
  turn.RotationCardinal(1, heading);
  return CMatTransform(turn, vehicle.GetStandPosition());
}

}  // namespace

// A door's leaf in the scene: a box the size of the door's object, turned
// a quarter about its hinge (the object's near edge) while the door is
// open.
struct CCombatGround::CDoorLeaf {
  CPskActor* actor = nullptr;
  CMatTransform shut;
  CMatTransform open;
  bool isOpen = false;
};

CCombatGround::CCombatGround(uint32_t runtimeSeed) : m_runtimeRandom(runtimeSeed), m_shotRandom(runtimeSeed + 1u) {}

CCombatGround::~CCombatGround() { Close(); }

void CCombatGround::LoadWeights(const std::string& dataPath, const CCatalogueFileSource& files) {
  PerceptionSettings perception(dataPath, files);
  m_weights.assign(perception.Weights().begin(), perception.Weights().end());
}

bool CCombatGround::Open(const std::vector<uint8_t>& meshBytes, std::string& error) {
  Close();
  auto mesh = std::make_unique<CNavMeshRECAST>("combat");
  CBaseMemoryStreamIn meshStream(meshBytes.data(), static_cast<uint32_t>(meshBytes.size()), false, false);
  if (meshBytes.empty() || !mesh->Load(meshStream, nullptr)) {
    error = "the navigation mesh is refused";
    return false;
  }
  m_mesh = std::move(mesh);
  m_crowd.reset(m_mesh->CreateMoveEntities());
  m_physics = new CPskMainNX(CMatVector3(0.0f, kGravity, 0.0f));
  m_material = m_physics->GetMaterial("default");
  m_physics->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, m_material);
  m_physicsKit = std::make_unique<CCombatPhysicsKit>(*m_physics);
  m_rays = std::make_unique<CCombatRaysKit>(*m_physics);
  return true;
}

void CCombatGround::Close() {
  m_crowd.reset();
  m_mesh.reset();
  m_doors.clear();
  m_hitZones.clear();
  m_vehicles.clear();
  m_rays.reset();
  m_physicsKit.reset();
  // Releasing the scene releases its actors.
  if (m_physics != nullptr) m_physics->Release();
  m_physics = nullptr;
  m_material = nullptr;
}

void CCombatGround::AddSolid(const CMatVector3& halfSize, const CMatTransform& pose, int32_t userValue) {
  if (m_physics == nullptr) return;
  CPskActorLayout* layout = m_physics->CreateActorLayout("solid", true, false, kGroupBuildingPart);
  layout->AddBox(m_material, halfSize, pose);
  if (CPskActor* actor = m_physics->CreateActor(layout, kMatIdentityTransform)) {
    actor->m_userValue = userValue;
    // Not a visual entity (0) nor a terrain patch (1): a solid's number must
    // never be taken for the id of an entity in a hidden building group.
    actor->m_userByte0 = kSolidKind;
  }
  layout->Release();
}

void CCombatGround::AddLevelCollision(const std::vector<CLevelSolid>& solids) {
  for (size_t i = 0; i < solids.size(); ++i) {
    const CLevelSolid& solid = solids[i];
    const CMatVector3 c0(solid.corners[0][0], 0.0f, solid.corners[0][1]);
    const CMatVector3 side1 = CMatVector3(solid.corners[1][0], 0.0f, solid.corners[1][1]) - c0;
    const CMatVector3 side2 = CMatVector3(solid.corners[3][0], 0.0f, solid.corners[3][1]) - c0;
    CMatVector3 centre = c0 + (side1 + side2) * 0.5f;
    centre.y = (solid.y0 + solid.y1) * 0.5f;
    CMatVector3 half(side1.Length() * 0.5f, (solid.y1 - solid.y0) * 0.5f, side2.Length() * 0.5f);
    CMatTransform pose = kMatIdentityTransform;
    const bool square =
        half.x > kTiny && half.z > kTiny && std::fabs(side1.GetNormalized().Dot(side2.GetNormalized())) < 1e-3f;
    if (square) {
      pose = Turned(side1, centre);
    } else {
      float low[2] = {solid.corners[0][0], solid.corners[0][1]};
      float high[2] = {low[0], low[1]};
      for (const auto& corner : solid.corners) {
        for (int32_t axis = 0; axis < 2; ++axis) {
          low[axis] = std::min(low[axis], corner[axis]);
          high[axis] = std::max(high[axis], corner[axis]);
        }
      }
      pose.position = CMatVector3((low[0] + high[0]) * 0.5f, centre.y, (low[1] + high[1]) * 0.5f);
      half = CMatVector3((high[0] - low[0]) * 0.5f, half.y, (high[1] - low[1]) * 0.5f);
    }
    AddSolid(half, pose, static_cast<int32_t>(i));
  }
}

bool CCombatGround::OpenLevel(const std::string& dataRoot, const std::string& levelFile,
                              const CCatalogueFileSource& files, std::string& error) {
  Close();
  const std::string base = dataRoot + "levels\\" + levelFile.substr(0, levelFile.rfind('.'));
  std::string mesh;
  if (!files.ReadWholeFile(base + ".nav", mesh)) {
    error = "no navigation mesh " + base + ".nav";
    return false;
  }
  std::vector<CLevelSolid> solids;
  std::string collision;
  // Without its walls a level would let every shot and look through them.
  if (!files.ReadWholeFile(LevelCollisionPath(dataRoot, levelFile), collision)) {
    error = "no collision file " + base + ".col";
    return false;
  }
  if (!ReadLevelCollision(reinterpret_cast<const uint8_t*>(collision.data()), collision.size(), solids, error)) {
    error = base + ".col: " + error;
    return false;
  }
  LoadWeights(dataRoot, files);
  if (!Open(std::vector<uint8_t>(mesh.begin(), mesh.end()), error)) {
    error = base + ".nav: " + error;
    return false;
  }
  AddLevelCollision(solids);
  return true;
}

std::unique_ptr<CSystemLevelInstance> CCombatGround::StartLevel(CLevelEnvironment& environment, std::string& error) {
  FillEnvironment(environment);
  std::unique_ptr<CSystemLevelInstance> instance = CSystemLevelInstance::Create(environment, error);
  if (instance) LightByDay(*instance);
  return instance;
}

void CCombatGround::FillEnvironment(CLevelEnvironment& environment) {
  environment.navMesh = m_mesh.get();
  environment.crowd = m_crowd.get();
  environment.runtimeRandom = &m_runtimeRandom;
  environment.shotRandom = &m_shotRandom;
  environment.stimulusWeights = m_weights;
  environment.rays = m_rays.get();
  environment.physics = m_physicsKit.get();
}

void CCombatGround::LightByDay(CSystemLevelInstance& instance) {
  CCombatLights& lights = instance.GetLights();
  lights.Ambient = kAmbientLight;
  lights.SunStrength = kSunStrength;
  lights.SunDirection = kSunDirection.GetNormalized();
}

void CCombatGround::SyncDoors(const CCombat& combat) {
  for (const auto& [id, item] : combat.GetCombatItems()) {
    if (item->GetKind() != CCombatItem::kKindDoor || item->GetSourceObject() == nullptr) continue;
    std::unique_ptr<CDoorLeaf>& leaf = m_doors[id];
    if (!leaf) {
      const Logic::CObject& object = *item->GetSourceObject();
      const CMatVector3 xAxis = object.orientation.GetRow(0);
      const CMatVector3 zAxis = object.orientation.GetRow(2);
      const CMatVector3 e = object.extents;
      // The hinge stands at the object's near edge, in the middle of its
      // thickness; open, the leaf points along the object's z axis.
      const CMatVector3 hinge = object.position + zAxis * e.z + CMatVector3(0.0f, e.y, 0.0f);
      leaf = std::make_unique<CDoorLeaf>();
      leaf->shut = Turned(xAxis, hinge + xAxis * e.x);
      leaf->open = Turned(zAxis, hinge + zAxis * e.x);
      CPskActorLayout* layout = m_physics->CreateActorLayout("door", false, true, kGroupInteractive);
      layout->AddBox(m_material, e, kMatIdentityTransform);
      leaf->actor = m_physics->CreateActor(layout, leaf->shut);
      layout->Release();
      if (leaf->actor == nullptr) continue;
      leaf->actor->m_userValue = id;
      leaf->actor->SetActorCollisionEnabled(false);
    }
    // A door swinging either way still fills its doorway.
    const bool open = item->GetState() == CCombatItem::kStateOpen;
    if (leaf->actor == nullptr || open == leaf->isOpen) continue;
    const CMatTransform& pose = open ? leaf->open : leaf->shut;
    leaf->actor->SetPose(pose);
    leaf->actor->SetPosition(pose.position);
    leaf->isOpen = open;
  }
}

void CCombatGround::SyncHitZones(const CCombat& combat) {
  for (auto zones = m_hitZones.begin(); zones != m_hitZones.end();) {
    const CPlayer* player = combat.GetPlayerById(zones->first);
    if (player != nullptr && player->IsActive()) {
      ++zones;
      continue;
    }
    // The fallen leave the characters' group: their bodies are the
    // ragdolls' (not simulated here).
    for (CPskActor* actor : zones->second) actor->Release();
    zones = m_hitZones.erase(zones);
  }
  for (const auto& [id, player] : combat.GetPlayers()) {
    const auto* character = dynamic_cast<const CTacticalCharacter*>(player.get());
    if (character == nullptr || !player->IsActive()) continue;
    std::vector<CPskActor*>& zones = m_hitZones[id];
    if (zones.empty()) {
      for (int32_t zone = 0; zone < 4; ++zone) {
        CPskActorLayout* layout = m_physics->CreateActorLayout("zone", false, true, kGroupHitZone);
        layout->AddSphere(m_material, kZoneRadius[zone], kMatIdentityTransform);
        CPskActor* actor = m_physics->CreateActor(layout, kMatIdentityTransform);
        layout->Release();
        if (actor == nullptr) continue;
        actor->m_userValue =
            static_cast<int32_t>((static_cast<uint32_t>(zone) << 24) | (static_cast<uint32_t>(id) & 0x00FFFFFFu));
        actor->SetActorCollisionEnabled(false);
        zones.push_back(actor);
      }
    }
    // A zone that stands where it stood keeps its place in the scene.
    const CPlayerPose pose = character->MakePose();
    for (size_t zone = 0; zone < zones.size(); ++zone) {
      const CMatVector3 point = pose.GetHitZonePoint(static_cast<int32_t>(zone));
      if (!(zones[zone]->GetTransform().position == point)) zones[zone]->SetPosition(point);
    }
  }
}

CPskActor* CCombatGround::AddVehicleBox(const CVehicle& vehicle, float heading, const CMatVector3& halfSize,
                                        float height, bool turning) {
  CPskActorLayout* layout = m_physics->CreateActorLayout("vehicle", !turning, turning, kGroupVehicle);
  layout->AddBox(m_material, halfSize, CMatTransform(kMatIdentityMatrix33, CMatVector3(0.0f, height, 0.0f)));
  CPskActor* actor = m_physics->CreateActor(layout, StandOf(vehicle, heading));
  layout->Release();
  if (actor != nullptr) actor->m_userValue = vehicle.GetId();
  return actor;
}

void CCombatGround::SyncVehicles(const CCombat& combat) {
  for (const auto& [id, vehicle] : combat.GetVehicles()) {
    if (vehicle == nullptr) continue;
    const auto* tank = dynamic_cast<const CVehicleTank*>(vehicle.get());
    if (m_vehicles.count(id) == 0) {
      if (tank == nullptr && vehicle->GetVehicleType() != CVehicle::kTypeTargetDummy) continue;
      m_vehicles.insert(id);
      if (tank == nullptr) {
        AddVehicleBox(*vehicle, vehicle->GetHeading(), kDummyHalfSize, kDummyBoxHeight, false);
        continue;
      }
      AddVehicleBox(*vehicle, vehicle->GetHeading(), kHullHalfSize, kHullBoxHeight, false);
      CPskActor* turret =
          AddVehicleBox(*vehicle, tank->GetGunner().GetHeading(), kTurretHalfSize, kTurretBoxHeight, true);
      if (turret != nullptr) m_turrets[id] = turret;
    }
    // The turret's box follows the gun as the gunner turns it.
    const auto turret = m_turrets.find(id);
    if (tank == nullptr || turret == m_turrets.end()) continue;
    const CMatTransform pose = StandOf(*vehicle, tank->GetGunner().GetHeading());
    if (!(turret->second->GetTransform().axisX == pose.axisX)) turret->second->SetPose(pose);
  }
}

void CCombatGround::SyncScene(const CCombat& combat) {
  if (m_physics == nullptr) return;
  SyncDoors(combat);
  SyncHitZones(combat);
  SyncVehicles(combat);
}

void CCombatGround::StepAfterLogic(const CCombat& combat, float timeStep) {
  if (m_physics == nullptr) return;
  m_physics->Simulate(timeStep);
  SyncScene(combat);
}

}  // namespace Logic::KS
