/*
 * Picks the hits that earn a slowed flight and keeps the clock of one flight at a time.
 * IsFlightHit holds no state and tests the two characters before it casts rays. Start and Update
 * share m_running and m_lockout: Start sets both, and the lockout counts down only in Update calls
 * made while no flight runs.
 */
#include "presentation/hit_flight.h"

#include <cmath>

#include "code_shared/math/ease_curve.h"
#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_hit_record.h"
#include "rules/tactical/combat_ray_caster.h"

namespace Game::KS {

namespace {

constexpr float kTiny = 1.1920929e-7f;
constexpr int32_t kSideVeteranWatch = 2;
constexpr int32_t kVeteranLevel = 5;
constexpr float kFlightLockout = 6.0f;
// The view is tried well above the line of fire, from this far along it.
constexpr float kFlightLead = 15.0f;
constexpr int32_t kQuerySolid = 1;

// True when at least as many of the six rays beside the line of fire, well
// above it, run free as are blocked.
bool HasFlightView(Logic::KS::CCombatRayCaster& rays, const CMatVector3& from, const CMatVector3& to) {
  const CMatVector3 d = to - from;
  const float length = d.Length();
  const CMatVector3 u = length > kTiny ? d * (1.0f / length) : d;
  // Positions 40 apart start the rays 15 along with a reach of 26, one past the target; positions
  // 10 apart start them above the target with a reach of 1.
  const float s = std::fmin(length, kFlightLead);
  const float reach = length - s + 1.0f;
  const CMatVector3 side = u.CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f));
  int32_t blocked = 0;
  int32_t free = 0;
  // The bounds lie a little past 3 and 20 so that rounding cannot drop the last offset or height.
  for (float offset = -3.0f; offset < 3.1f; offset += 3.0f) {
    for (float height = 15.0f; height < 20.1f; height += 5.0f) {
      Logic::KS::CCombatRayHit hit;
      const CMatVector3 start = from + u * s + CMatVector3(0.0f, height, 0.0f) + side * offset;
      if (rays.CastCombatRay(hit, kQuerySolid, -1, Logic::KS::CCombatRayCaster::kNoExclusion, start, u, reach)) {
        ++blocked;
      } else {
        ++free;
      }
    }
  }
  return free >= blocked;
}

}  // namespace

bool CHitFlight::IsFlightHit(const Logic::KS::CPlayer& shooter, const Logic::KS::CPlayer& hit,
                             const Logic::KS::CCombatHitRecord& record, uint32_t flags,
                             Logic::KS::CCombatRayCaster* rays) {
  const Logic::KS::CWorldCharacter& person = hit.GetWorldCharacter();
  const bool veteran = person.GetSide() == kSideVeteranWatch && person.GetExperience().GetLevel() > kVeteranLevel;
  const bool ownHit = (flags & kFlightsAtOwnHits) != 0 && person.GetSide() == 0 && record.critical;
  if (!veteran && !ownHit) return false;
  return rays == nullptr || HasFlightView(*rays, shooter.GetPosition(), hit.GetPosition());
}

bool CHitFlight::Start(float duration) {
  // A lockout of exactly 0 still refuses; it must have fallen below zero, hence the -1 in Reset.
  if (m_lockout >= 0.0f || m_running != 0) return false;
  m_duration = duration;
  m_elapsed = 0.0f;
  m_progress = 0.0f;
  m_timeFactor = 1.0f;
  m_running = 1;
  m_lockout = kFlightLockout;
  return true;
}

bool CHitFlight::Update(float timeStep) {
  if (m_running == 0) {
    m_lockout -= timeStep;
    return false;
  }
  m_elapsed += timeStep;
  // Elapsed time equal to the duration still gives a step at progress 1. After the end m_progress
  // keeps its last value.
  if (m_elapsed > m_duration) {
    m_running = 0;
    return false;
  }
  // A flight of no duration ends at its first step.
  m_progress = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
  m_timeFactor = CMatEaseCurve{4, 4.0f}.Evaluate(m_progress);
  return true;
}

}  // namespace Game::KS
