/*
 * Builds two cameras from a pair of points and shows a flight between them. Start fixes both
 * cameras once; Show then derives each picture from the progress alone, so it keeps no state
 * between frames. One curve moves along the flight while another weighs the result against the
 * control's current camera.
 */
#include "presentation/action_camera_move.h"

#include <algorithm>
#include <cmath>

#include "presentation/camera_control.h"

namespace Game::KS {

namespace {

constexpr float kMoveDegree = 0.017453292f;
constexpr float kBackOff = 40.0f;

}  // namespace

float CCameraMove::FlightShare(float p) {
  if (p <= 0.05f) return 0.0f;
  if (p > 0.7f) return 1.0f;
  // The 0.65 is the span from 0.05 to 0.7, so a progress of 0.375 enters the curve at 0.5.
  return CMatEaseCurve{3, 4.0f}.Evaluate((p - 0.05f) / 0.65f);
}

float CCameraMove::BlendWeight(float p) {
  const CMatEaseCurve ease{2, 3.0f};
  if (p < 0.1f) return ease.Evaluate(10.0f * p);
  if (p > 0.9f) return ease.Evaluate(10.0f * (1.0f - p));
  return 1.0f;
}

void CCameraMove::Start(const CMatVector3& from, const CMatVector3& to) {
  CMatVector3 across(to.x - from.x, 0.0f, to.z - from.z);
  const float length = across.Length();
  // Points above one another have no horizontal direction; skipping the division leaves the offset
  // at practically zero.
  if (length > 1.1920929e-7f) across = across * (1.0f / length);
  const CMatVector3 d = across * kBackOff;
  m_start = CCamTarget(from + CMatVector3(-d.x, 50.0f, -d.z), from + CMatVector3(0.5f * d.x, 26.5f, 0.5f * d.z));
  m_start.fieldOfView = 60.0f * kMoveDegree;
  m_end = CCamTarget(from, to);
  m_end.fieldOfView = 70.0f * kMoveDegree;
  // 27 degrees, cut to the camera's own pitch limit.
  m_end.pitch = std::clamp(0.3f * 90.0f * kMoveDegree, -m_end.pitchLimit, m_end.pitchLimit);
  m_end.SetDistance(80.0f);
}

void CCameraMove::Show(float progress, CCameraControl& control) const {
  CCamTarget working = m_start;
  working.Lerp(m_end, FlightShare(progress));
  control.BlendCurrentCamera(working, BlendWeight(progress));
}

}  // namespace Game::KS
