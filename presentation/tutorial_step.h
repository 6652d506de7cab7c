#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"
#include "presentation/tutorial_world.h"

namespace Game::KS {

// Results of a condition's test and of a step's update.
enum : int32_t { kTutorialFailed = 0, kTutorialPending = 1, kTutorialDone = 2 };

// Something the player has to do (a goal) or keep doing (a must-hold).
class CTutorialCondition {
 public:
  enum : int32_t { kMustHold = 0, kGoal = 1 };

  explicit CTutorialCondition(int32_t mode) : m_mode(mode) {}
  virtual ~CTutorialCondition() = default;

  virtual void Start(CTutorialWorld& /*world*/) {}
  virtual void CollectMarkerPositions(CTutorialWorld& /*world*/, std::vector<CMatVector3>& /*out*/) const {}
  // A must-hold that stops holding fails; a goal answers its test.
  int32_t Evaluate(CTutorialWorld& world);
  virtual int32_t Test(CTutorialWorld& world) = 0;

  void AddTime(float timeStep) { m_clock += timeStep; }
  float GetClock() const { return m_clock; }
  int32_t GetMode() const { return m_mode; }

 private:
  float m_clock = 0.0f;
  int32_t m_mode;
};

// Opens (mode 0) or closes (mode 1) a door when its step starts.
class CTutorialDoorAction {
 public:
  enum : int32_t { kOpen = 0, kClose = 1 };

  CTutorialDoorAction(int32_t mode, int32_t door) : m_mode(mode), m_door(door) {}
  void Run(CTutorialWorld& world) const;
  int32_t GetMode() const { return m_mode; }
  int32_t GetDoor() const { return m_door; }

 private:
  int32_t m_mode;
  int32_t m_door;
};

// One step of the tutorial: its conditions and the door actions run when it
// starts.
class CTutorialStep {
 public:
  void AddCondition(std::unique_ptr<CTutorialCondition> condition) { m_conditions.push_back(std::move(condition)); }
  void AddDoorAction(const CTutorialDoorAction& action) { m_doorActions.push_back(action); }
  void SetFallback(bool fallback) { m_fallback = fallback ? 1 : 0; }
  bool HasFallback() const { return m_fallback != 0; }

  void Start(CTutorialWorld& world);
  // Failed when any condition failed, else pending when any is pending,
  // else done (also without conditions).
  int32_t Update(float timeStep, CTutorialWorld& world);
  void CollectMarkerPositions(CTutorialWorld& world, std::vector<CMatVector3>& out) const;

  const std::vector<std::unique_ptr<CTutorialCondition>>& GetConditions() const { return m_conditions; }
  const std::vector<CTutorialDoorAction>& GetDoorActions() const { return m_doorActions; }

 private:
  int32_t m_fallback = 0;
  std::vector<std::unique_ptr<CTutorialCondition>> m_conditions;
  std::vector<CTutorialDoorAction> m_doorActions;
};

}  // namespace Game::KS
