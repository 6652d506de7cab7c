/*
 * Turns each alert state of a character into a series of behaviour offers, with one class per
 * temperament. The handlers do not act themselves: they fill a small argument struct, pass its
 * address with a behaviour function to TryBehaviour, and ignore any outcome, so every offer in a
 * handler is made in code order unless a condition around it fails. They read the assignment and
 * the control through the shared m_info, and Control must be set before a handler that uses the
 * player, the knowledge or line of sight runs. CreateBrain picks the class from the role in the
 * orders.
 */
#include "rules/ai/brain_kinds.h"

#include <cmath>

#include "code_shared/base/random.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/behaviour_utilities.h"
#include "rules/ai/brain_control.h"
#include "rules/campaign/ai_army_controller.h"
#include "rules/tactical/npc_groups.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Fills the vector field of every LookAtNoiseArgs built here, so no handler supplies a vector of
// its own.
const CMatVector3 kZero;

// Fixes the first ReachSearch argument at 0, so handlers vary only the radius and the number of
// tries: Search(20.0f, 15) becomes ReachSearch(0, 20.0f, 15).
ReachSearch Search(float radius, uint32_t tries) { return ReachSearch(0, radius, tries); }

}  // namespace

void CBrainChild::OnUnalerted() {
  // The route is advanced before it is offered, an order that each route-following kind here
  // keeps.
  AdvanceRoute();
  TryBehaviour(1, BehaviourFn::kFollowRoute, nullptr);
  TryBehaviour(1, BehaviourFn::kBeg, nullptr);
  const StrollArgs stroll{30.0f, 0.9f, 3.0f, 7.0f};
  // The argument struct is a local, so the address handed over is valid only until the handler
  // returns. The same holds for every offer with arguments.
  TryBehaviour(1, BehaviourFn::kStrollAround, &stroll);
}

void CBrainChild::OnHeardSth() {
  const LookAtNoiseArgs look{0, kZero, 0.1f, 7.0f, 0};
  TryBehaviour(1, BehaviourFn::kLookAtNoise, &look);
}

void CBrainChild::OnNoticedSth() {
  const InvestigateArgs investigate{1.0f, 300.0f, 5.0f};
  TryBehaviour(1, BehaviourFn::kInvestigate, &investigate);
}

// The child is the only kind that makes offers in this state; the others override the handler with
// an empty body.
void CBrainChild::OnSeenMerc() {
  TryBehaviour(3, BehaviourFn::kBeg, nullptr);
  const KeepDistanceArgs keep{0.0f, 50.0f, 100.0f};
  TryBehaviour(3, BehaviourFn::kKeepDistance, &keep);
}

void CBrainChild::OnNearCombat() {
  const TakeCoverArgs cover{30.0f, 3, 1, 0};
  // Cover is offered ahead of crouching, with the same leading number, so swapping the two lines
  // changes the order in which they are tried.
  TryBehaviour(4, BehaviourFn::kTakeCover, &cover);
  TryBehaviour(4, BehaviourFn::kCrouchFrightened, nullptr);
}

// Flight is the sole offer in all three enemy handlers; only the leading number differs, 5 while
// the enemy is out of range and 2 once it is in range or in contact.
void CBrainChild::OnKnowsEnemyOutRange() { TryBehaviour(5, BehaviourFn::kFlee, nullptr); }
void CBrainChild::OnKnowsEnemyInRange() { TryBehaviour(2, BehaviourFn::kFlee, nullptr); }
void CBrainChild::OnEnemyContact() { TryBehaviour(2, BehaviourFn::kFlee, nullptr); }

void CBrainCivilian::OnUnalerted() {
  AdvanceRoute();
  TryBehaviour(1, BehaviourFn::kFollowRoute, nullptr);
  TryBehaviour(1, BehaviourFn::kBeg, nullptr);
  // The offers match the child's, but the stroll differs in its second and fourth values: 0.0 and
  // 12.0 instead of 0.9 and 7.0.
  const StrollArgs stroll{30.0f, 0.0f, 3.0f, 12.0f};
  TryBehaviour(1, BehaviourFn::kStrollAround, &stroll);
}

