/*
 * Detects that a walking character is held up by someone else, and finds a spot where the other
 * one can step aside. While a move action runs, Update records samples; when IsBlocked sees too
 * little progress, it charges the frame time to the character closest to the walking direction.
 * Past kAskSeconds, the walker writes its id and direction into the blocker's own CPlayerMakeWay,
 * so a request passes from one object to another. FindStepAsidePosition turns such a request into
 * a position reachable on the navigation mesh.
 */
#include "rules/tactical/player_make_way.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "code_shared/math/angle.h"
#include "code_shared/navigation/mesh.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr float kSampleWindow = 1.0f;
constexpr float kBlockedRatio = 0.2f;
constexpr float kAheadRadius = 10.0f;
constexpr float kTinySquared = 1.4210855e-14f;
constexpr float kTinyLength = 1.1920929e-7f;
// Counted in updates, not seconds, so the frame rate decides how long an entry lingers.
constexpr uint32_t kMaxBlockerAge = 10;
constexpr uint32_t kDownedOrDead = 2u | 4u;
constexpr int32_t kStepAsidePreset = 4;

CMatVector3 Normalised(const CMatVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return v;
  return CMatVector3(v.x / length, v.y / length, v.z / length);
}

// A vector no longer than kTinyLength comes back unscaled, so the result is not certain to have
// unit length.
CMatVector3 NormalisedAboveTiny(const CMatVector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length <= kTinyLength) return v;
  return CMatVector3(v.x / length, v.y / length, v.z / length);
}

CMatVector3 Add(const CMatVector3& a, const CMatVector3& b, float scale) {
  return CMatVector3(a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale);
}

}  // namespace

void CPlayerMakeWay::AddSample(const CMatVector3& position, float dt, float speed) {
  m_samples.push_back({position, dt, dt * speed});
  m_sampleTime += dt;
  m_sampleDistance += dt * speed;
  const MoveSample& oldest = m_samples.front();
  // The oldest sample goes only if the rest still span more than the window, which keeps the total
  // above the 1 second IsBlocked asks for. With steps of 0.25 s, the fifth sample makes 1.25 and
  // stays; the sixth makes 1.5, and dropping one returns it to 1.25.
  if (m_sampleTime - oldest.dt > kSampleWindow) {
    m_sampleTime -= oldest.dt;
    m_sampleDistance -= oldest.expectedStep;
    m_samples.pop_front();
  }
}

bool CPlayerMakeWay::IsBlocked() const {
  if (!(m_sampleTime > kSampleWindow) || m_samples.empty()) return false;
  const CMatVector3& first = m_samples.front().position;
  const CMatVector3& last = m_samples.back().position;
  // Net horizontal distance from oldest to newest sample, so pacing back and forth counts as
  // blocked too. At speed 10 over 1.25 s the expected distance is 12.5, and a net move under 2.5
  // means blocked.
  const float dx = last.x - first.x;
  const float dz = last.z - first.z;
  // With no expected distance the ratio is not below the limit.
  if (m_sampleDistance == 0.0f) return false;
  return std::sqrt(dx * dx + dz * dz) / m_sampleDistance < kBlockedRatio;
}

void CPlayerMakeWay::ResetSamples() {
  m_sampleTime = 0.0f;
  m_sampleDistance = 0.0f;
  m_samples.clear();
}

void CPlayerMakeWay::AddBlockTime(uint32_t id, float dt) {
  for (BlockerEntry& entry : m_blockers) {
    if (entry.characterId == id) {
      entry.seconds += dt;
      entry.age = 0;
      return;
    }
  }
  m_blockers.push_back({id, dt, 0});
}

bool CPlayerMakeWay::IsStuck() const {
  return std::any_of(m_blockers.begin(), m_blockers.end(),
                     [](const BlockerEntry& entry) { return entry.seconds > kStuckSeconds; });
}

void CPlayerMakeWay::AddApproach(uint32_t id, const CMatVector3& direction) {
  for (ApproachEntry& entry : m_approaches) {
    if (entry.characterId == id) {
      entry.direction = direction;
      return;
    }
  }
  m_approaches.push_back({id, direction});
}

bool CPlayerMakeWay::HasApproachFrom(uint32_t id) const {
  return std::any_of(m_approaches.begin(), m_approaches.end(),
                     [id](const ApproachEntry& entry) { return entry.characterId == id; });
}

void CPlayerMakeWay::MarkApproachHandled(uint32_t /*id*/) { m_approaches.clear(); }

