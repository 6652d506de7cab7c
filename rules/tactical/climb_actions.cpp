/*
 * Moves a character over a ladder and lets one who dies on it fall. The climb picks its direction
 * from path lengths, then surrounds its own vertical movement with queued actions that put the
 * weapon away, set the stance, get onto the ladder, get off it and take the weapon back. Getting
 * on waits until the ladder lets the character enter, and getting off releases it again. The
 * access and fall actions are small state machines whose phase says how the elapsed time is to be
 * read.
 */
#include "rules/tactical/climb_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "code_shared/math/angle.h"
#include "code_shared/navigation/path.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/combat_item_ladder.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/stance_actions.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace climb_actions_detail {

// The largest finite float stands for an end that no path reaches, so that end counts as the
// farther one.
constexpr float kUnplanned = 3.4028235e38f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int32_t kLandingExtents = 2;
constexpr int32_t kWideLandingExtents = 8;

CCombatItemLadder* FindLadder(const CCombat* combat, int32_t id) {
  if (combat == nullptr) return nullptr;
  CCombatItem* item = combat->GetCombatItemById(id);
  // The kind is checked as well as the type, so an id that belongs to some other combat item gives
  // null.
  if (item == nullptr || item->GetKind() != CCombatItem::kKindLadder) return nullptr;
  return dynamic_cast<CCombatItemLadder*>(item);
}

float PathLength(const CTacticalCharacter& character, const CMatVector3& from, const CMatVector3& to) {
  CNavPath path(from, to);
  return character.FindPath(path) ? path.GetLength() : kUnplanned;
}

// The step's arc over the way between the ground and the ladder.
float Arc(float t) { return CPlayerActionAccessLadder::kArcHeight * std::sin(std::acos(2.0f * std::fabs(t - 0.5f))); }

int32_t CharacterId(const CPlayer& player) { return player.GetWorldCharacter().GetId(); }

}  // namespace climb_actions_detail

using namespace climb_actions_detail;

CPlayerActionClimb::CPlayerActionClimb(CCombat* combat, CPlayer* player, int32_t ladderId)
    : CPlayerAction(combat, player, ActionType::kClimb, kOpenEnded), m_ladderId(ladderId) {
  const CCombatItemLadder* ladder = FindLadder(combat, ladderId);
  const CTacticalCharacter* character = Character();
  // Leaving early keeps the direction undecided, which Start turns into a failure.
  if (ladder == nullptr || character == nullptr || character->GetAgent() == nullptr) return;
  m_foot = ladder->GetFootPoint();
  m_top = ladder->GetTopPoint();
  const CMatVector3 from = character->GetAgent()->GetPosition();
  const float toFoot = PathLength(*character, from, m_foot);
  const float toTop = PathLength(*character, from, m_top);
  // The character gets on at the nearer end. With 12 units to the foot and 40 to the top it climbs
  // up; with no path to the foot it climbs down. Equal lengths, including no path to either end,
  // leave the direction undecided.
  if (toTop > toFoot) {
    m_direction = kUp;
  } else if (toTop < toFoot) {
    m_direction = kDown;
  }
}

CTacticalCharacter* CPlayerActionClimb::Character() const { return dynamic_cast<CTacticalCharacter*>(GetPlayer()); }

void CPlayerActionClimb::Cancel(CCharacterEventQueue* events) {
  // The ladder is looked up again because it is held by id only; if it has gone there is nothing
  // to release.
  if (CCombatItemLadder* ladder = FindLadder(GetCombat(), m_ladderId); ladder != nullptr) {
    ladder->LeaveLadder(CharacterId(*GetPlayer()));
  }
  CPlayerAction::Cancel(events);
}

bool CPlayerActionClimb::TryAbsorbCommand(const CPlayerCommand& command) {
  // Any other command, or one for a different ladder, is left unabsorbed and the direction stays
  // as it is.
  if (command.GetKind() != CommandKind::kUseLadder || command.GetIntParam(0) != m_ladderId) return false;
  m_direction = m_direction == kUp ? kDown : kUp;
  return true;
}

