/*
 * Builds the melee, berserk, healing and grenade behaviours as lists of player commands. Each
 * starts from an empty behaviour made by the brain info and adds commands only when a target is
 * found, so an empty list means there is nothing to do. Targets come from the character's own
 * knowledge or from queries to the behaviour world, and without that world no commands are added.
 * The grenade path narrows known enemies to targets, then to throw spots, then to arcs that are
 * clear.
 */
#include "rules/ai/combat_behaviours.h"

#include <cmath>

#include "code_shared/navigation/mesh.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/behaviour_utilities.h"
#include "rules/ai/behaviour_world.h"
#include "rules/ai/brain_control.h"
#include "rules/campaign/side_relations.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// A record must be younger than this to be a melee target; berserk accepts records up to three
// times as old.
constexpr float kMeleeAge = 1.0f;
constexpr float kBerserkAge = 3.0f;
constexpr float kHealRadius = 100.0f;
constexpr float kHealRatio = 0.8f;
constexpr float kFriendClearance = 50.0f;
constexpr int32_t kEventGrenadeThrown = 75;
constexpr float kGrenadeEventDelay = 0.2f;
// The AI's throws leave at a quarter turn of elevation (pi/4).
constexpr float kGrenadeElevation = 0.7853982f;
// Each ray reaches only this far from its release point, so one check covers just the near end of
// a long throw.
constexpr float kArcLength = 70.0f;
constexpr int32_t kArcRays = 8;
constexpr int32_t kArcQueryKind = 5;

}  // namespace

const CAIKnownPlayer* FindNearestReachableByRelation(CBrainInfo& info, float maxAge, float maxDistance, int32_t side,
                                                     int32_t relation) {
  CBrainControl& control = *info.Control;
  // The world supplies the path lengths, so without it nobody can be called reachable.
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (world == nullptr) return nullptr;
  const CAIKnowledgeView& knowledge = control.GetKnowledge();
  const CMatVector3 own = control.GetPlayer().GetPosition();
  const CAIKnownPlayer* best = nullptr;
  float bestLength = CBehaviourWorld::kUnreachable;
  for (int32_t i = 0; i < knowledge.GetKnownPlayerCount(); ++i) {
    const CAIKnownPlayer& record = knowledge.GetKnownPlayer(i);
    // The fallen are nobody to go after.
    if ((record.StateFlags & (CAIKnownPlayer::kFlagDead | CAIKnownPlayer::kFlagDowned)) != 0) continue;
    if (control.GetSideRelation(side, record.Side) != relation) continue;
    // Written as negated comparisons, so a record exactly at either limit is refused, and so is
    // one whose age or distance is not a number.
    if (!(record.Age < maxAge) || !((record.Position - own).Length() < maxDistance)) continue;
    // The path is asked for last, only for records that passed every other test.
    const float length = world->GetPathLengthTo(record.Position);
    // Starting from kUnreachable with a strict comparison means a path of that length is never
    // chosen. Of two equally long paths, the earlier record wins.
    if (length < bestLength) {
      bestLength = length;
      best = &record;
    }
  }
  return best;
}

CBehaviour Melee(CBrainInfo& info, const RangeArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kMelee);
  const CAIKnownPlayer* target =
      FindNearestReachableByRelation(info, kMeleeAge, args.Range, info.Control->GetSide(), kRelationHostile);
  if (target != nullptr) behaviour.Commands.push_back(CPlayerCommand::MakeMeleeAttack(target->Id, 1));
  return behaviour;
}

CBehaviour Berserk(CBrainInfo& info, const RangeArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kBerserk);
  const CAIKnownPlayer* target =
      FindNearestReachableByRelation(info, kBerserkAge, args.Range, info.Control->GetSide(), kRelationHostile);
  if (target != nullptr) {
    // The stance command is queued ahead of the intercept.
    behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(2));
    behaviour.Commands.push_back(CPlayerCommand::MakeIntercept(target->Id, 0, 10.0f));
  }
  return behaviour;
}

CBehaviour Heal(CBrainInfo& info) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kHeal);
  CBrainControl& control = *info.Control;
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (world == nullptr) return behaviour;
  // Healing oneself comes before any friend and ends the search.
  if ((world->GetOwnStateFlags() & CBehaviourWorld::kStateSelfHeal) != 0) {
    behaviour.Commands.push_back(CPlayerCommand::MakeHeal(control.GetCharacterId()));
    return behaviour;
  }
  std::vector<CAINearbyCharacter> friends;
  world->QueryCharacters(control.GetPlayer().GetPosition(), kHealRadius, control.GetSide(), kRelationFriendly,
                         CBehaviourWorld::kStateDead, friends);
  int32_t chosen = -1;
  float lowest = kHealRatio;
  for (const CAINearbyCharacter& other : friends) {
    // The first downed friend in the list is taken at once, even if a weaker standing one was
    // already chosen.
    if ((other.StateFlags & CBehaviourWorld::kStateDowned) != 0) {
      chosen = other.Id;
      break;
    }
    // Keeps the division below away from a zero maximum.
    if (other.PoolMaximum <= 0) continue;
    // Health is rounded to the nearest whole number first. With a maximum of 100, 79.6 rounds to
    // 80 and gives 0.8, which is not below the limit; 79.4 rounds to 79 and qualifies.
    const float ratio = std::floor(other.Health + 0.5f) / static_cast<float>(other.PoolMaximum);
    if (ratio < lowest) {
      lowest = ratio;
      chosen = other.Id;
    }
  }
  if (chosen != -1) behaviour.Commands.push_back(CPlayerCommand::MakeHeal(chosen));
  return behaviour;
}

