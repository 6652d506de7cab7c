#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"

namespace Logic::KS {

class CCombat;
struct COrdnanceServices;

// The computer gunner of a tank's turret: it picks a hostile character in
// range, turns toward it at a fixed rate, steadies, fires a shell on a
// ballistic arc and cools down. Stopped for good once its tank is destroyed.
class CTankGunner {
 public:
  enum : int32_t {
    kStateAiming = 0,
    kStateSteadying = 1,
    kStateFiring = 2,
    kStateCooling = 3,
    kStateStopping = 4,
    kStateStopped = 5,
  };
  static constexpr float kMinRange = 100.0f;
  static constexpr float kMaxRange = 700.0f;
  static constexpr float kMuzzleForward = 60.0f;
  static constexpr float kMuzzleHeight = 17.0f;
  static constexpr float kTurnsPerSecond = 0.025f;
  static constexpr float kLossSeconds = 2.0f;
  static constexpr float kSteadySeconds = 1.0f;
  static constexpr float kCoolSeconds = 4.0f;
  static constexpr float kShellVelocityFactor = 600.0f;
  static constexpr int32_t kLineScore = 10;

  CTankGunner(COrdnanceServices& services, int32_t side, const CMatVector3& position, float heading);

  void Update(float frameTime, CCombat& combat);
  // The hostile character with the best clear-line score over distance, or -1.
  int32_t ChooseTarget(CCombat& combat);

  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }
  float GetHeading() const { return m_heading; }
  float GetTimer() const { return m_timer; }
  int32_t GetTargetId() const { return m_targetId; }
  const CMatVector3& GetAimPoint() const { return m_aimPoint; }
  CMatVector3 GetMuzzle(float angle) const;

 private:
  void Aim(float frameTime, CCombat& combat);
  // Clear lines from the muzzle toward the character to its body points,
  // times the line score; 0 for a character without a pose.
  int32_t ScoreLines(class CPlayer& target, float& angle);
  CMatVector3 LaunchVelocity() const;

  COrdnanceServices& m_services;
  int32_t m_side;
  CMatVector3 m_position;
  float m_heading;
  int32_t m_state = kStateAiming;
  float m_timer = 0.0f;
  int32_t m_targetId = -1;
  CMatVector3 m_aimPoint;
};

}  // namespace Logic::KS