int32_t CPlayerActionClimb::Start(CCharacterEventQueue* /*events*/) {
  CTacticalCharacter* character = Character();
  if (m_direction == kUndecided || character == nullptr) return ActionResult::kFailed;
  const bool up = m_direction == kUp;
  // The order matters: the weapon is put away and the stance taken before the character tries to
  // enter the ladder.
  AddPreAction(std::make_unique<CPlayerActionChangeArmament>(GetCombat(), character, 4));
  AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), character, 2));
  AddPreAction(std::make_unique<CPlayerActionAccessLadder>(
      GetCombat(), character, m_ladderId, m_top, m_foot,
      up ? CPlayerActionAccessLadder::kOntoFoot : CPlayerActionAccessLadder::kOntoTop));
  AddPostAction(std::make_unique<CPlayerActionAccessLadder>(
      GetCombat(), character, m_ladderId, m_top, m_foot,
      up ? CPlayerActionAccessLadder::kOffTop : CPlayerActionAccessLadder::kOffFoot));
  // The weapon kind is read now, at the start, and not when this action finally runs after the
  // climb.
  AddPostAction(std::make_unique<CPlayerActionChangeArmament>(GetCombat(), character, character->GetHeldWeaponKind()));
  return character->GetAgent() != nullptr ? ActionResult::kRunning : ActionResult::kFailed;
}

int32_t CPlayerActionClimb::Update(float dt, CCharacterEventQueue* /*events*/, const PlayerListeners& listeners) {
  CTacticalCharacter* character = Character();
  if (character == nullptr || character->GetAgent() == nullptr) return ActionResult::kFailed;
  character->AddStimulus(kNoise, 1.0f);
  CMatVector3 position = character->GetAgent()->GetPosition();
  // Only the height changes, by speed times dt: a frame of 0.1 s moves the character 1 unit.
  position.y += (m_direction == kUp ? kClimbSpeed : -kClimbSpeed) * dt;
  if (m_direction == kUp && position.y > m_top.y) {
    // Overshoot is cut back to the top's height above the foot, the same point from which the step
    // off the top begins, so the character doesn't jump between the two actions.
    character->SetPosition(CMatVector3(m_foot.x, m_top.y, m_foot.z));
    return ActionResult::kDone;
  }
  if (m_direction != kUp && position.y < m_foot.y) {
    // Going down ends exactly on the foot, where the step off the foot also puts the character.
    character->SetPosition(m_foot);
    return ActionResult::kDone;
  }
  character->SetPosition(position);
  NotifyListenersOnce(listeners);
  return ActionResult::kRunning;
}

void CPlayerActionClimb::NotifyListener(CPlayerListener& listener) { listener.OnClimb(m_direction == kUp); }

CPlayerActionAccessLadder::CPlayerActionAccessLadder(CCombat* combat, CPlayer* player, int32_t ladderId,
                                                     const CMatVector3& top, const CMatVector3& foot,
                                                     int32_t transition)
    : CPlayerAction(combat, player, ActionType::kAccessLadder, kOpenEnded), m_ladderId(ladderId), m_top(top),
      m_foot(foot), m_transition(transition) {}

int32_t CPlayerActionAccessLadder::GetPriority() const {
  // An action still waiting to get on has priority 0; once the ladder is entered, or when getting
  // off, it is 4.
  return m_transition == kOffTop || m_transition == kOffFoot || m_phase > 0 ? 4 : 0;
}

int32_t CPlayerActionAccessLadder::Enter(CTacticalCharacter& character, CCombatItemLadder& ladder, bool fromFoot) {
  // A refused entry leaves the phase at 0, so the next update simply tries again; there is no
  // limit on the wait.
  if (!ladder.TryEnterLadder(CharacterId(character), fromFoot)) return ActionResult::kRunning;
  m_startPosition = character.GetAgent()->GetPosition();
  m_startHeading = character.GetHeading();
  // Someone coming from the top has to face the opposite way from someone at the foot, hence the
  // half turn.
  const float facing = fromFoot ? ladder.GetHeading() : ladder.GetHeading() + kPi;
  // The end heading is the start plus the wrapped difference, so that Blend can interpolate
  // plainly: from 3.0 to a facing of -3.0 it ends near 3.28 instead of sweeping back through zero.
  m_endHeading = m_startHeading + WrapAngle(facing - m_startHeading);
  // The time spent waiting must not count, because Blend works from the elapsed time.
  RestartTime();
  m_phase = 1;
  return ActionResult::kRunning;
}