void CBrainCivilian::OnHeardSth() {
  const LookAtNoiseArgs look{0, kZero, 0.1f, 5.0f, 0};
  TryBehaviour(1, BehaviourFn::kLookAtNoise, &look);
}

void CBrainCivilian::OnNoticedSth() {
  // The same look as in OnHeardSth, offered with 2 instead of 1. Unlike the child, a civilian is
  // not offered an investigation here.
  const LookAtNoiseArgs look{0, kZero, 0.1f, 5.0f, 0};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainCivilian::OnNearCombat() {
  const TakeCoverArgs cover{30.0f, 3, 1, 0};
  TryBehaviour(3, BehaviourFn::kTakeCover, &cover);
  TryBehaviour(3, BehaviourFn::kCrouchFrightened, nullptr);
}

void CBrainCivilian::OnKnowsEnemyOutRange() { TryBehaviour(4, BehaviourFn::kFlee, nullptr); }
void CBrainCivilian::OnKnowsEnemyInRange() { TryBehaviour(2, BehaviourFn::kFlee, nullptr); }
void CBrainCivilian::OnEnemyContact() { TryBehaviour(2, BehaviourFn::kFlee, nullptr); }

void CBrainWanderer::OnUnalerted() {
  AdvanceRoute();
  TryBehaviour(1, BehaviourFn::kFollowRoute, nullptr);
  // Sits between the two offers on purpose of order: the route is offered first, and only when it
  // is finished is the current behaviour reset, before leaving the map is offered. Leaving is
  // offered on every call, finished or not.
  if (Behaviours().IsRouteFinished(m_info)) m_info.ResetBehaviour();
  TryBehaviour(1, BehaviourFn::kLeaveMap, nullptr);
}

void CBrainWanderer::OnHeardSth() {
  const LookAtNoiseArgs look{0, kZero, 0.1f, 1.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainWanderer::OnNoticedSth() {
  const InvestigateArgs investigate{0.3f, 500.0f, 4.0f};
  TryBehaviour(2, BehaviourFn::kInvestigate, &investigate);
  // The route stays among the offers after the investigation, so noticing something does not take
  // it off the table.
  TryBehaviour(2, BehaviourFn::kFollowRoute, nullptr);
}

// Shares the handler above through a virtual call, so a change to OnNoticedSth, or an override of
// it in a derived class, changes this state too.
void CBrainWanderer::OnNearCombat() { OnNoticedSth(); }

void CBrainWanderer::OnKnowsEnemyOutRange() {
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(20.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
}

// Range makes no difference to a wanderer: both states offer the same move near the enemy.
void CBrainWanderer::OnKnowsEnemyInRange() { OnKnowsEnemyOutRange(); }

void CBrainWanderer::OnEnemyContact() {
  // The combat behaviours are added before the move, so the move comes after them in the order of
  // offers.
  AddCombatBehaviours(1);
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(20.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
}

// Offers a move back to the assigned building whenever the building cannot be shown to be secure,
// and then runs the ordinary update. An override in a derived class has to call this one, or the
// building check is lost.
void CBrainDefenderBase::Update(float seconds) {
  const CBuildingTarget* building = m_info.Assignment.Building;
  // Without a building there is nothing to go back to: the defender fights
  // where it stands.
  if (m_info.Control != nullptr && building != nullptr) {
    // A starting value only: the side is read just when GetBuildingState returns true, because the
    // test below stops at a false known.
    int32_t side = 6;
    bool hostilePresent = false;
    const bool known = m_info.Control->GetBuildingState(*building, side, hostilePresent);
    // All three conditions must hold. An unknown state counts as not secure, so if
    // GetBuildingState returns false the move is offered, just as it is when a hostile is present
    // or the relation to the holding side is not 0.
    const bool secure =
        known && !hostilePresent && m_info.Control->GetSideRelation(side, m_info.Control->GetSide()) == 0;
    if (!secure) {
      const TacticalMoveArgs move = MakeTacticalMove(building->GetPosition(), 0.0f, Search(20.0f, 15), 3);
      TryBehaviour(3, BehaviourFn::kTacticalMove, &move);
    }
  }
  CBrain::Update(seconds);
}

void CBrainDefenderBase::OnUnalerted() {
  AdvanceRoute();
  TryBehaviour(1, BehaviourFn::kFollowRoute, nullptr);
  TryBehaviour(1, BehaviourFn::kReturnToPost, nullptr);
  // The heading becomes a direction in the ground plane: 0 gives (1, 0, 0), and a quarter turn
  // gives (0, 0, 1). The cover spot is built from the guard position and this direction, not from
  // where the defender stands now.
  const float heading = m_info.Assignment.GuardHeading;
  const CoverSpotArgs spot = MakeCoverSpotArgs(m_info.Assignment.GuardPosition,
                                               CMatVector3(std::cos(heading), 0.0f, std::sin(heading)), 20.0f, Armed());
  TryBehaviour(1, BehaviourFn::kTakeCoverBeforeCombat, &spot);
}

void CBrainBuildingDefender::OnHeardSth() {
  // Armed() is asked anew on each call, so the cover arguments follow the character's current
  // state.
  const TakeCoverArgs cover{40.0f, 2, Armed(), 0};
  TryBehaviour(1, BehaviourFn::kTakeCover, &cover);
  const LookAtNoiseArgs look{0, kZero, 0.1f, 7.0f, 1};
  TryBehaviour(1, BehaviourFn::kLookAtNoise, &look);
}

void CBrainBuildingDefender::OnNoticedSth() {
  const TakeCoverArgs cover{60.0f, 2, Armed(), 0};
  TryBehaviour(1, BehaviourFn::kTakeCover, &cover);
  const LookAtNoiseArgs look{1, kZero, 0.1f, 3.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainBuildingDefender::OnNearCombat() {
  const TakeCoverArgs cover{60.0f, 3, Armed(), 0};
  TryBehaviour(1, BehaviourFn::kTakeCover, &cover);
  const LookAtNoiseArgs look{1, kZero, 0.0f, 5.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainBuildingDefender::OnKnowsEnemyOutRange() {
  // The draw comes first in the condition, so one random number is used on every call whatever the
  // stance. Swapping the operands would change the sequence that later draws see.
  if (NextFloat() < 0.1f && m_info.Control->GetPlayer().GetStance() == 0) {
    const StanceListArgs rise{{1, 0}, 1.5f};
    TryBehaviour(3, BehaviourFn::kTakeCoverByStances, &rise);
  }
  // Looked up once and used for both the cover and the move. When it is null, only the stance
  // offers of this handler remain.
  const CAIKnownPlayer* enemy = m_info.Control->GetKnowledge().GetBestByRecency();
  if (enemy != nullptr) {
    const TakeCoverArgs cover{60.0f, 0, 0, 1};
    TryBehaviour(3, BehaviourFn::kTakeCover, &cover);
  }
  const StanceListArgs prone{{0}, 0.0f};
  TryBehaviour(3, BehaviourFn::kTakeCoverByStances, &prone);
  // The null test has to come first, since the line of sight is tested by the enemy's Id. The move
  // aims at the position in the known record.
  if (enemy != nullptr && m_info.Control->TestLineOfSight(enemy->Id) > 0.0f) {
    const TacticalMoveArgs move = MakeTacticalMove(enemy->Position, 50.0f, Search(30.0f, 3), 0);
    TryBehaviour(3, BehaviourFn::kTacticalMove, &move);
  }
}

void CBrainBuildingDefender::OnKnowsEnemyInRange() {
  const TakeCoverArgs cover{60.0f, 2, Armed(), 0};
  TryBehaviour(1, BehaviourFn::kTakeCover, &cover);
  const LookAtNoiseArgs look{1, kZero, 0.0f, 1.0f, 0};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainBuildingDefender::OnEnemyContact() {
  // Passes 0, where the other kinds that call AddCombatBehaviours pass 1.
  AddCombatBehaviours(0);
  const TakeCoverArgs cover{60.0f, 3, Armed(), 0};
  TryBehaviour(3, BehaviourFn::kTakeCover, &cover);
  const LookAtNoiseArgs look{1, kZero, 0.0f, 1.0f, 1};
  TryBehaviour(3, BehaviourFn::kLookAtNoise, &look);
}

void CBrainDefaultDefender::OnHeardSth() {
  // Two different looks frame the cover offer: this one goes first with a leading 1, the second
  // follows the cover with 2 and other values.
  const LookAtNoiseArgs first{1, kZero, 0.0f, 1.0f, 0};
  TryBehaviour(1, BehaviourFn::kLookAtNoise, &first);
  const TakeCoverArgs cover{40.0f, 2, Armed(), 0};
  TryBehaviour(2, BehaviourFn::kTakeCover, &cover);
  const LookAtNoiseArgs second{0, kZero, 0.1f, 5.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &second);
}

void CBrainDefaultDefender::OnNoticedSth() {
  const InvestigateArgs investigate{0.1f, 500.0f, 6.0f};
  TryBehaviour(2, BehaviourFn::kInvestigate, &investigate);
  const LookAtNoiseArgs look{0, kZero, 0.1f, 3.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainDefaultDefender::OnNearCombat() {
  const InvestigateArgs investigate{0.1f, 300.0f, 1.0f};
  TryBehaviour(2, BehaviourFn::kInvestigate, &investigate);
  const LookAtNoiseArgs look{1, kZero, 0.0f, 4.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainDefaultDefender::OnKnowsEnemyOutRange() {
  const TakeCoverArgs cover{70.0f, 2, 0, 1};
  TryBehaviour(2, BehaviourFn::kTakeCover, &cover);
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(10.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
}

void CBrainDefaultDefender::OnKnowsEnemyInRange() {
  const TakeCoverArgs cover{70.0f, 3, 0, 0};
  TryBehaviour(2, BehaviourFn::kTakeCover, &cover);
  // The search is wider than in the out-of-range state, radius 50 instead of 10, with the same 15
  // tries.
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(50.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
  const LookAtNoiseArgs look{1, kZero, 0.0f, 1.0f, 0};
  TryBehaviour(3, BehaviourFn::kLookAtNoise, &look);
}

void CBrainDefaultDefender::OnEnemyContact() {
  AddCombatBehaviours(1);
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(50.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
}

// This kind derives from CBrain directly, so it makes its own route and post offers and has no
// building check in its update. A look at noise takes the place of the cover spot that the other
// defenders get.
void CBrainSelfDefender::OnUnalerted() {
  AdvanceRoute();
  TryBehaviour(1, BehaviourFn::kFollowRoute, nullptr);
  TryBehaviour(1, BehaviourFn::kReturnToPost, nullptr);
  const LookAtNoiseArgs look{0, kZero, 0.2f, 5.0f, 1};
  TryBehaviour(1, BehaviourFn::kLookAtNoise, &look);
}

void CBrainSelfDefender::OnHeardSth() {
  const LookAtNoiseArgs look{0, kZero, 0.2f, 5.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainSelfDefender::OnNoticedSth() {
  const LookAtNoiseArgs look{1, kZero, 0.2f, 5.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainSelfDefender::OnNearCombat() {
  const LookAtNoiseArgs look{1, kZero, 0.1f, 1.0f, 1};
  TryBehaviour(2, BehaviourFn::kLookAtNoise, &look);
}

void CBrainSelfDefender::OnKnowsEnemyOutRange() {
  const TakeCoverArgs cover{40.0f, 2, Armed(), 1};
  TryBehaviour(2, BehaviourFn::kTakeCover, &cover);
}

void CBrainSelfDefender::OnKnowsEnemyInRange() {
  const TakeCoverArgs cover{70.0f, 3, 0, 0};
  TryBehaviour(2, BehaviourFn::kTakeCover, &cover);
}

void CBrainSelfDefender::OnEnemyContact() {
  AddCombatBehaviours(1);
  // The attack position is given the character's own position at the time of the call, together
  // with 80.
  const AttackPositionArgs position{m_info.Control->GetPlayer().GetPosition(), 80.0f};
  TryBehaviour(3, BehaviourFn::kTakeAttackPosition, &position);
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(10.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
}

void CBrainBuildingAttacker::OnUnalerted() {
  // An attacker without a building gets no offer at all while unalerted; the alerted states fall
  // back on its own position instead.
  if (m_info.Assignment.Building == nullptr) return;
  const TacticalMoveArgs move = MakeTacticalMove(m_info.Assignment.Building->GetPosition(), 0.0f, Search(50.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
}

void CBrainBuildingAttacker::OfferAdvance() {
  // The investigation is offered only when the draw is below 0.2, while the move below is offered
  // on every call.
  if (NextFloat() < 0.2f) {
    const InvestigateArgs investigate{0.2f, 100.0f, 1.0f};
    TryBehaviour(1, BehaviourFn::kInvestigate, &investigate);
  }
  const CBuildingTarget* building = m_info.Assignment.Building;
  // Without a building the target is the attacker's own position, so the move is still built, with
  // a search radius of 25 around where it stands.
  const CMatVector3 target = building != nullptr ? building->GetPosition() : m_info.Control->GetPlayer().GetPosition();
  const TacticalMoveArgs move = MakeTacticalMove(target, 0.0f, Search(25.0f, 15), 0);
  TryBehaviour(1, BehaviourFn::kTacticalMove, &move);
}

void CBrainBuildingAttacker::OnHeardSth() { OfferAdvance(); }
void CBrainBuildingAttacker::OnNoticedSth() { OfferAdvance(); }

// Common offers for three states, which differ only in how wide the move near the enemy is
// searched: 50 near combat and out of range, 30 in range. The radius does not touch the attack
// position, which stays at 50.
void CBrainBuildingAttacker::OfferEngage(float searchRadius) {
  const AttackPositionArgs position{m_info.Control->GetPlayer().GetPosition(), 50.0f};
  TryBehaviour(2, BehaviourFn::kTakeAttackPosition, &position);
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(searchRadius, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
  const LookAtNoiseArgs look{1, kZero, 0.0f, 1.0f, 0};
  TryBehaviour(3, BehaviourFn::kLookAtNoise, &look);
}

void CBrainBuildingAttacker::OnNearCombat() { OfferEngage(50.0f); }
void CBrainBuildingAttacker::OnKnowsEnemyOutRange() { OfferEngage(50.0f); }
void CBrainBuildingAttacker::OnKnowsEnemyInRange() { OfferEngage(30.0f); }

void CBrainBuildingAttacker::OnEnemyContact() {
  AddCombatBehaviours(1);
  const AttackPositionArgs position{m_info.Control->GetPlayer().GetPosition(), 100.0f};
  TryBehaviour(3, BehaviourFn::kTakeAttackPosition, &position);
  const TacticalMoveArgs move = MakeTacticalMoveNearEnemy(m_info, 70.0f, Search(20.0f, 15), 0);
  TryBehaviour(2, BehaviourFn::kTacticalMove, &move);
  // An attacker sent without a building has none to fall back on.
  if (m_info.Assignment.Building != nullptr) {
    // A second tactical move with the same leading number, this time towards the building, offered
    // after the one near the enemy.
    const TacticalMoveArgs back =
        MakeTacticalMove(m_info.Assignment.Building->GetPosition(), 70.0f, Search(50.0f, 15), 0);
    TryBehaviour(2, BehaviourFn::kTacticalMove, &back);
  }
}

// The caller owns the returned brain and must be ready for null, which is what a role without a
// case gives.
std::unique_ptr<CBrain> CreateBrain(const CBrainInfo& info) {
  switch (info.Orders.Role) {
    case Role::kAttacker: return std::make_unique<CBrainBuildingAttacker>(info);
    case Role::kBuildingDefender: return std::make_unique<CBrainBuildingDefender>(info);
    case Role::kAreaDefender: return std::make_unique<CBrainDefaultDefender>(info);
    case Role::kSelfDefender: return std::make_unique<CBrainSelfDefender>(info);
    case Role::kWanderer: return std::make_unique<CBrainWanderer>(info);
    case Role::kChild: return std::make_unique<CBrainChild>(info);
    // Militia deliberately falls through to the civilian brain, so changes to CBrainCivilian
    // affect both roles.
    case Role::kMilitia:
    case Role::kCivilian: return std::make_unique<CBrainCivilian>(info);
    default: return nullptr;
  }
}

}  // namespace Logic::KS
