#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "presentation/tutorial_step.h"
#include "presentation/tutorial_world.h"

namespace Game::KS {

// Runs the tutorial level's script of 58 steps: starts the current step,
// updates it every frame, moves on one second after it is done and walks
// back to an earlier step when a step that allows it fails. It prepares the
// level when made (a halved supply) and in its first update (known doors, a
// fire mode, two wounded patients).
//
// Main thread only. The world outlives the controller.
class CTutorialController {
 public:
  static constexpr int32_t kStepCount = 58;
  static constexpr float kPause = 1.0f;

  explicit CTutorialController(CTutorialWorld& world);

  void Update(float timeStep);
  void CollectMarkerPositions(std::vector<CMatVector3>& out) const;
  void Clear();

  int32_t GetCurrentStep() const { return m_currentStep; }
  int32_t GetStatus() const { return m_status; }
  int32_t GetFailedStep() const { return m_failedStep; }
  bool IsFinished() const { return m_finished != 0; }
  float GetWaitTimer() const { return m_waitTimer; }
  // The interface holds the first step back while the opening speech runs.
  void SetWaitTimer(float seconds) { m_waitTimer = seconds; }
  // Makes `step` the one the first update starts (tests begin a lesson
  // without playing the ones before it); ignored once a step has started or
  // out of range.
  void StartAt(int32_t step);
  const CTutorialStep& GetStep(int32_t index) const { return m_steps[static_cast<size_t>(index)]; }

 private:
  void BuildScript();
  void FirstFrame();

  CTutorialWorld& m_world;
  uint8_t m_firstFrame = 1;
  uint8_t m_started = 0;
  int32_t m_currentStep = 0;
  int32_t m_failedStep = 0;
  int32_t m_status = kTutorialPending;
  float m_waitTimer = kPause;
  uint8_t m_finished = 0;
  std::array<CTutorialStep, kStepCount> m_steps;
};

}  // namespace Game::KS
