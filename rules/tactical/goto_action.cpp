#include "rules/tactical/goto_action.h"

#include <algorithm>

#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

constexpr float kTinyAcceleration = 1.1920929e-7f;
constexpr float kUnboundedReach = 3.4028235e38f;

}  // namespace

CPlayerActionGoto::CPlayerActionGoto(CCombat* combat, CPlayer* player, const CMatVector3& target, int32_t gait,
                                     float radius)
    : CPlayerAction(combat, player, ActionType::kMove, kOpenEnded), m_target(target), m_gait(gait), m_radius(radius) {}

CTacticalCharacter* CPlayerActionGoto::Character() const { return dynamic_cast<CTacticalCharacter*>(GetPlayer()); }

int32_t CPlayerActionGoto::Start(CCharacterEventQueue* /*events*/) {
  CTacticalCharacter* character = Character();
  CTacticalAgent* agent = character != nullptr ? character->GetAgent() : nullptr;
  if (agent == nullptr) return ActionResult::kFailed;
  if ((agent->GetPosition() - m_target).Length() <= m_radius) return ActionResult::kDone;
  if (!agent->CanReach(m_target)) return ActionResult::kFailed;
  return agent->SetMoveTarget(m_target) ? ActionResult::kRunning : ActionResult::kFailed;
}

int32_t CPlayerActionGoto::Update(float /*dt*/, CCharacterEventQueue* /*events*/,
                                  const PlayerListeners& /*listeners*/) {
  CTacticalCharacter* character = Character();
  CTacticalAgent* agent = character != nullptr ? character->GetAgent() : nullptr;
  if (agent == nullptr) return ActionResult::kFailed;
  if (character->GetMakeWay().IsStuck()) return ActionResult::kFailed;

  const int32_t stance = std::clamp(character->GetStance(), 0, 3);
  const int32_t gait = std::clamp(m_gait, 0, 5);
  const float sneaking = character->GetWorldCharacter().GetDerivedAttribute(CWorldCharacter::kDerivedSneaking, nullptr);
  character->AddStimulus(kStimulus[stance][gait], 1.0f - sneaking);

  if ((agent->GetMoveTarget() - m_target).Length() > kReplanDistance && !agent->SetMoveTarget(m_target)) {
    return ActionResult::kFailed;
  }

  const float speed = agent->GetVelocity().Length();
  const float rate = character->GetMoveRate();
  const float reach = rate > kTinyAcceleration ? speed * speed / (2.0f * rate) + m_radius : kUnboundedReach;
  if (reach < agent->GetDistanceToGoal()) return ActionResult::kRunning;
  return (agent->GetPosition() - m_target).Length() <= reach + kArrivalSlack ? ActionResult::kDone
                                                                             : ActionResult::kFailed;
}

void CPlayerActionGoto::Cancel(CCharacterEventQueue* events) {
  if (CTacticalCharacter* character = Character(); character != nullptr) {
    if (CTacticalAgent* agent = character->GetAgent(); agent != nullptr) agent->Stop();
    character->SetFacingTarget(-1);
  }
  CPlayerAction::Cancel(events);
}

bool CPlayerActionIntercept::FollowTarget() {
  const CPlayer* target = m_targetId >= 0 && GetCombat() != nullptr ? GetCombat()->GetPlayerById(m_targetId) : nullptr;
  if (target == nullptr) return false;
  SetTargetPoint(target->GetPosition());
  return true;
}

int32_t CPlayerActionIntercept::Start(CCharacterEventQueue* events) {
  return FollowTarget() ? CPlayerActionGoto::Start(events) : ActionResult::kFailed;
}

int32_t CPlayerActionIntercept::Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  return FollowTarget() ? CPlayerActionGoto::Update(dt, events, listeners) : ActionResult::kFailed;
}

}  // namespace Logic::KS
