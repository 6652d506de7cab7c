/*
 * Turns a character toward a fixed point or another character. Both constructors feed the same
 * path: WantedHeading works out the direction, Start settles whether a turn is needed, and Update
 * sets the target heading until the character's own heading is close enough.
 */
#include "rules/tactical/rotate_action.h"

#include <cmath>

#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr float kPointDuration = 10.0f;
constexpr float kCharacterDuration = 100.0f;

}  // namespace

CPlayerActionRotateTo::CPlayerActionRotateTo(CCombat* combat, CTacticalPlayer* player, const CMatVector3& lookPoint)
    : CPlayerAction(combat, player, ActionType::kRotateTo, kPointDuration), m_character(player), m_lookPoint(lookPoint),
      m_targetId(-1), m_facingCharacter(0) {}

// The look point is not given here; WantedHeading fills it from the target before using it.
CPlayerActionRotateTo::CPlayerActionRotateTo(CCombat* combat, CTacticalPlayer* player, int32_t targetId)
    : CPlayerAction(combat, player, ActionType::kRotateTo, kCharacterDuration), m_character(player),
      m_targetId(targetId), m_facingCharacter(1) {}

bool CPlayerActionRotateTo::WantedHeading(float& heading) {
  // The target is looked up by id on each call instead of being held by pointer, so a moving
  // character is followed and a vanished one makes the action fail.
  if (m_facingCharacter != 0) {
    const CPlayer* target = GetCombat() != nullptr ? GetCombat()->GetPlayerById(m_targetId) : nullptr;
    if (target == nullptr) return false;
    m_lookPoint = target->GetPosition();
  }
  const CMatVector3 position = m_character->GetPosition();
  const float dx = m_lookPoint.x - position.x;
  const float dz = m_lookPoint.z - position.z;
  if (std::sqrt(dx * dx + dz * dz) < 1.1920929e-7f) return false;
  // Zero is along +x and a quarter turn along +z: dx 0 and dz 5 give about 1.571 radians.
  heading = std::atan2(dz, dx);
  return true;
}

int32_t CPlayerActionRotateTo::Start(CCharacterEventQueue* /*events*/) {
  // Facing oneself counts as done. Without this test the direction would have no length and the
  // action would fail.
  if (m_facingCharacter != 0 && m_targetId == m_character->GetWorldCharacter().GetId()) return ActionResult::kDone;
  float heading = 0.0f;
  if (!WantedHeading(heading)) return ActionResult::kFailed;
  return std::fabs(heading - m_character->GetHeading()) < kFacingTolerance ? ActionResult::kDone
                                                                           : ActionResult::kRunning;
}

int32_t CPlayerActionRotateTo::Update(float /*dt*/, CCharacterEventQueue* /*events*/,
                                      const PlayerListeners& /*listeners*/) {
  float heading = 0.0f;
  if (!WantedHeading(heading)) return ActionResult::kFailed;
  // Set before the tolerance test, so the last update also leaves the exact heading as the target,
  // not one up to a degree off.
  m_character->SetTargetHeading(heading);
  if (std::fabs(heading - m_character->GetHeading()) <= kFacingTolerance) return ActionResult::kDone;
  return ActionResult::kRunning;
}

}  // namespace Logic::KS
