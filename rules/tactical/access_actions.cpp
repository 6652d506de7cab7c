/*
 * Carries out the actions in which a character goes up to a container or a partner, or shouts for
 * help. Start checks what the action needs and queues the approach, turn or stance as pre-actions;
 * Update then does the act and posts its event. Targets are kept as ids and looked up again in
 * Update, because they may have gone in the meantime. Loot and meeting end in their first
 * successful Update, while the shout runs until its duration is over.
 */
#include "rules/tactical/access_actions.h"

#include <cmath>
#include <memory>
#include <vector>

#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/perception_sensor.h"
#include "rules/tactical/access_point.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/stance_actions.h"
#include "rules/tactical/tactical_character.h"

namespace Logic::KS {

namespace access_actions_detail {

constexpr float kContainerApproach = 1.5f;
constexpr float kTinyLength = 1.1920929e-7f;
constexpr int32_t kEventLoot = 19;
constexpr int32_t kEventCallHelp = 74;

}  // namespace access_actions_detail

using namespace access_actions_detail;

int32_t CPlayerActionAccessContainer::Start(CCharacterEventQueue* /*events*/) {
  auto* character = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  const CCombatItem* item = GetCombat() != nullptr ? GetCombat()->GetCombatItemById(m_itemId) : nullptr;
  if (character == nullptr || item == nullptr || item->GetKind() != CCombatItem::kKindContainer) {
    return ActionResult::kFailed;
  }
  std::vector<CMatRay> points;
  // Each ray's origin is the place to stand. Its direction is used as a point to face, not as a
  // vector, which is why the origin is subtracted from it below.
  item->GetAccessPoints(points);
  CMatRay chosen;
  if (!ChooseAccessPoint(*character, points, chosen)) return ActionResult::kFailed;
  AddPreAction(std::make_unique<CPlayerActionGoto>(GetCombat(), character, chosen.origin, 0, kContainerApproach));
  const float dx = chosen.direction.x - chosen.origin.x;
  const float dz = chosen.direction.z - chosen.origin.z;
  // A heap is faced where it lies; a fixture is stood before already facing.
  if (std::sqrt(dx * dx + dz * dz) <= kTinyLength) {
    AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), character, chosen.direction));
  }
  // With the stand point at height 0, a facing point at 5 is below the limit of 8 and makes the
  // character duck; at 8 it keeps its stance.
  if (chosen.direction.y - chosen.origin.y < kDuckBelow) {
    AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), character, 1));
    // The stance is read now, before the duck has run, so the post-action restores the one held
    // when the action started.
    AddPostAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), character, character->GetStance()));
  }
  return ActionResult::kRunning;
}

int32_t CPlayerActionAccessContainer::Update(float /*dt*/, CCharacterEventQueue* events,
                                             const PlayerListeners& /*listeners*/) {
  if (GetCombat()->GetContainerById(m_itemId) == nullptr) return ActionResult::kFailed;
  PostEvent(events, kEventLoot, true, m_itemId);
  return ActionResult::kDone;
}

int32_t CPlayerActionMeetPartner::Start(CCharacterEventQueue* /*events*/) {
  auto* character = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  if (character == nullptr || GetCombat() == nullptr || GetCombat()->GetPlayerById(m_partnerId) == nullptr) {
    return ActionResult::kFailed;
  }
  // The approach is given the partner's id and not a fixed point, since the partner may move
  // meanwhile. The turn is queued after it, so that it is made from the final position.
  AddPreAction(std::make_unique<CPlayerActionIntercept>(GetCombat(), character, m_partnerId, 0, kApproachRadius));
  if (m_face) AddPreAction(std::make_unique<CPlayerActionRotateTo>(GetCombat(), character, m_partnerId));
  return ActionResult::kRunning;
}

int32_t CPlayerActionMeetPartner::Update(float /*dt*/, CCharacterEventQueue* events,
                                         const PlayerListeners& /*listeners*/) {
  CPlayer* partner = GetCombat()->GetPlayerById(m_partnerId);
  if (partner == nullptr) return ActionResult::kFailed;
  // The event comes from the derived class: 20 for a trade, kEventTalk for a conversation.
  PostEvent(events, m_event, true, m_partnerId);
  // The one spoken to knows who spoke; a trade partner is not told so.
  auto* listener = dynamic_cast<CTacticalCharacter*>(partner);
  if (m_event == CPlayerActionCommunicate::kEventTalk && listener != nullptr && GetPlayer() != nullptr) {
    listener->GetPerceptionSensor().NoticeCharacter(1, *GetPlayer());
  }
  return ActionResult::kDone;
}

int32_t CPlayerActionCallHelp::Start(CCharacterEventQueue* /*events*/) {
  auto* character = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  if (character == nullptr) return ActionResult::kFailed;
  AddPreAction(std::make_unique<CPlayerActionTakeStance>(GetCombat(), character, 2));
  return ActionResult::kRunning;
}

int32_t CPlayerActionCallHelp::Update(float /*dt*/, CCharacterEventQueue* events, const PlayerListeners& listeners) {
  auto* character = dynamic_cast<CTacticalCharacter*>(GetPlayer());
  if (character == nullptr) return ActionResult::kFailed;
  NotifyListenersOnce(listeners);
  // The noise is added in every update of the shout, the last one included, whereas the hearers
  // below are told only once, at its end.
  character->AddStimulus(kNoise, 1.0f);
  if (!IsFinished()) return ActionResult::kRunning;
  PostEvent(events, kEventCallHelp, false);
  // Everyone near enough hears the caller, whatever its side; the dead
  // do not.
  std::vector<CPlayer*> near;
  GetCombat()->QueryPlayersInRadius(character->GetGroundPosition(), kReach, near, CCombat::kGridMaskAll,
                                    CSideFilter{kSideNone, kRelationAny}, CWorldCharacter::kFlagDead);
  for (CPlayer* other : near) {
    auto* hearer = dynamic_cast<CTacticalCharacter*>(other);
    if (hearer == nullptr || hearer == character) continue;
    // The exact distance decides, and the limit is exclusive: a hearer at 149 notices the caller,
    // one at exactly 150 does not.
    if ((hearer->GetGroundPosition() - character->GetGroundPosition()).Length() >= kReach) continue;
    hearer->GetPerceptionSensor().NoticeCharacter(0, *character);
  }
  return ActionResult::kDone;
}

void CPlayerActionCallHelp::NotifyListener(CPlayerListener& listener) { listener.OnCallHelp(); }

}  // namespace Logic::KS