bool CPlayerActionAccessLadder::Blend(CTacticalCharacter& character, const CMatVector3& end) {
  // Doubling the elapsed time makes the blend last half a second: at 0.1 s a fifth of the way is
  // done.
  const float t = 2.0f * GetElapsed();
  if (t < 1.0f) {
    character.SetPosition(m_startPosition + (end - m_startPosition) * t);
    character.SetHeading(m_startHeading + (m_endHeading - m_startHeading) * t);
    return false;
  }
  // The end values are set outright so that a long last frame can't overshoot them.
  character.SetPosition(end);
  character.SetHeading(m_endHeading);
  return true;
}

int32_t CPlayerActionAccessLadder::Update(float /*dt*/, CCharacterEventQueue* /*events*/,
                                          const PlayerListeners& listeners) {
  auto* character = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  if (character == nullptr || character->GetAgent() == nullptr) return ActionResult::kFailed;
  character->AddStimulus(CPlayerActionClimb::kNoise, 1.0f);
  CCombatItemLadder* ladder = FindLadder(GetCombat(), m_ladderId);
  switch (m_transition) {
    case kOntoFoot:
      // Without a ladder the entry keeps waiting; once phase 1 is reached the blend needs only the
      // stored points.
      if (m_phase == 0) return ladder != nullptr ? Enter(*character, *ladder, true) : ActionResult::kRunning;
      return Blend(*character, m_foot) ? ActionResult::kDone : ActionResult::kRunning;
    case kOntoTop: {
      if (m_phase == 0) return ladder != nullptr ? Enter(*character, *ladder, false) : ActionResult::kRunning;
      // Getting on at the top takes two moves: phase 1 brings the character to the top point,
      // phase 2 steps from there to the spot above the foot where the climb goes on.
      if (m_phase == 1) {
        if (Blend(*character, m_top)) {
          NotifyListenersOnce(listeners);
          // The step measures its own time from zero, so the blend's half second is dropped first.
          RestartTime();
          m_phase = 2;
        }
        return ActionResult::kRunning;
      }
      const float t = GetElapsed() / kStepTime;
      if (t < 1.0f) {
        CMatVector3 position = m_top + (TopOverFoot() - m_top) * t;
        // The arc is 0 at both ends and 5 units high in the middle; a quarter of the way along it
        // is about 4.33.
        position.y += Arc(t);
        character->SetPosition(position);
        if (ladder != nullptr) character->SetTargetHeading(ladder->GetHeading());
        return ActionResult::kRunning;
      }
      character->SetPosition(TopOverFoot());
      return ActionResult::kDone;
    }
    case kOffTop: {
      if (m_phase == 0) {
        NotifyListenersOnce(listeners);
        RestartTime();
        // Phase 1 is skipped because the character is already on the ladder and has nothing to
        // blend from.
        m_phase = 2;
        return ActionResult::kRunning;
      }
      const float t = GetElapsed() / kStepTime;
      if (t <= 1.0f) {
        // The second half of the step goes three times as fast.
        const float quick = t > 0.5f ? std::min((t - 0.5f) * 3.0f + 0.5f, 1.0f) : t;
        CMatVector3 position = TopOverFoot() + (m_top - TopOverFoot()) * quick;
        position.y += Arc(quick);
        character->SetPosition(position);
        return ActionResult::kRunning;
      }
      // The ladder is released only when the step is over, so it stays taken while the character
      // is still stepping off.
      if (ladder != nullptr) ladder->LeaveLadder(CharacterId(*character));
      character->SetPosition(m_top);
      // A ladder that no longer exists passes link 0, so the agent's off-mesh state is still
      // updated.
      character->GetAgent()->SetOffMesh(static_cast<uint32_t>(ladder != nullptr ? ladder->GetLinkId() : 0), false);
      return ActionResult::kDone;
    }
    case kOffFoot:
      // Leaving at the foot takes a single update, since the climb down has already ended at this
      // point.
      if (ladder != nullptr) ladder->LeaveLadder(CharacterId(*character));
      character->SetPosition(m_foot);
      character->GetAgent()->SetOffMesh(static_cast<uint32_t>(ladder != nullptr ? ladder->GetLinkId() : 0), false);
      return ActionResult::kDone;
    default: return ActionResult::kFailed;
  }
}

