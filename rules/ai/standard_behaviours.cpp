#include "rules/ai/attack.h"
#include "rules/ai/behaviour_args.h"
#include "rules/ai/brain.h"

namespace Logic::KS {

namespace {

// The game's behaviour functions. Those without a builder here offer
// nothing, so the brain passes on to its next offer.
class CStandardBehaviours : public CBehaviourSource {
 public:
  CBehaviour Make(BehaviourFn function, int32_t /*priority*/, CBrainInfo& info, const void* argument) override {
    switch (function) {
      case BehaviourFn::kAttack:
        return Attack(info, argument != nullptr && *static_cast<const uint8_t*>(argument) != 0);
      case BehaviourFn::kTakeAttackPosition:
        return TakeAttackPosition(info, *static_cast<const AttackPositionArgs*>(argument));
      default:
        return info.MakeBehaviour(GetBehaviourIdOf(function));
    }
  }
  bool AdvanceWaypoint(CBrainInfo& /*info*/) override { return false; }
  bool IsRouteFinished(CBrainInfo& /*info*/) override { return false; }
};

}  // namespace

CBehaviourSource& GetStandardBehaviours() {
  static CStandardBehaviours behaviours;
  return behaviours;
}

}  // namespace Logic::KS
