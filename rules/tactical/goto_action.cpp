/*
 * Moves a character by steering its navigation agent and watching how far it has come. Start hands
 * the goal to the agent; each Update then makes noise, refreshes a drifted goal, looks for a
 * ladder or door on the way and finally tests whether braking now would end at the goal. Ladders
 * and doors become pre-actions, and the walk stays running meanwhile. The intercept reuses all
 * this and only moves the goal to its target's position before each call.
 */
#include "rules/tactical/goto_action.h"

#include <algorithm>
#include <memory>

#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/route_steps.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace {

constexpr float kTinyAcceleration = 1.1920929e-7f;
constexpr float kUnboundedReach = 3.4028235e38f;
constexpr int32_t kNoRouteStep = -1;
// Closed doors mark the polygons of their area with this flag; the walk
// looks two polygons ahead.
constexpr uint8_t kDoorArea = 4;
constexpr uint16_t kDoorFlags = 8;
constexpr int32_t kDoorLookAhead = 2;

}  // namespace

CPlayerActionGoto::CPlayerActionGoto(CCombat* combat, CPlayer* player, const CMatVector3& target, int32_t gait,
                                     float radius)
    : CPlayerAction(combat, player, ActionType::kMove, kOpenEnded), m_target(target), m_gait(gait), m_radius(radius) {}

CTacticalCharacter* CPlayerActionGoto::Character() const { return dynamic_cast<CTacticalCharacter*>(GetPlayer()); }

int32_t CPlayerActionGoto::Start(CCharacterEventQueue* /*events*/) {
  CTacticalCharacter* character = Character();
  CTacticalAgent* agent = character != nullptr ? character->GetAgent() : nullptr;
  if (agent == nullptr) return ActionResult::kFailed;
  // Tested before reachability, so a character already within the radius succeeds even if no path
  // could be planned.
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
  // The clamps above keep both indices inside the table. Stance 2 with gait 1 gives kind 15, and a
  // sneaking value of 0.3 leaves a strength of 0.7.
  character->AddStimulus(kStimulus[stance][gait], 1.0f - sneaking);

  // Compared with the goal the agent holds, not with last frame's, so slow drift adds up until it
  // passes the limit and causes one new plan.
  if ((agent->GetMoveTarget() - m_target).Length() > kReplanDistance && !agent->SetMoveTarget(m_target)) {
    return ActionResult::kFailed;
  }

  // Follows the refresh above, so that the search for ladders and doors looks at the path to the
  // current goal.
  if (const int32_t step = InsertRouteStep(*character, *agent); step != kNoRouteStep) return step;

  const float speed = agent->GetVelocity().Length();
  const float rate = character->GetMoveRate();
  // Braking distance plus radius: speed 6 and rate 9 give 36 / 18 = 2, with radius 1 a reach of 3.
  // A rate near zero would divide by almost nothing, so the reach becomes unbounded and the walk
  // ends as done.
  const float reach = rate > kTinyAcceleration ? speed * speed / (2.0f * rate) + m_radius : kUnboundedReach;
  if (reach < agent->GetDistanceToGoal()) return ActionResult::kRunning;
  // The path may end short of the real goal, so the straight distance decides: with a reach of 3,
  // up to 4 away is an arrival and anything more a failure.
  return (agent->GetPosition() - m_target).Length() <= reach + kArrivalSlack ? ActionResult::kDone
                                                                             : ActionResult::kFailed;
}

int32_t CPlayerActionGoto::InsertRouteStep(CTacticalCharacter& character, CTacticalAgent& agent) {
  CCombat* combat = GetCombat();
  const CCombatServices* services = GetCombatServices(combat);
  CRouteSteps* steps = services != nullptr ? services->routeSteps : nullptr;
  if (const uint32_t link = agent.GetOffMeshLink(); link != 0) {
    // A ladder link that no ladder item carries cannot be crossed.
    std::unique_ptr<CPlayerAction> climb = steps != nullptr ? steps->MakeClimb(*combat, character, link) : nullptr;
    if (climb == nullptr) return ActionResult::kFailed;
    AddPreAction(std::move(climb));
    return ActionResult::kRunning;
  }
  const uint32_t polygon = agent.FindPathPolygon(kDoorArea, kDoorFlags, kDoorLookAhead);
  // Unlike a ladder, a door that cannot be looked up does not fail the walk; it goes on as if the
  // way were free.
  if (polygon == 0 || combat == nullptr || steps == nullptr) return kNoRouteStep;
  const CCombatItemDoor* door = combat->FindDoorOnPolygon(polygon);
  if (door == nullptr || door->GetState() != CCombatItem::kStateClosed) return kNoRouteStep;
  std::unique_ptr<CPlayerAction> opening = steps->MakeDoorOpening(*combat, character, door->GetId());
  if (opening == nullptr) return kNoRouteStep;
  AddPreAction(std::move(opening));
  return ActionResult::kRunning;
}

// The agent is stopped here because it holds its own move target and does not depend on this
// action to keep going.
void CPlayerActionGoto::Cancel(CCharacterEventQueue* events) {
  if (CTacticalCharacter* character = Character(); character != nullptr) {
    if (CTacticalAgent* agent = character->GetAgent(); agent != nullptr) agent->Stop();
    character->SetFacingTarget(-1);
  }
  CPlayerAction::Cancel(events);
}

// False for a negative id or a character no longer in the combat; both callers turn that into a
// failure.
bool CPlayerActionIntercept::FollowTarget() {
  const CPlayer* target = m_targetId >= 0 && GetCombat() != nullptr ? GetCombat()->GetPlayerById(m_targetId) : nullptr;
  if (target == nullptr) return false;
  SetTargetPoint(target->GetPosition());
  return true;
}

int32_t CPlayerActionIntercept::Start(CCharacterEventQueue* events) {
  return FollowTarget() ? CPlayerActionGoto::Start(events) : ActionResult::kFailed;
}

// The goal is moved first, so the base Update measures drift and arrival against where the target
// stands now.
int32_t CPlayerActionIntercept::Update(float dt, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  return FollowTarget() ? CPlayerActionGoto::Update(dt, events, listeners) : ActionResult::kFailed;
}

}  // namespace Logic::KS
