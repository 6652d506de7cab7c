#pragma once

#include <cstdint>
#include <string>

#include "code_shared/math/vector3.h"
#include "code_shared/scene/camera.h"

namespace Visual {
class CHeightfield;
}  // namespace Visual

namespace Game::KS {

class CCursor;

// The tactical camera: it orbits a focus point on the ground. Keys and the
// mouse pan, rotate and zoom the desired camera inside the level's bounds,
// every change is smoothed, the pitch follows the distance, and the current
// camera (the view and the listener of every frame) is the desired one
// lifted over the terrain so that it never looks through hills.
//
// Main thread only.
class CCameraControl {
 public:
  static constexpr float kMinDistance = 165.0f;
  static constexpr float kMaxDistance = 390.0f;
  static constexpr float kMaxPitch = 0.97f;
  static constexpr float kPitchRange = 0.27f;
  static constexpr float kFieldOfView = 54.0f * 0.017453292f;
  static constexpr float kStartYaw = 0.05f;
  static constexpr int32_t kShapeZoom = 28;
  static constexpr int32_t kShapeRotate = 29;
  static constexpr int32_t kShapePan = 30;
  // The usage counters the tutorial's camera lessons read.
  enum : int32_t { kPanTime = 0, kRotateTime = 1, kZoomTime = 2, kResetCount = 3 };

  // The cursor stays the caller's and may be null.
  explicit CCameraControl(CCursor* cursor);

  // One frame from the input values (the input system's 217 values): the
  // mouse counts only when `mouseAllowed`, the keys only when `keysAllowed`
  // (a drag in progress keeps reading both). Without a height field the
  // ground is at height 0.
  void Update(const int32_t* input, float timeStep, bool mouseAllowed, bool keysAllowed,
              const Visual::CHeightfield* heights);
  void SetBounds(float minX, float minZ, float maxX, float maxZ);
  void Reset();
  void LookAt(const CMatVector3& point, bool keepTarget);
  void FocusOn(const CMatVector3& point, const std::string& name, bool keepTarget);
  void StopFollowing() { m_followed.clear(); }
  void BlendCurrentCamera(const CCamTarget& camera, float factor);
  void ResetCursor();
  void ClearUsageCounter(int32_t index);

  CCamTarget& GetCurrentCamera() { return m_current; }
  const CCamTarget& GetCurrentCamera() const { return m_current; }
  const CCamTarget& GetDesiredCamera() const { return m_desired; }
  const CMatVector3& GetFocus() const { return m_focus; }
  const std::string& GetFollowed() const { return m_followed; }
  float GetDesiredDistance() const { return m_desiredDistance; }
  float GetUsageCounter(int32_t index) const { return index >= 0 && index < 4 ? m_usage[index] : 0.0f; }
  bool MovedLastFrame() const { return m_movedLastFrame != 0; }

 private:
  CCursor* m_cursor;
  CCamTarget m_desired;
  CCamTarget m_current;
  float m_minDistance = kMinDistance;
  float m_maxDistance = kMaxDistance;
  float m_maxPitch = kMaxPitch;
  float m_pitchRange = kPitchRange;
  float m_desiredDistance = kMaxDistance;
  float m_fieldOfView = kFieldOfView;
  CMatVector3 m_focus{0.0f, 25.0f, 0.0f};
  uint8_t m_switch = 1;
  uint8_t m_movedLastFrame = 0;
  float m_usage[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float m_bounds[4] = {-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  std::string m_followed;
};

}  // namespace Game::KS
