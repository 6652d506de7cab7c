/*
 * Turns a behaviour code into the behaviour that carries it out, and answers route queries through
 * the same source interface. Make selects a function by the code and hands it the brain info and,
 * where the function takes one, an argument block recovered from an untyped pointer.
 * GetStandardBehaviours shares one object without fields, so no state passes between calls.
 */
#include "rules/ai/attack.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain.h"
#include "rules/ai/combat_behaviours.h"
#include "rules/ai/cover_behaviours.h"
#include "rules/ai/noise_behaviours.h"
#include "rules/ai/routine_behaviours.h"

namespace Logic::KS {

namespace {

// The caller vouches for the type: the pointer must not be null and must point to the very block
// that the chosen function takes.
template <typename Args>
const Args& As(const void* argument) {
  return *static_cast<const Args*>(argument);
}

// The game's behaviour functions.
class CStandardBehaviours : public CBehaviourSource {
 public:
  CBehaviour Make(BehaviourFn function, int32_t /*priority*/, CBrainInfo& info, const void* argument) override {
    switch (function) {
      case BehaviourFn::kAttack:
        // The attack argument is a single byte and may be absent: null and 0 both give false,
        // another value gives true.
        return Attack(info, argument != nullptr && *static_cast<const uint8_t*>(argument) != 0);
      case BehaviourFn::kTakeAttackPosition: return TakeAttackPosition(info, As<AttackPositionArgs>(argument));
      case BehaviourFn::kMelee: return Melee(info, As<RangeArgs>(argument));
      case BehaviourFn::kBerserk: return Berserk(info, As<RangeArgs>(argument));
      case BehaviourFn::kGrenade: return ThrowGrenade(info);
      case BehaviourFn::kHeal: return Heal(info);
      case BehaviourFn::kTakeCover: return TakeCover(info, As<TakeCoverArgs>(argument));
      case BehaviourFn::kTakeCoverBeforeCombat: return TakeCoverBeforeCombat(info, As<CoverSpotArgs>(argument));
      case BehaviourFn::kTakeCoverByStances: return TakeCoverByStances(info, As<StanceListArgs>(argument));
      case BehaviourFn::kTacticalMove: return TacticalMove(info, As<TacticalMoveArgs>(argument));
      case BehaviourFn::kLookAtNoise: return LookAtNoise(info, As<LookAtNoiseArgs>(argument));
      case BehaviourFn::kInvestigate: return Investigate(info, As<InvestigateArgs>(argument));
      case BehaviourFn::kKeepDistance: return KeepDistance(info, As<KeepDistanceArgs>(argument));
      case BehaviourFn::kFollowRoute: return FollowRoute(info);
      case BehaviourFn::kLeaveMap: return LeaveMap(info);
      case BehaviourFn::kReturnToPost: return ReturnToPost(info);
      case BehaviourFn::kStrollAround: return StrollAround(info, As<StrollArgs>(argument));
      case BehaviourFn::kBeg: return Beg(info);
      case BehaviourFn::kFlee: return Flee(info);
      case BehaviourFn::kCrouchFrightened: return CrouchFrightened(info);
      // A code without a case of its own goes to the brain info as a behaviour id.
      default: return info.MakeBehaviour(GetBehaviourIdOf(function));
    }
  }
  // The qualified name reaches the free function; a plain AdvanceWaypoint(info) would find this
  // method and call itself without end.
  bool AdvanceWaypoint(CBrainInfo& info) override { return Logic::KS::AdvanceWaypoint(info); }
  bool IsRouteFinished(CBrainInfo& info) override { return Logic::KS::IsRouteFinished(info); }
};

}  // namespace

CBehaviourSource& GetStandardBehaviours() {
  static CStandardBehaviours behaviours;
  return behaviours;
}

}  // namespace Logic::KS
