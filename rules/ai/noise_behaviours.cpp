/*
 * Turns what a computer character knows of other players into short command lists: looking towards
 * a noise, going to check a known position, or keeping a distance from someone. Each behaviour
 * picks a record from the character's knowledge, tests it against the world or the navigation
 * mesh, and returns its commands, with an empty list when nothing suits. Chances, waits and
 * lengths are drawn from the control's own generator, so adding, removing or reordering a draw
 * changes every later one.
 */
#include "rules/ai/noise_behaviours.h"

#include <cmath>

#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/behaviour_utilities.h"
#include "rules/ai/behaviour_world.h"
#include "rules/ai/brain_control.h"
#include "rules/ai/combat_behaviours.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

// Six steps of 30 degrees cover 0 to 150 degrees on both sides; the direction straight behind is
// not tried.
constexpr float kLookStep = 30.0f * kAIDegrees;
// floor(pi / step)
constexpr int32_t kLookSteps = 6;
// Compared with a squared length: directions shorter than about 1.2e-7 count as having no
// direction.
constexpr float kTinyDirection = 1.4210855e-14f;
constexpr int32_t kSightKind = 1;

// Source 0 takes the newest record under an hour old, 1 the knowledge's own choice. Other values
// give null; LookAtNoise handles 2 before it comes here.
const CAIKnownPlayer* SourceRecord(const CBrainInfo& info, int32_t source) {
  if (source == 0) return GetMostRecent(info);
  if (source == 1) return info.Control->GetKnowledge().GetBestByRecency();
  return nullptr;
}

CMatVector3 Flat(CMatVector3 v) {
  v.y = 0.0f;
  return v;
}

// A turn by the angle about the vertical axis, the rules' way round:
// heading h faces (cos h, 0, sin h), and a turn by +a adds a to it.
CMatVector3 TurnAboutVertical(const CMatVector3& v, float angle) {
  // Turning (1, 0, 0) by +90 degrees gives (0, 0, 1), which is heading 90. The height stays
  // unchanged.
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return CMatVector3(v.x * c - v.z * s, v.y, v.x * s + v.z * c);
}

}  // namespace

const CAIKnownPlayer* GetMostRecent(const CBrainInfo& info) {
  // Anything older than an hour is no recent news.
  constexpr float kRecentLimit = 3600.0f;
  const CAIKnowledgeView& knowledge = info.Control->GetKnowledge();
  const CAIKnownPlayer* best = nullptr;
  float bestAge = kRecentLimit;
  for (int32_t i = 0; i < knowledge.GetKnownPlayerCount(); ++i) {
    const CAIKnownPlayer& record = knowledge.GetKnownPlayer(i);
    // The comparison is strict: a record aged exactly 3600 is too old, and of two equal ages the
    // first is kept. Null means no record was recent enough.
    if (record.Age < bestAge) {
      bestAge = record.Age;
      best = &record;
    }
  }
  return best;
}

bool IsLookDirectionOpen(CBrainInfo& info, const CMatVector3& eye, const CMatVector3& direction) {
  CBehaviourWorld* world = info.Control->GetBehaviourWorld();
  // The length is drawn anew at each call, so one direction can be open now and blocked next time:
  // with a wall at 60, a reach of 50 is open and 80 is not. It is drawn before the world is
  // checked, so the generator advances in both cases.
  const float reach = info.Control->GetRandom().NextFloatRange(40.0f, 100.0f);
  if (world == nullptr) return false;
  return !world->IsSegmentBlocked(kSightKind, eye, eye + direction.GetNormalized() * reach);
}

// Returns a turn to the first open direction followed by a wait of up to maxWait, or nothing when
// all twelve tests are blocked.
std::vector<CPlayerCommand> LookAround(CBrainInfo& info, const CMatVector3& eye, const CMatVector3& direction,
                                       float maxWait) {
  CBaseRandom& random = info.Control->GetRandom();
  CMatVector3 d = direction;
  if (d.LengthSquared() < kTinyDirection) {
    d = TurnAboutVertical(CMatVector3(1.0f, 0.0f, 0.0f), random.NextFloatRange(-kAIPi, kAIPi));
  } else {
    d = d.GetNormalized();
  }
  // The positive turn first at every step: 0, +30, -30, +60, -60 ...
  CMatVector3 positive = d;
  // Both sides start equal, so straight ahead is tested twice at step 0, each time with a new
  // reach.
  CMatVector3 negative = d;
  for (int32_t step = 0; step < kLookSteps; ++step) {
    for (const CMatVector3* candidate : {&positive, &negative}) {
      if (IsLookDirectionOpen(info, eye, *candidate)) {
        return {CPlayerCommand::MakeRotateTo(eye + *candidate * 100.0f, CMatVector3()),
                CPlayerCommand::MakeWait(random.NextFloatRange(0.0f, maxWait))};
      }
    }
    positive = TurnAboutVertical(positive, kLookStep);
    negative = TurnAboutVertical(negative, -kLookStep);
  }
  return {};
}

