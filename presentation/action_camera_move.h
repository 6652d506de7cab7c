#pragma once

#include <cstdint>

#include "code_shared/math/ease_curve.h"
#include "code_shared/math/vector3.h"
#include "code_shared/scene/camera.h"

namespace Game::KS {

class CCameraControl;

// The short cinematic flight of the action camera: over its duration the
// view blends from the player's camera into a flight between two target
// cameras and back, and a time factor slows the game meanwhile.
class CCameraMove {
 public:
  void Start(float duration, const CMatVector3& from, const CMatVector3& to);
  // Advances the flight and blends the control's current camera; false
  // (and nothing else) when no flight runs or it has just ended.
  bool Update(float timeStep, CCameraControl& control);
  void Stop() { m_running = 0; }

  bool IsRunning() const { return m_running != 0; }
  float GetTimeFactor() const { return m_timeFactor; }
  float GetProgress() const { return m_progress; }
  const CCamTarget& GetStartCamera() const { return m_start; }
  const CCamTarget& GetEndCamera() const { return m_end; }
  // The flight share and the blend weight at a progress (0 to 1).
  static float FlightShare(float progress);
  static float BlendWeight(float progress);

 private:
  uint8_t m_running = 0;
  float m_timeFactor = 1.0f;
  float m_elapsed = 0.0f;
  float m_duration = 1.0f;
  float m_progress = 0.0f;
  CMatEaseCurve m_ease{0, 0.0f};
  CCamTarget m_start;
  CCamTarget m_end;
};

}  // namespace Game::KS
