/*
 * Builds the peaceful and frightened behaviours: walking a route, returning to a post, strolling,
 * begging, fleeing and crouching. A builder only fills a command list for the caller to run, and
 * an empty list means there was nothing to do or no way to do it. The route functions share
 * info.WaypointIndex, where a negative value means not started: AdvanceWaypoint moves it,
 * GetRoutePoint reads it and IsRouteFinished compares it with the end of the route.
 * AdvanceWaypoint therefore has to run before FollowRoute can yield a step from a fresh index.
 */
#include "rules/ai/routine_behaviours.h"

#include "code_shared/base/random.h"
#include "code_shared/navigation/mesh.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/behaviour_utilities.h"
#include "rules/ai/behaviour_world.h"
#include "rules/ai/brain_control.h"
#include "rules/tactical/tactical_player.h"

namespace Logic::KS {

namespace {

constexpr float kWandererArrival = 30.0f;
constexpr float kPatrolArrival = 10.0f;
constexpr float kPostSlack = 20.0f;
constexpr float kBegRadius = 30.0f;
constexpr float kFleeCost = 400.0f;
constexpr int32_t kFleePreset = 4;
constexpr size_t kFleeEntries = 10;
constexpr float kFleeMinDistance = 100.0f;
constexpr bool kMayBeg[4] = {false, true, false, true};

}  // namespace

// A wanderer carries its route in its orders; the other roles take the one of their assigned area.
// The result is a copy, and is empty without an area or a world.
std::vector<CMatVector3> GetRoute(CBrainInfo& info) {
  if (info.Orders.Role == Role::kWanderer) return info.Orders.Route;
  CBehaviourWorld* world = info.Control->GetBehaviourWorld();
  if (info.Assignment.Area == nullptr || world == nullptr) return {};
  return world->GetAreaRoute(*info.Assignment.Area);
}

// An empty route gives -1, which callers test as "no route".
int32_t LastRouteIndex(CBrainInfo& info) { return static_cast<int32_t>(GetRoute(info).size()) - 1; }

bool GetRoutePoint(CBrainInfo& info, CMatVector3& out) {
  const std::vector<CMatVector3> route = GetRoute(info);
  const int32_t last = static_cast<int32_t>(route.size()) - 1;
  if (last < 0 || info.WaypointIndex < 0 || info.WaypointIndex > last) return false;
  out = route[static_cast<size_t>(info.WaypointIndex)];
  return true;
}

// True means the index has changed. On a route of 4 points, a patrol that reaches index 3 goes to
// (3 + 1) % 4 = 0 and starts over, while a wanderer goes to 4, past the end, which IsRouteFinished
// recognises because 3 < 4.
bool AdvanceWaypoint(CBrainInfo& info) {
  const int32_t last = LastRouteIndex(info);
  if (last < 0) return false;
  // The first call picks the first point however far away it is.
  if (info.WaypointIndex < 0) {
    info.WaypointIndex = 0;
    return true;
  }
  CMatVector3 point;
  // Also stops a wanderer already past the end, so its index does not keep growing.
  if (!GetRoutePoint(info, point)) return false;
  const float distance = (point - info.Control->GetPlayer().GetPosition()).Length();
  if (info.Orders.Role == Role::kWanderer) {
    if (distance >= kWandererArrival) return false;
    ++info.WaypointIndex;
    return true;
  }
  if (distance >= kPatrolArrival) return false;
  info.WaypointIndex = (info.WaypointIndex + 1) % (last + 1);
  return true;
}

bool IsRouteFinished(CBrainInfo& info) {
  return info.Orders.Role == Role::kWanderer && LastRouteIndex(info) < info.WaypointIndex;
}

std::vector<CPlayerCommand> RouteStepCommands(const CMatVector3& point) {
  return {CPlayerCommand::MakeTakeStance(2), CPlayerCommand::MakeGoto(point, 2, 1.5f)};
}

CBehaviour FollowRoute(CBrainInfo& info) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kWanderOverMap);
  CMatVector3 point;
  if (GetRoutePoint(info, point)) AppendCommands(behaviour, RouteStepCommands(point));
  return behaviour;
}

CBehaviour LeaveMap(CBrainInfo& info) {
  if (CBehaviourWorld* world = info.Control->GetBehaviourWorld()) world->SetPendingRemoval();
  return info.MakeBehaviour(BehaviourId::kWanderOverMap);
}

CBehaviour ReturnToPost(CBrainInfo& info) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kReturnToGuardPos);
  const CMatVector3 post = info.Assignment.GuardPosition;
  // Within 20 units the character counts as being at its post and gets no commands, which avoids
  // constant small corrections.
  if ((info.Control->GetPlayer().GetPosition() - post).Length() > kPostSlack) {
    AppendCommands(behaviour, RouteStepCommands(post));
  }
  return behaviour;
}