bool IsGrenadeTarget(CBrainInfo& info, const CMatVector3& position) {
  CBrainControl& control = *info.Control;
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (world == nullptr) return false;
  // A target exactly at the throw range is still accepted. The friends are then looked for around
  // the target, not around the thrower.
  if ((position - control.GetPlayer().GetPosition()).Length() > world->GetThrowRange()) return false;
  std::vector<CAINearbyCharacter> friends;
  world->QueryCharacters(position, kFriendClearance, control.GetSide(), kRelationFriendly,
                         CBehaviourWorld::kStateDowned | CBehaviourWorld::kStateDead, friends);
  return friends.empty();
}

std::vector<CMatVector3> CollectGrenadeTargets(CBrainInfo& info) {
  CBrainControl& control = *info.Control;
  const CAIKnowledgeView& knowledge = control.GetKnowledge();
  std::vector<CMatVector3> targets;
  // Targets keep the order of the knowledge, and ThrowGrenade takes the first that works, so this
  // order decides between them. The age of a record is not considered.
  for (int32_t i = 0; i < knowledge.GetKnownPlayerCount(); ++i) {
    const CAIKnownPlayer& record = knowledge.GetKnownPlayer(i);
    if (control.GetSideRelation(record.Side, control.GetSide()) != kRelationHostile) continue;
    if ((record.StateFlags & (CAIKnownPlayer::kFlagDead | CAIKnownPlayer::kFlagDowned)) != 0) continue;
    if (IsGrenadeTarget(info, record.Position)) targets.push_back(record.Position);
  }
  return targets;
}

std::vector<CMatVector3> CollectThrowSpots(CNavMesh* mesh, const CMatVector3& own, const CMatVector3& target) {
  std::vector<CMatVector3> spots{own};
  CMatVector3 away = own - target;
  const float length = away.Length();
  // Skipped when thrower and target all but coincide, where dividing by the length would blow up.
  // Otherwise, with own at (30, 0, 0) and the target at the origin, the direction is (1, 0, 0) and
  // the steps lead to x = 40 and x = 50.
  if (length >= kAIEpsilon) away = away * (1.0f / length);
  if (mesh == nullptr) return spots;
  for (const float step : {10.0f, 20.0f}) {
    const CMatVector3 spot = own + away * step;
    if (IsDirectlyWalkable(*mesh, own, spot)) spots.push_back(spot);
  }
  return spots;
}

bool IsThrowArcClear(CBrainInfo& info, const CMatVector3& from, const CMatVector3& to) {
  CBehaviourWorld* world = info.Control->GetBehaviourWorld();
  if (world == nullptr) return false;
  CMatVector3 flat = to - from;
  flat.y = 0.0f;
  // With no horizontal distance there is no direction to tilt towards, and the axis below could
  // not be formed.
  if (flat.Length() < kAIEpsilon) return false;
  flat = flat.GetNormalized();
  const CMatVector3 axis = flat.CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f)).GetNormalized();
  // The cross product turns the vertical away from B about this axis, so the
  // tilt towards B is the negative angle.
  CMatVector3 direction = RotateAboutAxis(CMatVector3(0.0f, 1.0f, 0.0f), axis, -15.0f * kAIDegrees);
  CPlayerPose pose(info.Control->GetCharacterId(), from, 2, to - from);
  // The release point is read from the pose, so the pose has to be aimed first.
  pose.LookAt(to);
  const CMatVector3 release = pose.GetBodyPoint(CPlayerPose::kThrowRelease, true);
  for (int32_t ray = 0; ray < kArcRays; ++ray) {
    if (world->IsSegmentBlocked(kArcQueryKind, release, release + direction * kArcLength)) return false;
    // Turned after each test, so the rays stand at 15, 20 and so on up to 50 degrees; the turn
    // after the eighth is not used.
    direction = RotateAboutAxis(direction, axis, -5.0f * kAIDegrees).GetNormalized();
  }
  return true;
}

CBehaviour ThrowGrenade(CBrainInfo& info) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kGrenade);
  CBrainControl& control = *info.Control;
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (world == nullptr) return behaviour;
  const CMatVector3 own = control.GetPlayer().GetPosition();
  for (const CMatVector3& target : CollectGrenadeTargets(info)) {
    for (const CMatVector3& spot : CollectThrowSpots(control.GetNavMesh(), own, target)) {
      // The second call swaps the ends and so tests the arc near the target, which the first may
      // not reach. Nothing has been queued or posted yet, so a blocked pair simply moves on to the
      // next spot.
      if (!IsThrowArcClear(info, spot, target) || !IsThrowArcClear(info, target, spot)) continue;
      // The walk to the spot is queued before the throw, even when the spot is the character's own
      // place.
      behaviour.Commands.push_back(CPlayerCommand::MakeGoto(spot, 1, 1.5f));
      // Both arcs are clear already: the throw takes a quarter turn of
      // elevation (the player's throw searches its own).
      behaviour.Commands.push_back(CPlayerCommand::MakeThrowGrenade(spot, target, kGrenadeElevation));
      // The event is posted and the flag set while the behaviour is being built, and only when a
      // throw was found. Calling this function just to ask whether a throw is possible would
      // therefore have side effects.
      world->PostEvent(kEventGrenadeThrown, kGrenadeEventDelay);
      info.GrenadeThrown = true;
      return behaviour;
    }
  }
  return behaviour;
}

}  // namespace Logic::KS