void CPlayerActionAccessLadder::NotifyListener(CPlayerListener& listener) {
  // Only the two transitions at the top notify listeners, so false here means stepping off the
  // top.
  listener.OnLadderAccess(m_transition == kOntoTop);
}

CPlayerActionDyingFallLadder::CPlayerActionDyingFallLadder(CCombat* combat, CPlayer* player)
    : CPlayerAction(combat, player, ActionType::kDyingFallLadder, kOpenEnded) {
  if (const auto* character = dynamic_cast<const CTacticalCharacter*>(player); character != nullptr) {
    m_heading = character->GetHeading();
  }
  // The push goes against the heading: facing along x, the fall starts at -20 on x with no
  // vertical speed.
  m_velocity = CMatVector3(std::cos(m_heading), 0.0f, std::sin(m_heading)) * -kPush;
}

int32_t CPlayerActionDyingFallLadder::Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  auto* character = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  if (character == nullptr) return ActionResult::kFailed;
  // The body is turned half round from the heading it had when the action was made; using the
  // stored value keeps repeated updates from turning it further.
  character->SetHeading(m_heading + kPi);
  switch (m_phase) {
    case 0: {
      NotifyListenersOnce(listeners);
      CTacticalAgent* agent = character->GetAgent();
      const CMatVector3 current = agent != nullptr ? agent->GetPosition() : character->GetPosition();
      // Falling speed grows by 80 a second and stops at 150, which takes a little under 1.9 s.
      m_velocity.y = std::max(m_velocity.y - kGravity * dt, -kMaxFallSpeed);
      // The power of dt makes the drag independent of the frame rate: after one second 12 percent
      // of the sideways speed is left, so 20 becomes 2.4 however many frames it took.
      const float drag = std::pow(kDrag, dt);
      m_velocity.x *= drag;
      m_velocity.z *= drag;
      const CMatVector3 next = current + m_velocity * dt;
      // The ground is sought below the current position, not the next one. A fall from height 5 to
      // 2 in one frame still finds a floor at 3 and lands on it.
      CMatVector3 ground = CTacticalCharacter::GroundPointBelow(character->GetRays(), current);
      if (ground.y > next.y) {
        // A close search for a point comes first and the wide one only if it fails; the character
        // is put at the ground point whatever the second search answers.
        if (agent != nullptr && !agent->SnapPoint(ground, kLandingExtents)) {
          agent->SnapPoint(ground, kWideLandingExtents);
        }
        character->SetPosition(ground);
        if (agent != nullptr) agent->SetOffMesh(0, false);
        // Each phase compares the elapsed time with its own limit and notifies listeners for
        // itself, so the base state is reset at every change of phase. The phase is set
        // separately, as the base knows nothing of it.
        CPlayerAction::Reset(events);
        m_phase = 1;
      } else {
        character->SetPosition(next);
      }
      return ActionResult::kRunning;
    }
    case 1:
      NotifyListenersOnce(listeners);
      if (GetElapsed() >= kLandedTime) {
        CPlayerAction::Reset(events);
        m_phase = 2;
      }
      return ActionResult::kRunning;
    default:
      NotifyListenersOnce(listeners);
      return GetElapsed() >= kLyingTime ? ActionResult::kDone : ActionResult::kRunning;
  }
}

void CPlayerActionDyingFallLadder::NotifyListener(CPlayerListener& listener) {
  // Listeners get stance 0 with every phase, followed by the phase number: 0 falling, 1 landed, 2
  // lying.
  listener.OnStanceChanged(0, true);
  listener.OnLadderFall(m_phase);
}

}  // namespace Logic::KS
