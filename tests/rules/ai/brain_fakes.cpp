/*
 * Turns every behaviour offered to the recorder into one line of text with its priority, name and
 * arguments, so that a decision can be checked by comparing strings. Make appends that line to
 * offers, then returns a behaviour that has a command only if its function is listed in yielding.
 * The argument arrives as an untyped pointer and is read according to the function, so the two
 * must match.
 */
#include "tests/rules/ai/brain_fakes.h"

#include <algorithm>
#include <cstdio>

#include "rules/ai/behaviour_args.h"

namespace ai_test {

namespace {

using Logic::KS::BehaviourFn;

// Indexed by the numeric value of BehaviourFn, so the order has to follow the enumeration, and a
// new value needs its name at the same index or the lookup reads the wrong entry or past the end.
const char* const kNames[] = {"Attack",      "Berserk",   "Melee",        "Grenade",      "Heal",
                              "Investigate", "Stroll",    "KeepDistance", "FollowRoute",  "LeaveMap",
                              "Beg",         "Flee",      "Crouch",       "LookAtNoise",  "TacticalMove",
                              "CoverBefore", "TakeCover", "CoverStances", "ReturnToPost", "AttackPosition"};

// The values pass through C variable arguments, so they must be plain types that fit the format; a
// std::string has to be joined on outside. Text beyond 255 characters is cut off.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Vector(const CMatVector3& v) { return Format("(%g %g %g)", v.x, v.y, v.z); }

// Non-empty results start with a space, so Make can append them straight after the name; a null
// argument adds nothing.
std::string Arguments(BehaviourFn function, const void* argument) {
  using namespace Logic::KS;
  if (argument == nullptr) return "";
  switch (function) {
    case BehaviourFn::kMelee:
    case BehaviourFn::kBerserk: return Format(" %g", static_cast<const RangeArgs*>(argument)->Range);
    // The flag is read as a single byte and widened to int for printing.
    case BehaviourFn::kAttack: return Format(" %d", *static_cast<const uint8_t*>(argument));
    case BehaviourFn::kTakeAttackPosition: {
      const auto* a = static_cast<const AttackPositionArgs*>(argument);
      return " " + Vector(a->Center) + Format(" %g", a->Radius);
    }
    case BehaviourFn::kInvestigate: {
      const auto* a = static_cast<const InvestigateArgs*>(argument);
      return Format(" %g %g %g", a->LatestChance, a->Reach, a->WaitMax);
    }
    case BehaviourFn::kStrollAround: {
      const auto* a = static_cast<const StrollArgs*>(argument);
      return Format(" %g %g %g %g", a->Radius, a->DuckChance, a->WaitMin, a->WaitMax);
    }
    case BehaviourFn::kKeepDistance: {
      const auto* a = static_cast<const KeepDistanceArgs*>(argument);
      return Format(" %g %g %g", a->Unused, a->NearDistance, a->FarDistance);
    }
    case BehaviourFn::kLookAtNoise: {
      const auto* a = static_cast<const LookAtNoiseArgs*>(argument);
      // The trailing space in the format is needed because Vector adds none of its own.
      return Format(" %d ", a->Source) + Vector(a->Direction) +
             Format(" %g %g %d", a->NonHostileChance, a->WaitMax, a->LookAround);
    }
    case BehaviourFn::kTakeCover: {
      const auto* a = static_cast<const TakeCoverArgs*>(argument);
      return Format(" %g %d %d %d", a->Radius, a->Weighting, a->FireBonus, a->AllowProne);
    }
    case BehaviourFn::kTakeCoverBeforeCombat: {
      const auto* a = static_cast<const CoverSpotArgs*>(argument);
      return " " + Vector(a->Center) + " " + Vector(a->Facing) +
             Format(" %g %d %d", a->Radius, a->FireBonus, a->AllowProne);
    }
    case BehaviourFn::kTacticalMove: {
      const auto* a = static_cast<const TacticalMoveArgs*>(argument);
      // The search is set in braces to keep its mode, radius and tries apart from the numbers
      // around it, for instance " (1 0 2) 3 {0 20 15} 1".
      return " " + Vector(a->Target) +
             Format(" %g {%d %g %u} %d", a->StopDistance, a->Search.Mode, a->Search.Radius, a->Search.Tries,
                    a->MoveMode);
    }
    case BehaviourFn::kTakeCoverByStances: {
      const auto* a = static_cast<const StanceListArgs*>(argument);
      std::string text = " [";
      // A space goes before every stance but the first: stances 2 and 0 with a wait of 1.5 give "
      // [2 0] 1.5", and an empty list gives " [] 1.5".
      for (size_t i = 0; i < a->Stances.size(); ++i) text += (i ? " " : "") + std::to_string(a->Stances[i]);
      return text + Format("] %g", a->Wait);
    }
    // Marks an argument passed to a function that has no case above, so it still shows in the
    // text.
    default: return " ?";
  }
}

}  // namespace

Logic::KS::CBehaviour CRecordingBehaviours::Make(BehaviourFn function, int32_t priority, Logic::KS::CBrainInfo& info,
                                                 const void* argument) {
  // Recorded whether or not the behaviour yields, so offers shows the full order of attempts.
  // Priority 3 for TakeCover with radius 20, weighting 1, no fire bonus and prone allowed reads "3
  // TakeCover 20 1 0 1".
  offers.push_back(std::to_string(priority) + " " + kNames[static_cast<size_t>(function)] +
                   Arguments(function, argument));
  Logic::KS::CBehaviour behaviour = info.MakeBehaviour(Logic::KS::GetBehaviourIdOf(function));
  if (std::find(yielding.begin(), yielding.end(), function) != yielding.end()) {
    // One wait is enough to make the command list non-empty; without it the behaviour goes back
    // with its id and no command added here.
    behaviour.Commands.push_back(Logic::KS::CPlayerCommand::MakeWait(1.0f));
  }
  return behaviour;
}

}  // namespace ai_test
