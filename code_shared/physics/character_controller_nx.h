#pragma once

#include <memory>

#include "code_shared/physics/character_controller.h"
#include "platform/physx/controller.h"

class CPskMainNX;

class CPskCharacterControllerNX final : public CPskCharacterController, private nx::ControllerHitReport {
 public:
  CPskCharacterControllerNX(CPskMainNX& owner, const CPskControllerParams& params, const CMatVector3& position,
                            int32_t heightIndex);

  void Release() override;
  void SetPosition(const CMatVector3& position) override;
  void SetCollisionEnabled(bool enabled) override;
  void SetStepOffset(float offset) override;
  void SetRadius(float radius) override;
  void SetHitCallback(CPskControllerHitCallback* callback) override { m_callback = callback; }
  float GetHeight() override;
  bool SetHeight(float height) override;

  // Called by the system around its steps.
  void PreStepMove(float dt);
  void SyncFromEngine();
  void ReportSceneChanged();
  // The system goes away first: forget the engine controller.
  void Detach();
  // The last answer given to the engine for a shape hit.
  nx::ControllerAction GetLastAction() const { return m_lastAction; }

 private:
  ~CPskCharacterControllerNX() override;
  nx::ControllerAction onShapeHit(const nx::ControllerShapeHit& hit) override;
  nx::ControllerAction onControllerHit() override;

  CPskMainNX* m_owner;
  std::unique_ptr<nx::Controller> m_engine;
  CPskControllerHitCallback* m_callback = nullptr;
  nx::ControllerAction m_lastAction = nx::kActionPush;
};
