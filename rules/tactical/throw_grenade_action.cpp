/*
 * Runs a grenade throw as a timed action with preparation steps queued around it. Start queues the
 * walk, the turn and, if needed, putting the launcher away; Update counts down to the release
 * moment, and Release spends the item and launches the grenade. The m_thrown flag separates the
 * two halves: before it is set the throw can be rewound by Reset, afterwards only the remaining
 * time is left to run.
 */
#include "rules/tactical/throw_grenade_action.h"

#include <memory>

#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/combat_item_grenade.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/ordnance_item.h"
#include "rules/tactical/player_listener.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/rotate_action.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr int32_t kThrowItemDataGrenade = 1;
constexpr int32_t kThrowArmamentLauncher = 0;
constexpr int32_t kThrowArmamentNone = 4;
constexpr int32_t kThrowCounterGrenades = 1;

// Statistics counter of each grenade kind thrown (1 smoke to 4 tear gas).
int32_t ThrowCounter(int32_t grenadeKind) {
  switch (grenadeKind) {
    case CCombatItemGrenade::kGrenadeSmoke: return 4;
    case CCombatItemGrenade::kGrenadeStun: return 2;
    case CCombatItemGrenade::kGrenadeFragmentation: return 3;
    case CCombatItemGrenade::kGrenadeTearGas: return 5;
    default: return -1;
  }
}

}  // namespace

// A stance outside 0 to 3 uses the row for stance 2, so stance 7 with column 1 gives 1.83.
float CPlayerActionThrowGrenade::Timing(int32_t stance, int32_t column) {
  const int32_t row = stance >= 0 && stance <= 3 ? stance : 2;
  return kTiming[row][column];
}

// Near or far is measured from the throwing position, not from where the character stands now, and
// exactly 100 counts as far. The test appears twice because the base class is initialized before
// m_far exists. m_releaseCountdown reads m_far, so m_far must stay declared ahead of it. At stance
// 2 and 120 units, the duration is 1.83 and the release comes at 1.4.
CPlayerActionThrowGrenade::CPlayerActionThrowGrenade(COrdnanceServices& services, CTacticalPlayer* player,
                                                     const CMatVector3& throwingPosition,
                                                     const CMatVector3& targetPoint, float throwAngle)
    : CPlayerAction(&services.combat, player, ActionType::kThrowGrenade,
                    Timing(player->GetStance(), (throwingPosition - targetPoint).Length() >= kFarThrow ? 1 : 0)),
      m_services(services), m_character(player), m_far((throwingPosition - targetPoint).Length() >= kFarThrow ? 1 : 0),
      m_throwingPosition(throwingPosition), m_targetPoint(targetPoint), m_throwAngle(throwAngle),
      m_releaseCountdown(Timing(player->GetStance(), 2 + m_far)) {}

const CItemRecord* CPlayerActionThrowGrenade::HandGrenade() const {
  const CItemRecord* record =
      m_character->GetWorldCharacter().GetInventory().GetItemRecord(CWorldCharacterInventory::kSlotHand, 0);
  const CItemUsesData* data = record != nullptr ? record->GetItemData() : nullptr;
  return data != nullptr && data->itemKind == kThrowItemDataGrenade ? record : nullptr;
}

int32_t CPlayerActionThrowGrenade::Start(CCharacterEventQueue* /*events*/) {
  // Checked before anything is queued, so a character without a grenade does not walk off for
  // nothing.
  if (HandGrenade() == nullptr) return ActionResult::kFailed;
  CCombat* combat = GetCombat();
  AddPreAction(std::make_unique<CPlayerActionGoto>(combat, m_character, m_throwingPosition, 0, kArrivalRadius));
  AddPreAction(std::make_unique<CPlayerActionRotateTo>(combat, m_character, m_targetPoint));
  // Only the launcher is put away for the throw, and the post-action takes it up again afterwards.
  // Other armaments stay as they are.
  if (m_character->GetArmament() == kThrowArmamentLauncher) {
    AddPreAction(std::make_unique<CPlayerActionChangeArmament>(combat, m_character, kThrowArmamentNone));
    AddPostAction(std::make_unique<CPlayerActionChangeArmament>(combat, m_character, kThrowArmamentLauncher));
  }
  return ActionResult::kRunning;
}

int32_t CPlayerActionThrowGrenade::Update(float dt, CCharacterEventQueue* /*events*/,
                                          const PlayerListeners& listeners) {
  NotifyListenersOnce(listeners);
  if (!m_thrown) {
    m_releaseCountdown -= dt;
    // Comes before the finish test, so a step that also ends the action can still throw. The
    // margin is small: a near throw at stance 2 releases at 1.2 of 1.23.
    if (m_releaseCountdown < 0.0f && !Release()) return ActionResult::kFailed;
  }
  return IsFinished() ? ActionResult::kDone : ActionResult::kRunning;
}

// Each check that can fail comes before the grenade is created, and the item is spent last among
// them, so a failed throw costs nothing.
bool CPlayerActionThrowGrenade::Release() {
  // Looked up again because the hand may have changed since Start.
  const CItemRecord* record = HandGrenade();
  if (record == nullptr) return false;
  CPlayerPose pose = m_character->MakePose();
  // The snapshot is turned to face the target exactly, so the release point does not depend on how
  // precisely the character finished its turn.
  pose.LookAt(m_targetPoint);
  const CMatVector3 release = pose.GetBodyPoint(CPlayerPose::kThrowRelease, true);
  const CMatVector3 launch = CCombatRayCaster::ComputeThrowVelocity(release, m_targetPoint, m_throwAngle);
  // No real arc reaches the target: nothing leaves the hand.
  if (!(launch.LengthSquared() > 0.0f)) return false;
  // Kind and index are copied out first, so the record is not read again once its use has been
  // consumed.
  const int32_t grenadeKind = record->GetItemData()->subType;
  const int32_t itemIndex = record->GetItemIndex();
  CWorldCharacter& thrower = m_character->GetWorldCharacter();
  if (!thrower.GetInventory().ConsumeUse(CWorldCharacterInventory::kSlotHand, 0)) return false;
  auto& grenade = CreateGrenade(m_services, grenadeKind, thrower.GetSide(), thrower.GetId(), itemIndex, release);
  grenade.SetVelocity(launch * kLaunchForceFactor);
  thrower.GetStatistics().Add(kThrowCounterGrenades, 1);
  thrower.GetStatistics().Add(ThrowCounter(grenadeKind), 1);
  m_thrown = true;
  return true;
}

// Once the grenade is gone, a rewind would throw a second one, so the action only runs out its
// time. Before that, the countdown restarts for the stance held now: a far throw that began at
// stance 2 with 1.4 restarts at 1.3 from stance 1.
void CPlayerActionThrowGrenade::Reset(CCharacterEventQueue* events) {
  if (m_thrown) {
    RunOutTime();
    return;
  }
  m_releaseCountdown = Timing(m_character->GetStance(), 2 + m_far);
  CPlayerAction::Reset(events);
}

void CPlayerActionThrowGrenade::NotifyListener(CPlayerListener& listener) { listener.OnThrow(m_far != 0); }

}  // namespace Logic::KS
