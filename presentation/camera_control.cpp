/*
 * Drives the tactical camera from one frame of input. Update turns keys, mouse and wheel into a
 * wanted focus, yaw and distance, lets the desired camera glide towards them, and then derives the
 * current camera from it by lifting eye and target over the ground. The desired camera never
 * receives that lift, so it cannot build up from frame to frame. LookAt, FocusOn and Reset change
 * what Update works towards, while BlendCurrentCamera changes only its result.
 */
#include "presentation/camera_control.h"

#include <algorithm>
#include <cmath>

#include "code_shared/input/main.h"
#include "code_shared/math/scalar.h"
#include "code_shared/math/transform.h"
#include "engine/visual/heightfield.h"
#include "presentation/cursor.h"

namespace Game::KS {

namespace {

// Input values by code (the keys in the input system's order).
constexpr int32_t kKeyA = 10;
constexpr int32_t kKeyD = 13;
constexpr int32_t kKeyS = 28;
constexpr int32_t kKeyW = 32;
constexpr int32_t kKeyX = 33;
constexpr int32_t kKeyRightCtrl = 72;
constexpr int32_t kKeyLeftCtrl = 73;
constexpr int32_t kKeyRightAlt = 74;
constexpr int32_t kKeyLeftAlt = 75;
constexpr int32_t kKeyUp = 78;
constexpr int32_t kKeyDown = 79;
constexpr int32_t kKeyLeft = 80;
constexpr int32_t kKeyRight = 81;
constexpr int32_t kThirdButton = CCntrlMain::kMouseButtonFirst + 2;

constexpr float kKeySpeed = 350.0f;
constexpr float kDragPan = 0.75f;
constexpr float kDragRotate = 0.002f;
constexpr float kDragZoom = 2.0f;
constexpr float kWheelZoom = 50.0f;
// The target and the distance close this part of their way to where they
// are wanted in each step of the fixed 60 Hz frame.
constexpr float kSmoothing = 0.15f;
constexpr float kSmoothingStep = 1.0f / 60.0f;
constexpr float kStepLength = 5.0f;
constexpr float kGroundClearance = 20.0f;
constexpr float kLowestEye = 5.0f;
constexpr double kTurn = 6.283185307179586;

// The part of the way closed in a frame of that length: as much as the
// 60 Hz steps in that time would close, so that a slow frame rate makes the
// camera no slower to settle. At the fixed step exactly the step's part; a
// frame whose clock stands still (a held test clock) counts as one step.
float SmoothingFraction(float timeStep) {
  if (!(timeStep > 0.0f)) return kSmoothing;
  // Two steps of 0.15 leave 0.85 × 0.85 = 0.7225 of the way, so a frame of 1/30 second should
  // close about 0.28 of it.
  return SmoothingPart(kSmoothing, kSmoothingStep, timeStep);
}

bool Held(const int32_t* input, int32_t code) { return input[code] > 0; }
bool Released(const int32_t* input, int32_t code) { return input[code] == -1; }

}  // namespace

CCameraControl::CCameraControl(CCursor* cursor)
    : m_cursor(cursor), m_desired(CMatVector3(0.0f, 390.0f, -390.0f), CMatVector3(0.0f, 25.0f, 0.0f)) {
  // The field of view and the distance are members declared after m_desired, so they have no value
  // yet while the initializer list builds it. They are therefore applied here in the body.
  m_desired.fieldOfView = m_fieldOfView;
  m_desired.SetDistance(m_desiredDistance);
  m_desired.SetYaw(kStartYaw);
  m_current = m_desired;
}

void CCameraControl::SetBounds(float minX, float minZ, float maxX, float maxZ) {
  m_bounds[0] = minX;
  m_bounds[1] = minZ;
  m_bounds[2] = maxX;
  m_bounds[3] = maxZ;
}

void CCameraControl::Reset() {
  m_desiredDistance = m_maxDistance;
  // Distance and yaw jump at once instead of gliding. The focus point and the followed name stay
  // as they are.
  m_desired.SetDistance(m_desiredDistance);
  m_desired.SetYaw(kStartYaw);
}

void CCameraControl::LookAt(const CMatVector3& point, bool keepTarget) {
  m_focus = point;
  // With keepTarget only the focus moves, and the following Update calls let the target glide
  // there. Without it the view jumps.
  if (!keepTarget) m_desired.target = point;
  m_followed.clear();
}

void CCameraControl::FocusOn(const CMatVector3& point, const std::string& name, bool keepTarget) {
  LookAt(point, keepTarget);
  // LookAt clears the followed name, so the new one has to be set after it.
  m_followed = name;
}

// Update overwrites m_current with the desired camera, so a blend has to come after Update and be
// repeated in each frame in which it should show.
void CCameraControl::BlendCurrentCamera(const CCamTarget& camera, float factor) { m_current.Lerp(camera, factor); }

void CCameraControl::ResetCursor() {
  m_movedLastFrame = 0;
  if (m_cursor == nullptr) return;
  m_cursor->SetFrozen(false);
  m_cursor->SetHidden(false);
}

void CCameraControl::ClearUsageCounter(int32_t index) {
  if (index >= 0 && index < 4) m_usage[index] = 0.0f;
}

void CCameraControl::Update(const int32_t* input, float timeStep, bool mouseAllowed, bool keysAllowed,
                            const Visual::CHeightfield* heights) {
  static const int32_t kIdle[CCntrlMain::kValueCount] = {};
  if (input == nullptr) input = kIdle;
  if (keysAllowed && Released(input, kKeyX)) Reset();

  const float speed = timeStep * kKeySpeed;
  CMatVector3 move(0.0f, 0.0f, 0.0f);
  bool moved = false;
  bool drag = false;
  bool freeze = false;
  // A pan, rotation or zoom drag of the last frame keeps keys and mouse working in this one even
  // if the caller no longer allows them. The first frame without such input ends that.
  const bool dragging = m_movedLastFrame != 0;
  if (dragging || keysAllowed) {
    if (Released(input, kKeyX)) m_usage[kResetCount] += 1.0f;
    if (Held(input, kKeyW) || Held(input, kKeyUp)) {
      move.y += speed;
      moved = true;
    }
    if (Held(input, kKeyS) || Held(input, kKeyDown)) {
      move.y -= speed;
      moved = true;
    }
    if (Held(input, kKeyD) || Held(input, kKeyRight)) {
      move.x += speed;
      moved = true;
    }
    if (Held(input, kKeyA) || Held(input, kKeyLeft)) {
      move.x -= speed;
      moved = true;
    }
  }
  const float dx = static_cast<float>(input[CCntrlMain::kMoveX]);
  const float dy = static_cast<float>(input[CCntrlMain::kMoveY]);
  if (dragging || mouseAllowed) {
    if (Held(input, kThirdButton)) {
      // The mouse values are distances already covered, so unlike the keys they are not scaled by
      // the time step.
      move.x += dx * kDragPan;
      move.y += dy * -kDragPan;
      if (m_cursor != nullptr) m_cursor->SetShape(kShapePan);
      freeze = true;
      moved = true;
    } else if (Held(input, kKeyLeftAlt) || Held(input, kKeyRightAlt)) {
      m_usage[kRotateTime] += timeStep;
      // fmod keeps the sign of its first argument, so a negative yaw needs one turn added. From
      // yaw 0.05 a mouse move of -100 gives -0.15, which becomes about 6.13.
      float yaw = static_cast<float>(std::fmod(static_cast<double>(m_desired.yaw + dx * kDragRotate), kTurn));
      if (yaw < 0.0f) yaw += static_cast<float>(kTurn);
      m_desired.SetYaw(yaw);
      if (m_cursor != nullptr) m_cursor->SetShape(kShapeRotate);
      drag = true;
      freeze = true;
    } else if (Held(input, kKeyLeftCtrl) || Held(input, kKeyRightCtrl)) {
      m_usage[kZoomTime] += timeStep;
      m_desiredDistance += dy * kDragZoom;
      if (m_cursor != nullptr) m_cursor->SetShape(kShapeZoom);
      drag = true;
      freeze = true;
    }
  }
  if (moved) {
    m_usage[kPanTime] += timeStep;
    drag = true;
    // Panning by hand ends the following of a character, even when opposite keys cancel each other
    // out.
    m_followed.clear();
  }

  CMatTransform frame;
  m_desired.GetTransform(frame);
  const CMatVector3 turned = frame.RotateVector(move);
  // Only the horizontal parts of the turned move are used, so panning leaves the height of the
  // focus unchanged. The bounds are stored as min x, min z, max x, max z.
  m_focus.x = std::clamp(m_focus.x + turned.x, m_bounds[0], m_bounds[2]);
  m_focus.z = std::clamp(m_focus.z + turned.z, m_bounds[1], m_bounds[3]);
  const float smoothing = SmoothingFraction(timeStep);
  m_desired.target = m_desired.target + (m_focus - m_desired.target) * smoothing;

  const int32_t wheel = input[CCntrlMain::kWheel];
  if (mouseAllowed && wheel != 0) {
    m_usage[kZoomTime] += timeStep * 10.0f;
    m_desiredDistance -= static_cast<float>(wheel) * kWheelZoom;
  }
  m_desiredDistance = std::clamp(m_desiredDistance, m_minDistance, m_maxDistance);
  m_desired.SetDistance(m_desired.distance + (m_desiredDistance - m_desired.distance) * smoothing);

  // u runs from 0 at the nearest distance to 1 at the farthest. With the default values the pitch
  // is 0.70 at distance 165, 0.835 halfway and 0.97 at 390.
  const float u = (m_desired.distance - m_minDistance) / (m_maxDistance - m_minDistance);
  m_desired.pitch = std::clamp(m_maxPitch - (1.0f - u) * m_pitchRange, -m_desired.pitchLimit, m_desired.pitchLimit);

  m_current = m_desired;
  const CMatVector3 eye = m_current.GetEye();
  const CMatVector3 target = m_current.target;
  // Walk from the eye towards the target in 5-unit horizontal steps for as
  // long as the line is above the target, sampling the ground under it.
  const CMatVector3 towards = target - eye;
  const float horizontal = std::sqrt(towards.x * towards.x + towards.z * towards.z);
  float highest = -100000.0f;
  float sum = 0.0f;
  int32_t count = 0;
  if (horizontal > 0.0f) {
    const CMatVector3 step = towards * (kStepLength / horizontal);
    CMatVector3 point = eye;
    while (target.y <= point.y) {
      const float ground = heights != nullptr ? heights->GetHeight(point) : 0.0f;
      highest = std::max(highest, ground);
      sum += ground;
      ++count;
      point = point + step;
      // On a line that is level or rises, the point would never sink below the target and the loop
      // would not end. One sample has to do there.
      if (step.y >= -0.01f) break;
    }
  }
  // The farther the camera, the higher the ground it tolerates: 103 units at full distance, 3 at
  // the nearest. Ground of 150 at full distance gives a lift of 47; without a sample the huge
  // negative start value gives none.
  float lift = std::max(highest - (u * 100.0f + 3.0f), 0.0f);
  // Beyond 120 the lift grows ever more slowly: 220 becomes about 136.
  if (lift > 120.0f) lift = 120.0f + std::pow(lift - 120.0f, 0.6f);
  if (eye.y + lift < kLowestEye) lift = kLowestEye - eye.y;
  // Without a sample (the eye not above the target) the target rises with
  // the eye.
  float ratio = 1.0f;
  if (count > 0) {
    const float mean = sum / static_cast<float>(count);
    if (highest - 0.0001f > mean) ratio = mean / highest;
  }
  // Ground below zero can make the quotient negative or greater than one. A negative base would
  // turn the power of 1.5 below into NaN.
  ratio = std::clamp(ratio, 0.0f, 1.0f);
  // The target rises less than the eye where the ground is uneven: with a ratio of 0.5 and a lift
  // of 60 it rises by about 21, so the view tilts down over the hill.
  m_current.SetEyeAndTarget(eye + CMatVector3(0.0f, lift + kGroundClearance, 0.0f),
                            target + CMatVector3(0.0f, std::pow(ratio, 1.5f) * lift + kGroundClearance, 0.0f));
  m_movedLastFrame = drag ? 1 : 0;
  // While the mouse is not allowed the cursor keeps its last frozen state; ResetCursor releases
  // it.
  if (mouseAllowed && m_cursor != nullptr) m_cursor->SetFrozen(freeze);
}

}  // namespace Game::KS
