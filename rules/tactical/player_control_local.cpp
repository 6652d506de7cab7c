/*
 * Makes an idle character walk aside and back when another character of kSidePlayer has approached
 * it. TryGiveWay turns the latest approach into two queued walks, which the base class Update then
 * runs like other orders. m_steppingAside and append mode stay set until an update finds the
 * player without an action; only then are the approaches cleared.
 */
#include "rules/tactical/player_control_local.h"

#include "rules/campaign/combat.h"
#include "rules/campaign/side_relations.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_make_way.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr int32_t kStepAsideMode = 1;
constexpr float kStepAsideRadius = 1.5f;

}  // namespace

// Needs at least one approach, since it reads back(); Update checks that first.
void CPlayerControlLocal::TryGiveWay(CCombat& combat) {
  CTacticalPlayer& player = GetPlayer();
  CPlayerMakeWay& makeWay = player.GetMakeWay();
  const CPlayerMakeWay::ApproachEntry entry = makeWay.GetApproaches().back();
  auto* requester = dynamic_cast<CTacticalPlayer*>(combat.GetPlayerById(static_cast<int32_t>(entry.characterId)));
  if (requester == nullptr) return;
  const int32_t ownId = player.GetWorldCharacter().GetId();
  const int32_t requesterId = requester->GetWorldCharacter().GetId();
  if (requester->GetWorldCharacter().GetSide() != kSidePlayer) return;
  // Of two characters walking into each other, the one with the lower id
  // yields: the other waits.
  if (requester->GetMakeWay().HasApproachFrom(static_cast<uint32_t>(ownId)) && requesterId < ownId) return;
  CMatVector3 place;
  const CMatVector3 home = player.GetPosition();
  if (!FindStepAsidePosition(combat, home, entry, place)) return;
  // Without append mode the second QueueGoto would drop a cancellable first walk and leave only
  // the walk home.
  SetAppendMode(true);
  makeWay.MarkApproachHandled(entry.characterId);
  QueueGoto(place, kStepAsideMode, kStepAsideRadius);
  QueueGoto(home, kStepAsideMode, kStepAsideRadius);
  makeWay.MarkApproachHandled(entry.characterId);
  m_steppingAside = true;
}

void CPlayerControlLocal::Update(float dt, CCombat& combat) {
  CTacticalPlayer& player = GetPlayer();
  const bool idle = GetCurrentCommand().GetKind() == CommandKind::kNone && GetQueue().empty();
  if (!player.GetMakeWay().GetApproaches().empty() && idle && !m_steppingAside) {
    // The walk aside was just queued; it has not started yet.
    TryGiveWay(combat);
  } else if (m_steppingAside && !player.HasAction()) {
    SetAppendMode(false);
    m_steppingAside = false;
    player.GetMakeWay().ClearApproaches();
  }
  // Runs last so that a walk queued above can start in this same update.
  CPlayerControlQueue::Update(dt, combat);
}

}  // namespace Logic::KS