CBehaviour StrollAround(CBrainInfo& info, const StrollArgs& args) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kStrollAround);
  // Goes in as the centre of the search and comes out as the point found, so strolls stay around
  // the guard position and do not drift from one to the next.
  CMatVector3 point = info.Assignment.GuardPosition;
  if (!FindReachablePointNear(info, point, ReachSearch(0, args.Radius, 3))) return behaviour;
  CBaseRandom& random = info.Control->GetRandom();
  behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(2));
  behaviour.Commands.push_back(CPlayerCommand::MakeGoto(point, 1, 1.5f));
  if (random.NextFloat() < args.DuckChance) behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(1));
  // A wait from 2 to 6 with a draw of 0.5 gives 2 + 4 * 0.5 = 4.
  behaviour.Commands.push_back(
      CPlayerCommand::MakeWait(args.WaitMin + (args.WaitMax - args.WaitMin) * random.NextFloat()));
  return behaviour;
}

CBehaviour Beg(CBrainInfo& info) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kBeg);
  CBrainControl& control = *info.Control;
  CBehaviourWorld* world = control.GetBehaviourWorld();
  if (world == nullptr) return behaviour;
  const int32_t kind = world->GetNpcKind();
  // The range test has to come first, as it guards the table index; only kinds 1 and 3 pass.
  if (kind < 0 || kind > 3 || !kMayBeg[kind]) return behaviour;
  std::vector<CAINearbyCharacter> near;
  world->QueryCharacters(control.GetPlayer().GetPosition(), kBegRadius, 0, 0,
                         CBehaviourWorld::kStateDowned | CBehaviourWorld::kStateDead, near);
  // The search is centred on the beggar, who can therefore be among the results and would
  // otherwise beg from itself.
  std::erase_if(near, [&](const CAINearbyCharacter& other) { return other.Id == control.GetCharacterId(); });
  if (near.empty()) return behaviour;
  CBaseRandom& random = control.GetRandom();
  // Turns to whoever the query lists first; nothing here sorts by distance.
  behaviour.Commands.push_back(CPlayerCommand::MakeRotateTo(near.front().Position, CMatVector3()));
  const bool ducked = world->GetBodySize() == 2 || random.NextFloat() < 0.5f;
  behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(ducked ? 1 : 2));
  behaviour.Commands.push_back(CPlayerCommand::MakeBeg(random.NextFloatRange(1.5f, 5.5f)));
  return behaviour;
}

// Rates up to ten entries from the end of the list by straight distance gained per path cost: 300
// units at cost 400 score 0.75, 200 units at the same cost 0.5. The best one that also wins a coin
// toss becomes the goal.
CBehaviour Flee(CBrainInfo& info) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kFlee);
  CBrainControl& control = *info.Control;
  CBaseRandom& random = control.GetRandom();
  const CMatVector3 own = control.GetPlayer().GetPosition();
  std::vector<CNavPolyCircleEntry> entries;
  if (CNavMesh* mesh = control.GetNavMesh()) mesh->FindPolysAroundCircle(entries, own, kFleeCost, kFleePreset, false);
  // Without a better point the character stays where it is rather than
  // running to the world origin.
  CMatVector3 best = own;
  float bestScore = 0.0f;
  for (size_t taken = 0; taken < kFleeEntries && taken < entries.size(); ++taken) {
    const CNavPolyCircleEntry& entry = entries[entries.size() - 1 - taken];
    const float distance = (entry.entry - own).Length();
    // Points nearer than 100 units score 0 and can never beat bestScore; the cost test keeps the
    // division away from zero.
    const float score = distance < kFleeMinDistance || entry.cost < kAIEpsilon ? 0.0f : distance / entry.cost;
    // The toss is made only for an improvement and drops about half of them, so characters fleeing
    // from the same place do not all pick the same goal.
    if (score > bestScore && random.NextFloat() > 0.5f) {
      best = entry.entry;
      bestScore = score;
    }
  }
  behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(2));
  // The scatter applies to the fallback as well, so a character without a goal heads for a spot
  // around its own position.
  behaviour.Commands.push_back(CPlayerCommand::MakeGoto(RandomPointAround(info, best, 40.0f), 0, 1.5f));
  behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(1));
  behaviour.Commands.push_back(CPlayerCommand::MakeWait(5.0f + 5.0f * random.NextFloat()));
  return behaviour;
}

CBehaviour CrouchFrightened(CBrainInfo& info) {
  CBehaviour behaviour = info.MakeBehaviour(BehaviourId::kCrouchFrightened);
  behaviour.Commands.push_back(CPlayerCommand::MakeTakeStance(1));
  // Lasts between 5 and 10; a draw of 0.4 gives 7.
  behaviour.Commands.push_back(CPlayerCommand::MakeWait(5.0f + 5.0f * info.Control->GetRandom().NextFloat()));
  return behaviour;
}

}  // namespace Logic::KS
