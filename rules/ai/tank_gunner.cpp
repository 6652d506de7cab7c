/*
 * Runs a turret gun as a state machine that Update steps. Aiming chooses and follows a target and
 * ends by fixing an aim point, steadying waits and then tests the launch velocity, firing creates
 * the shell, and cooling waits before aiming resumes. One timer serves them in turn: it counts up
 * while the target is lost and counts down in the two waiting states.
 */
#include "rules/ai/tank_gunner.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "code_shared/math/angle.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_grenade.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/ordnance_item.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr float kGunnerDegree = std::numbers::pi_v<float> / 180.0f;
constexpr float kShellElevation = 5.0f * kGunnerDegree;
constexpr float kGunnerZeroLength = 1.1920929e-7f;
// Kind 3 is the line of fire.
constexpr int32_t kGunnerFireLineKind = 3;

// The heading in the ground plane, 0 along +x and a quarter turn along +z; a near-zero vector is
// left unscaled to avoid dividing by its length.
float GunnerAngleToward(const CMatVector3& from, const CMatVector3& to) {
  CMatVector3 flat(to.x - from.x, 0.0f, to.z - from.z);
  const float length = flat.Length();
  if (length >= kGunnerZeroLength) flat = flat * (1.0f / length);
  return std::atan2(flat.z, flat.x);
}

bool GunnerInRange(float distance) { return distance > CTankGunner::kMinRange && distance < CTankGunner::kMaxRange; }

}  // namespace

CTankGunner::CTankGunner(COrdnanceServices& services, int32_t side, const CMatVector3& position, float heading)
    : m_services(services), m_side(side), m_position(position), m_heading(heading) {}

CMatVector3 CTankGunner::GetMuzzle(float angle) const {
  return m_position + CMatVector3(kMuzzleForward * std::cos(angle), kMuzzleHeight, kMuzzleForward * std::sin(angle));
}

// The lines start where the muzzle would be once turned to the target, not where it is now. The
// angle is written even when the score is 0.
int32_t CTankGunner::ScoreLines(CPlayer& target, float& angle) {
  angle = GunnerAngleToward(m_position, target.GetPosition());
  const auto* tactical = dynamic_cast<const CTacticalPlayer*>(&target);
  if (tactical == nullptr) return 0;
  const CMatVector3 muzzle = GetMuzzle(angle);
  const int32_t id = target.GetWorldCharacter().GetId();
  int32_t score = 0;
  for (const CMatVector3& point : tactical->MakePose().GetHitZonePoints(5)) {
    if (m_services.caster.IsLineClearToTarget(kGunnerFireLineKind, 0, CCombatRayCaster::kNoExclusion, muzzle, point,
                                              id)) {
      score += kLineScore;
    }
  }
  return score;
}

int32_t CTankGunner::ChooseTarget(CCombat& combat) {
  std::vector<CPlayer*> hostile;
  combat.GetPlayersByRelation(hostile, m_side, kRelationHostile);
  int32_t best = -1;
  float bestValue = 0.0f;
  for (CPlayer* candidate : hostile) {
    const float distance = (candidate->GetPosition() - m_position).Length();
    if (!GunnerInRange(distance)) continue;
    if ((candidate->GetWorldCharacter().GetFlags() & CWorldCharacter::kFlagDowned) != 0) continue;
    float angle = 0.0f;
    // Three clear lines at 200 give 30 / 200 = 0.15 and beat five at 400, 50 / 400 = 0.125. With
    // no clear line the value is 0, which the strict comparison below never accepts.
    const float value = static_cast<float>(ScoreLines(*candidate, angle)) / distance;
    if (value > bestValue) {
      bestValue = value;
      best = candidate->GetWorldCharacter().GetId();
    }
  }
  return best;
}

CMatVector3 CTankGunner::LaunchVelocity() const {
  return CCombatRayCaster::ComputeThrowVelocity(GetMuzzle(m_heading), m_aimPoint, kShellElevation);
}

void CTankGunner::Update(float frameTime, CCombat& combat) {
  switch (m_state) {
    case kStateAiming: Aim(frameTime, combat); break;
    case kStateSteadying:
      m_timer -= frameTime;
      if (m_timer >= 0.0f) break;
      // Without an upward launch velocity no shell is fired, and since Aim has already cleared the
      // target, a new one is chosen.
      m_state = LaunchVelocity().y > 0.0f ? kStateFiring : kStateAiming;
      break;
    case kStateFiring: {
      // The shell belongs to the tank's side and to no character, so that
      // its kills are credited to nobody.
      auto& shell = CreateGrenade(m_services, 5, m_side, -1, -1, GetMuzzle(m_heading));
      shell.SetVelocity(LaunchVelocity() * kShellVelocityFactor);
      m_timer = kCoolSeconds;
      m_state = kStateCooling;
      break;
    }
    case kStateCooling:
      m_timer -= frameTime;
      if (m_timer < 0.0f) m_state = kStateAiming;
      break;
    case kStateStopping: m_state = kStateStopped; break;
    default: break;
  }
}

void CTankGunner::Aim(float frameTime, CCombat& combat) {
  if (m_targetId == -1) m_targetId = ChooseTarget(combat);
  CPlayer* target = combat.GetPlayerById(m_targetId);
  if (target == nullptr) {
    m_targetId = -1;
    return;
  }
  const CMatVector3 at = target->GetPosition();
  float angle = GunnerAngleToward(m_position, at);
  if (GunnerInRange((at - m_position).Length()) && ScoreLines(*target, angle) > 0) {
    // One clear line in range restarts the loss count. Otherwise the turret keeps turning toward
    // the target until more than 2 seconds have built up.
    m_timer = 0.0f;
  } else {
    m_timer += frameTime;
    if (m_timer > kLossSeconds) {
      m_targetId = -1;
      return;
    }
  }
  const float delta = WrapAngle(angle - m_heading);
  if (std::fabs(delta) > kGunnerDegree) {
    const float sign = delta > 0.0f ? 1.0f : -1.0f;
    // The rate is 2 pi * 0.025, about 0.157 radians or 9 degrees a second, so a quarter turn takes
    // about 10 seconds.
    m_heading += sign * 2.0f * std::numbers::pi_v<float> * kTurnsPerSecond * frameTime;
  } else {
    // Within one degree the target's present position is frozen as the aim point; later movement
    // does not change where the shell is sent.
    m_targetId = -1;
    m_aimPoint = at;
    m_state = kStateSteadying;
    m_timer = kSteadySeconds;
  }
}

}  // namespace Logic::KS