void CPlayerMakeWay::Update(float dt, CTacticalPlayer& character, CCombat& combat) {
  CPlayerAction* action = character.GetCurrentAction();
  if (action == nullptr || action->GetActiveLeaf().GetTypeCode() != ActionType::kMove) {
    // Time spent standing or doing something else must not lower the ratio of the next walk.
    ResetSamples();
    return;
  }
  const CMatVector3 position = character.GetPosition();
  AddSample(position, dt, character.GetMoveSpeed());
  if (!IsBlocked()) {
    m_blockers.clear();
    return;
  }
  std::vector<CPlayer*> nearby;
  CSideFilter anySide;
  anySide.side = kSideNone;
  anySide.relation = kRelationAny;
  combat.QueryPlayersInRadius(position, kAheadRadius, nearby, ~0u, anySide, kDownedOrDead);
  CMatVector3 velocity;
  if (!character.GetDesiredVelocity(velocity)) return;
  velocity.y = 0.0f;
  if (velocity.x * velocity.x + velocity.z * velocity.z < kTinySquared) return;
  velocity = NormalisedAboveTiny(velocity);
  const float heading = std::atan2(velocity.z, velocity.x);

  const int32_t ownId = character.GetWorldCharacter().GetId();
  // Picks the smallest angle to the walking direction, not the smallest distance; the test after
  // the loop then rejects whoever stands 90 degrees or more to the side.
  float best = std::numbers::pi_v<float>;
  CPlayer* ahead = nullptr;
  for (CPlayer* other : nearby) {
    if (other == &character || other->GetWorldCharacter().GetId() == ownId) continue;
    const CMatVector3 at = other->GetPosition();
    const float ox = at.x - position.x;
    const float oz = at.z - position.z;
    if (ox * ox + oz * oz < kTinySquared) continue;
    const float angle = std::fabs(AngleDifference(heading, std::atan2(oz, ox)));
    if (angle < best) {
      best = angle;
      ahead = other;
    }
  }
  if (ahead != nullptr && best < std::numbers::pi_v<float> / 2.0f) {
    AddBlockTime(static_cast<uint32_t>(ahead->GetWorldCharacter().GetId()), dt);
  }
  for (auto it = m_blockers.begin(); it != m_blockers.end();) {
    // AddBlockTime resets the age to 0, so an entry survives ten updates without being charged and
    // is erased in the eleventh. A short gap therefore keeps the seconds gathered so far.
    if (it->age > kMaxBlockerAge) {
      it = m_blockers.erase(it);
      continue;
    }
    ++it->age;
    if (it->seconds > kAskSeconds) {
      auto* blocker = dynamic_cast<CTacticalPlayer*>(combat.GetPlayerById(static_cast<int32_t>(it->characterId)));
      // Repeated on each update while the entry lasts; AddApproach overwrites the direction for a
      // known id, so the blocker's record does not grow.
      if (blocker != nullptr) blocker->GetMakeWay().AddApproach(static_cast<uint32_t>(ownId), velocity);
    }
    ++it;
  }
}

bool FindStepAsidePosition(const CCombat& combat, const CMatVector3& position,
                           const CPlayerMakeWay::ApproachEntry& entry, CMatVector3& out) {
  const CPlayer* asking = combat.GetPlayerById(static_cast<int32_t>(entry.characterId));
  CNavMesh* mesh = combat.GetNavMesh();
  // Returns with `out` untouched, unlike the failure at the end.
  if (asking == nullptr || mesh == nullptr) return false;
  const CMatVector3 from = asking->GetPosition();
  const CMatVector3& direction = entry.direction;
  const CMatVector3 forward = Normalised(direction);
  const CMatVector3 towards = Normalised(CMatVector3(position.x - from.x, 0.0f, position.z - from.z));
  const float delta = WrapAngle(std::atan2(direction.z, direction.x) - std::atan2(towards.z, towards.x));
  // Chooses the sign so that minus `left` points to the side the character already stands on.
  // Asker at the origin walking along +x, character at (5, 0, 1): delta is about -0.2, the sign is
  // -1, `left` becomes (0, 0, -1), and the first candidate is (5, 0, 11), away from the line.
  const float sideSign = delta > 0.0f ? 1.0f : -1.0f;
  CMatVector3 left = NormalisedAboveTiny(CMatVector3(-direction.z, direction.y, direction.x));
  left = CMatVector3(left.x * sideSign, left.y * sideSign, left.z * sideSign);

  // Order is preference, as the first clear ray wins: 10 units out on the own side, across the
  // line, straight on, then short diagonal steps, and last back and outwards.
  const CMatVector3 candidates[] = {
      Add(position, left, -10.0f),
      Add(position, left, 10.0f),
      Add(position, forward, 10.0f),
      Add(Add(position, forward, 0.75f), left, 0.75f),
      Add(Add(position, forward, 0.75f), left, -0.75f),
      Add(Add(position, forward, -0.75f), left, 0.75f),
      Add(Add(position, forward, -10.0f), left, -10.0f),
  };
  for (const CMatVector3& candidate : candidates) {
    out = candidate;
    if (mesh->IsRayClear(position, candidate, kStepAsidePreset)) return true;
  }
  return false;
}

}  // namespace Logic::KS
