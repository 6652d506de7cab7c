/*
 * Changes a character's stance in single steps. The action that takes a stance changes nothing
 * itself: its start queues one step as a pre-action for each stance of distance. Each step moves
 * the stance by one when it starts, then runs for the time it got at construction.
 */
#include "rules/tactical/stance_actions.h"

#include <memory>

#include "rules/tactical/player_listener.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// These values index kStepDurations and must stay consecutive, since a step adds or subtracts one.
constexpr int32_t kStanceProne = 0;
constexpr int32_t kStanceDucked = 1;
constexpr int32_t kStanceUpright = 2;
constexpr int32_t kStanceAim = 3;
constexpr int32_t kArmamentLauncher = 0;
// [stance][down, up]
constexpr float kStepDurations[4][2] = {{0.0f, 0.63f}, {0.6f, 0.6f}, {0.42f, 0.3f}, {0.3f, 0.0f}};

}  // namespace

float CPlayerActionChangeStance::GetStepDuration(int32_t stance, bool up) {
  if (stance < kStanceProne || stance > kStanceAim) return 0.0f;
  return kStepDurations[stance][up ? 1 : 0];
}

CPlayerActionChangeStance::CPlayerActionChangeStance(CCombat* combat, CTacticalPlayer* player, bool up)
    : CPlayerAction(combat, player, ActionType::kStance, GetStepDuration(player->GetStance(), up)), m_character(player),
      m_up(up) {}

int32_t CPlayerActionChangeStance::Start(CCharacterEventQueue* /*events*/) {
  const int32_t stance = m_character->GetStance();
  // Up from aiming or down from prone fails and leaves the stance as it was.
  if (m_up ? stance >= kStanceAim : stance <= kStanceProne) return ActionResult::kFailed;
  m_character->SetStance(m_up ? stance + 1 : stance - 1);
  return ActionResult::kRunning;
}

int32_t CPlayerActionChangeStance::Update(float /*dt*/, CCharacterEventQueue* /*events*/,
                                          const PlayerListeners& listeners) {
  // Start has already changed the stance, so listeners read the new one.
  NotifyListenersOnce(listeners);
  return IsFinished() ? ActionResult::kDone : ActionResult::kRunning;
}

void CPlayerActionChangeStance::NotifyListener(CPlayerListener& listener) {
  listener.OnStanceChanged(m_character->GetStance(), false);
}

CPlayerActionTakeStance::CPlayerActionTakeStance(CCombat* combat, CTacticalPlayer* player, int32_t wantedStance)
    : CPlayerAction(combat, player, ActionType::kStance, kOpenEnded), m_character(player),
      m_wantedStance(wantedStance) {}

int32_t CPlayerActionTakeStance::Start(CCharacterEventQueue* /*events*/) {
  int32_t wanted = m_wantedStance;
  // A launcher is carried only ducked or aiming.
  if (m_character->GetArmament() == kArmamentLauncher) {
    if (wanted == kStanceProne) wanted = kStanceDucked;
    if (wanted == kStanceUpright) wanted = kStanceAim;
  }
  // A stance outside prone to aiming is never reached (a step beyond the
  // ends fails); refuse it before queuing a step per unit of the distance.
  if (wanted < kStanceProne || wanted > kStanceAim) return ActionResult::kFailed;
  // The sign gives the direction: prone to upright is 0 - 2 = -2, so two steps up. At 0 nothing is
  // queued and Update finishes at once.
  for (int32_t n = m_character->GetStance() - wanted; n != 0;) {
    const bool up = n < 0;
    // Each step reads its duration now: from prone to aiming, all three get 0.63 s.
    AddPreAction(std::make_unique<CPlayerActionChangeStance>(GetCombat(), m_character, up));
    n += up ? 1 : -1;
  }
  return ActionResult::kRunning;
}

}  // namespace Logic::KS