// Source 2 uses the given direction as it is and needs no record. Otherwise the character turns to
// the known position if it can see it, and looks around in that direction only if it cannot.
CBehaviour LookAtNoise(CBrainInfo& info, const LookAtNoiseArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kLookAtNoise);
  CBrainControl& control = *info.Control;
  CTacticalPlayer& player = control.GetPlayer();
  CMatVector3 direction = args.Direction;
  if (args.Source != 2) {
    const CAIKnownPlayer* record = SourceRecord(info, args.Source);
    if (record == nullptr) return behaviour;
    // Relation 2 passes without a draw; any other relation goes on only with NonHostileChance.
    if (control.GetSideRelation(record->Side, control.GetSide()) != 2 &&
        !(control.GetRandom().NextFloat() < args.NonHostileChance)) {
      return behaviour;
    }
    // Sight is tested against the character as it was known to stand.
    CBehaviourWorld* world = control.GetBehaviourWorld();
    if (world != nullptr && world->LineOfSightTo(kSightKind, record->Pose) > kAIEpsilon &&
        (record->Position - player.GetPosition()).Length() < control.GetSightRange()) {
      behaviour.Commands.push_back(CPlayerCommand::MakeRotateTo(record->Position, CMatVector3()));
      return behaviour;
    }
    if (args.LookAround == 0) return behaviour;
    // The height difference is dropped, so the look runs level from the eye. A source directly
    // above or below leaves a zero vector, for which LookAround picks a random heading.
    direction = Flat(record->Position - player.GetPosition());
  }
  const CMatVector3 eye = player.MakePose().GetTargetPoint(1, true);
  for (const CPlayerCommand& command : LookAround(info, eye, direction, args.WaitMax)) {
    behaviour.Commands.push_back(command);
  }
  return behaviour;
}

CBehaviour Investigate(CBrainInfo& info, const InvestigateArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kInvestigate);
  CBrainControl& control = *info.Control;
  CBaseRandom& random = control.GetRandom();
  // One draw decides between the newest record, which is null after a quiet hour, and the
  // knowledge's own best.
  const CAIKnownPlayer* record =
      random.NextFloat() < args.LatestChance ? GetMostRecent(info) : control.GetKnowledge().GetBestByRecency();
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (record == nullptr || world == nullptr) return behaviour;
  CMatVector3 point = record->Position;
  const float length = world->GetPathLengthTo(point);
  // The path length counts, not the straight distance. The second test still refuses an
  // unreachable point when Reach is larger than kUnreachable.
  if (length > args.Reach || length >= CBehaviourWorld::kUnreachable) return behaviour;
  if (FindReachablePointNear(info, point, ReachSearch(0, args.Reach, 3))) {
    behaviour.Commands.push_back(CPlayerCommand::MakeGoto(point, 1, 1.5f));
  } else {
    // With no reachable point nearby the character only faces the spot; the wait below follows in
    // both cases.
    behaviour.Commands.push_back(CPlayerCommand::MakeRotateTo(point, CMatVector3()));
  }
  behaviour.Commands.push_back(CPlayerCommand::MakeWait(random.NextFloatRange(0.5f, args.WaitMax)));
  return behaviour;
}

// Holds the character in a band between NearDistance and FarDistance: it closes in from outside,
// backs off from inside, and mostly just watches in between.
CBehaviour KeepDistance(CBrainInfo& info, const KeepDistanceArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kRunToFrom);
  CBrainControl& control = *info.Control;
  CBaseRandom& random = control.GetRandom();
  const CMatVector3 own = control.GetPlayer().GetPosition();
  const CMatVector3 post = info.Assignment.GuardPosition;
  // Far from its guard position the character heads back in about three of ten calls; nearer than
  // that, no number is drawn.
  if ((own - post).Length() > 250.0f && random.NextFloat() < 0.3f) {
    behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(2));
    behaviour.Commands.push_back(CPlayerCommand::MakeGoto(post, 0, 1.5f));
    return behaviour;
  }
  const CAIKnownPlayer* mercenary = FindNearestReachableByRelation(info, 5.0f, 150.0f, 0, 0);
  if (mercenary == nullptr) return behaviour;
  const float distance = (mercenary->Position - own).Length();
  // Lies within the band: with 10 and 30, a draw of 0.5 gives 20.
  const float comfort = args.NearDistance + (args.FarDistance - args.NearDistance) * random.NextFloat();
  if (distance > args.FarDistance) {
    behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(2));
    behaviour.Commands.push_back(CPlayerCommand::MakeIntercept(mercenary->Id, 0, comfort));
  } else if (distance < args.NearDistance) {
    const CMatVector3 away = (own - mercenary->Position).GetNormalized();
    // Comfort is measured from the character's own position, not from the mercenary: at distance 4
    // with comfort 20 the goal lies 24 away from the mercenary.
    const CMatVector3 goal = own + away * comfort;
    CNavMesh* mesh = control.GetNavMesh();
    if (mesh != nullptr && IsDirectlyWalkable(*mesh, own, goal)) {
      behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(2));
      behaviour.Commands.push_back(CPlayerCommand::MakeGoto(goal, 0, 1.5f));
      behaviour.Commands.push_back(CPlayerCommand::MakeRotateTo(mercenary->Position, CMatVector3()));
    } else {
      // When the straight way back is not walkable, or there is no mesh, the character stays where
      // it is and only changes stance.
      behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(1));
    }
  } else if (random.NextFloat() >= 0.15f) {
    behaviour.Commands.push_back(CPlayerCommand::MakeRotateTo(mercenary->Position, CMatVector3()));
  } else {
    // Reached in 15 of 100 cases inside the band, split evenly between the two stances.
    behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(random.NextFloat() < 0.5f ? 1 : 2));
  }
  return behaviour;
}

}  // namespace Logic::KS
