/*
 * Shows one logic vehicle on screen by reading its state and never writing to it. The constructors
 * build models, bodies and effects from template ids, Place then gives them parts and a transform,
 * and Update and CollectNodes run after that. Place alone sets the hull's transform, while the
 * tank's Update poses the turret again from the gunner. A template that isn't found leaves a null
 * pointer, which the later steps check for, so the vehicle simply lacks that piece.
 */
#include "presentation/vehicle.h"

#include <algorithm>

#include "code_shared/physics/actor.h"
#include "engine/visual/effect.h"
#include "engine/visual/physic.h"
#include "engine/visual/resource.h"
#include "engine/visual/template_manager.h"
#include "presentation/dynamics.h"
#include "rules/ai/tank_gunner.h"
#include "rules/ai/vehicle_tank.h"
#include "rules/campaign/vehicle.h"

namespace Game::KS {

namespace {

constexpr uint32_t kEffectNodeFlag = 256;
constexpr uint32_t kVehicleNodeFlag = 32;
constexpr uint32_t kShadowNodeFlag = 16;
constexpr float kTiltDegrees = 3.0f;
// Radians in one degree: the 3 degree tilt becomes about 0.052.
constexpr float kVehicleDegree = 0.017453292f;
constexpr uint32_t kTurretModel = 3747;
constexpr uint32_t kTurretShadow = 3889;
constexpr uint32_t kTurretPhysics = 3827;

// The caller owns the result and must delete it; null when no template has the id.
Visual::CResource* MakeResource(const Visual::CTemplateManager& templates, uint32_t id) {
  Visual::CResourceTemplate* templ = templates.FindResourceTemplate(id);
  return templ != nullptr ? new Visual::CResource(templ, 0) : nullptr;
}

Visual::CPhysic* MakePhysic(const Visual::CTemplateManager& templates, uint32_t id) {
  Visual::CPhysicTemplate* templ = templates.FindPhysicTemplate(id);
  return templ != nullptr ? new Visual::CPhysic(templ) : nullptr;
}

// Turns about axis 1, the up axis, so the result never leans.
CMatTransform Upright(float heading, const CMatVector3& position) {
  CMatMatrix33 turn;
  turn.RotationCardinal(1, heading);
  return CMatTransform(turn, position);
}

// Adds a part on each call, so it belongs to the one-time placing; later moves only set the
// transform.
void PlaceModel(Visual::CResource* model, const CMatTransform& transform, bool shadow) {
  if (model == nullptr) return;
  model->AddPart("default");
  model->SetNodeFlags(kVehicleNodeFlag, true);
  if (shadow) {
    model->SetNodeFlags(kShadowNodeFlag, true);
    model->SetNodeFlags(1, false);
  }
  model->SetTransform(transform);
}

// The id becomes the body's user value. A tank's hull and turret bodies get the same one, so a hit
// on either leads to the same vehicle.
void PlacePhysic(Visual::CPhysic* physics, const CMatTransform& transform, int32_t id) {
  if (physics == nullptr) return;
  physics->AddPart("default");
  physics->SetUserValue(id);
  physics->SetTransform(transform);
  if (CPskActor* actor = physics->GetActor()) actor->SetGroup(CVehicle::kCollisionGroup);
}

}  // namespace

// Indexed by the result of KindOf, so the row order must match it. Effects are indexed by vehicle
// state: a tank (row 1) has none in state 0, 3929 in state 1 and 3913 in state 2.
const std::array<CVehicle::Templates, CVehicle::kKindCount> CVehicle::kTemplates = {{
    {316, 316, 323, {0, 0, 215}},
    {3746, 3888, 3828, {0, 3929, 3913}},
    {3932, 6065, 3935, {0, 0, 0}},
}};

// Types not named here fall back to 0, which keeps the result a valid row of kTemplates.
int32_t CVehicle::KindOf(const Logic::KS::CVehicle& vehicle) {
  switch (vehicle.GetVehicleType()) {
    case Logic::KS::CVehicle::kTypeTank: return 1;
    case Logic::KS::CVehicle::kTypeTargetDummy: return 2;
    default: return 0;
  }
}

CVehicle::CVehicle(const Logic::KS::CVehicle& vehicle, const Visual::CTemplateManager& templates)
    : m_vehicle(vehicle), m_kind(KindOf(vehicle)) {
  const Templates& ids = kTemplates[static_cast<size_t>(m_kind)];
  m_model = MakeResource(templates, ids.model);
  m_shadow = MakeResource(templates, ids.shadow);
  m_physics = MakePhysic(templates, ids.physics);
  for (size_t state = 0; state < m_effects.size(); ++state) {
    if (ids.effects[state] == 0) continue;
    Visual::CEffectTemplate* templ = templates.FindEffectTemplate(ids.effects[state]);
    if (templ == nullptr) continue;
    m_effects[state] = new Visual::CEffect(templ, 0);
    m_effects[state]->SetNodeFlags(kEffectNodeFlag, true);
  }
}

// m_active only points at one of m_effects, so deleting it as well would free that effect twice.
CVehicle::~CVehicle() {
  delete m_model;
  delete m_shadow;
  delete m_physics;
  for (Visual::CEffect* effect : m_effects) delete effect;
}

// Null both for a state outside 0 to 2 and for a state without an effect; Update treats the two
// alike.
Visual::CEffect* CVehicle::GetStateEffect(int32_t state) const {
  return state >= 0 && state < 3 ? m_effects[static_cast<size_t>(state)] : nullptr;
}

// Reads the logic anew on each call, so effects spawned later use the vehicle's current place.
CMatTransform CVehicle::GetHullTransform() const {
  return Upright(m_vehicle.GetHeading(), m_vehicle.GetStandPosition());
}

void CVehicle::Place() {
  const CMatTransform placed = GetHullTransform();
  PlaceModel(m_model, placed, false);
  PlaceModel(m_shadow, placed, true);
  PlacePhysic(m_physics, placed, m_vehicle.GetId());
  for (Visual::CEffect* effect : m_effects) {
    if (effect == nullptr) continue;
    effect->AddPart("default");
    effect->SetTransform(placed);
  }
}

void CVehicle::Update(float timeStep) {
  Visual::CEffect* wanted = GetStateEffect(m_vehicle.GetVehicleState());
  if (wanted != m_active) {
    // The old effect must be stopped here, since only the active one is updated and collected from
    // now on.
    if (m_active != nullptr) m_active->Stop();
    m_active = wanted;
  }
  if (m_active == nullptr) return;
  // State effects loop: one that ended starts again.
  if (m_active->IsRunning()) {
    m_active->Update(timeStep);
  } else {
    // A newly chosen effect that isn't running also starts here, and gets its first time step on
    // the next call.
    m_active->Start(0);
  }
}

void CVehicle::CollectNodes(const CCamBase& /*camera*/, CScnList& list, int32_t /*frame*/,
                            const CWorldViewContexts& contexts) {
  const bool reflection = contexts.reflection != 0;
  if (m_model != nullptr) m_model->CollectShadowCasters(list, reflection);
  if (m_shadow != nullptr) m_shadow->CollectShadowCasters(list, reflection);
  if (m_active != nullptr && m_active->IsRunning()) m_active->CollectShadowCasters(list, reflection);
}

CVehicleTank::CVehicleTank(const Logic::KS::CVehicleTank& tank, const Visual::CTemplateManager& templates,
                           CDynamics* dynamics)
    : CVehicle(tank, templates), m_tank(tank), m_turret(MakeResource(templates, kTurretModel)),
      m_turretShadow(MakeResource(templates, kTurretShadow)), m_turretPhysics(MakePhysic(templates, kTurretPhysics)),
      m_dynamics(dynamics) {}

CVehicleTank::~CVehicleTank() {
  delete m_turret;
  delete m_turretShadow;
  delete m_turretPhysics;
}

// Destruction is tested first, so it wins over whatever step the gunner is in.
int32_t CVehicleTank::GetTurretState() const {
  if (m_tank.GetVehicleState() == Logic::KS::CVehicle::kStateDestroyed) return kTurretDestroyed;
  // The gunner's step after the shot is the recoil.
  switch (m_tank.GetGunner().GetState()) {
    case Logic::KS::CTankGunner::kStateFiring: return kTurretFiring;
    case Logic::KS::CTankGunner::kStateCooling: return kTurretRecoiling;
    default: return kTurretIdle;
  }
}

// The gunner's heading is used as it is, without adding the hull's. The tilt is applied after the
// turn, about a level axis at right angles to the turned x axis: at heading 0 the side is (1, 0,
// 0) and the axis (0, 0, -1).
CMatTransform CVehicleTank::GetTurretTransform(float tiltDegrees) const {
  CMatMatrix33 turn;
  const float angle = m_tank.GetGunner().GetHeading();
  turn.RotationCardinal(1, angle);
  if (tiltDegrees != 0.0f) {
    const CMatVector3 side = turn.RotateVectorByMatrix3(CMatVector3(1.0f, 0.0f, 0.0f));
    const CMatVector3 up(0.0f, 1.0f, 0.0f);
    const CMatVector3 axis(up.y * side.z - up.z * side.y, up.z * side.x - up.x * side.z, up.x * side.y - up.y * side.x);
    turn.RotateAboutAxis(axis, tiltDegrees * kVehicleDegree);
  }
  return CMatTransform(turn, m_tank.GetStandPosition());
}

// Moves the models and the body together, so that what is hit stays where it is drawn.
void CVehicleTank::PlaceTurret(const CMatTransform& transform) {
  if (m_turret != nullptr) m_turret->SetTransform(transform);
  if (m_turretShadow != nullptr) m_turretShadow->SetTransform(transform);
  if (m_turretPhysics != nullptr) m_turretPhysics->SetTransform(transform);
}

void CVehicleTank::Place() {
  CVehicle::Place();
  const CMatTransform placed = GetTurretTransform(0.0f);
  PlaceModel(m_turret, placed, false);
  PlaceModel(m_turretShadow, placed, true);
  PlacePhysic(m_turretPhysics, placed, m_tank.GetId());
}

void CVehicleTank::Update(float timeStep) {
  CVehicle::Update(timeStep);
  const int32_t state = GetTurretState();
  // The shot and the end play once, as the turret enters the state, not in
  // every frame it stays there.
  const bool entered = state != m_lastState;
  // Stored after the comparison. It starts as idle, so a tank already destroyed at its first
  // update still plays its destruction once.
  m_lastState = state;
  switch (state) {
    case kTurretIdle: PlaceTurret(GetTurretTransform(0.0f)); break;
    case kTurretFiring: {
      const CMatTransform tilted = GetTurretTransform(kTiltDegrees);
      PlaceTurret(tilted);
      if (entered && m_dynamics != nullptr) {
        m_dynamics->Spawn(kShotEffect, tilted, 0.0f);
        m_dynamics->Spawn(kHullEffect, GetHullTransform(), 0.0f);
      }
      // Refilled on every firing frame, so the recoil starts from the full time however long the
      // firing state lasts.
      m_recoil = kRecoilSeconds;
      break;
    }
    case kTurretRecoiling:
      if (m_recoil > 0.0f) m_recoil -= timeStep;
      // The factor 4 is one over kRecoilSeconds, so the tilt falls evenly from 3 degrees to 0:
      // 0.125 seconds left gives 1.5. The last step can take the timer below zero, and the clamp
      // keeps the turret from tipping the other way.
      PlaceTurret(GetTurretTransform(kTiltDegrees * 4.0f * std::max(m_recoil, 0.0f)));
      break;
    // The turret isn't posed here, so it keeps the transform it had when the tank was destroyed.
    case kTurretDestroyed:
      if (entered && m_dynamics != nullptr) m_dynamics->Spawn(kDestroyedEffect, GetHullTransform(), 0.0f);
      break;
    default: break;
  }
}

void CVehicleTank::CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame,
                                const CWorldViewContexts& contexts) {
  CVehicle::CollectNodes(camera, list, frame, contexts);
  const bool reflection = contexts.reflection != 0;
  if (m_turret != nullptr) m_turret->CollectShadowCasters(list, reflection);
  if (m_turretShadow != nullptr) m_turretShadow->CollectShadowCasters(list, reflection);
}

}  // namespace Game::KS
