#pragma once

#include <array>
#include <cstdint>

#include "code_shared/math/transform.h"
#include "engine/game/world_view.h"

namespace Logic::KS {
class CVehicle;
class CVehicleTank;
}  // namespace Logic::KS

namespace Visual {
class CEffect;
class CPhysic;
class CResource;
class CTemplateManager;
}  // namespace Visual

namespace Game::KS {

class CDynamics;

// One tactical vehicle of the logic on screen: its model, its shadow model,
// a physics body that makes it solid and hittable (collision group 4, the
// vehicle's id as user value) and one looping effect per vehicle state.
class CVehicle : public CWorldViewItem {
 public:
  static constexpr int32_t kKindCount = 3;
  static constexpr uint16_t kCollisionGroup = 4;
  struct Templates {
    uint32_t model;
    uint32_t shadow;
    uint32_t physics;
    std::array<uint32_t, 3> effects;  // 0 for none
  };
  static const std::array<Templates, kKindCount> kTemplates;

  // The presentation kind of a logic vehicle: 1 for a tank, 2 for a target
  // dummy, 0 for a plain vehicle.
  static int32_t KindOf(const Logic::KS::CVehicle& vehicle);

  CVehicle(const Logic::KS::CVehicle& vehicle, const Visual::CTemplateManager& templates);
  ~CVehicle() override;
  CVehicle(const CVehicle&) = delete;
  CVehicle& operator=(const CVehicle&) = delete;

  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;
  // Once, after the level has loaded.
  virtual void Place();
  virtual void Update(float timeStep);

  int32_t GetKind() const { return m_kind; }
  Visual::CEffect* GetActiveEffect() const { return m_active; }
  Visual::CEffect* GetStateEffect(int32_t state) const;
  Visual::CResource* GetModel() const { return m_model; }
  Visual::CPhysic* GetPhysics() const { return m_physics; }
  CMatTransform GetHullTransform() const;

 protected:
  const Logic::KS::CVehicle& m_vehicle;

 private:
  int32_t m_kind;
  Visual::CResource* m_model = nullptr;
  Visual::CResource* m_shadow = nullptr;
  Visual::CPhysic* m_physics = nullptr;
  Visual::CEffect* m_active = nullptr;
  std::array<Visual::CEffect*, 3> m_effects{};
};

// A tank: the vehicle with a turret that turns with the logic's gunner and
// recoils when it fires; its shot, the hit on the hull and its destruction
// play through the dynamics.
class CVehicleTank : public CVehicle {
 public:
  enum : int32_t { kTurretIdle = 0, kTurretFiring = 2, kTurretRecoiling = 3, kTurretDestroyed = 4 };
  static constexpr float kRecoilSeconds = 0.25f;
  static constexpr int32_t kShotEffect = 54;
  static constexpr int32_t kHullEffect = 55;
  static constexpr int32_t kDestroyedEffect = 56;

  // The dynamics stay the caller's and may be null.
  CVehicleTank(const Logic::KS::CVehicleTank& tank, const Visual::CTemplateManager& templates, CDynamics* dynamics);
  ~CVehicleTank() override;

  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;
  void Place() override;
  void Update(float timeStep) override;

  // The turret's state as the presentation shows it.
  int32_t GetTurretState() const;
  CMatTransform GetTurretTransform(float tiltDegrees) const;
  float GetRecoilTimer() const { return m_recoil; }
  Visual::CResource* GetTurretModel() const { return m_turret; }

 private:
  void PlaceTurret(const CMatTransform& transform);

  const Logic::KS::CVehicleTank& m_tank;
  Visual::CResource* m_turret = nullptr;
  Visual::CResource* m_turretShadow = nullptr;
  Visual::CPhysic* m_turretPhysics = nullptr;
  CDynamics* m_dynamics;
  float m_recoil = 0.0f;
  int32_t m_lastState = kTurretIdle;
};

}  // namespace Game::KS
