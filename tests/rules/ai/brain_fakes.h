/*
 * Gives a brain surroundings a test can steer: inputs are plain public fields, and what the brain
 * does comes back as logs and counters. The control owns the random generator, the player and the
 * knowledge, and hands them out by reference. The alert state lives in the player and is read and
 * written through the control. The behaviour source keeps its own log of the offers it is asked to
 * make. No time passes here: queued commands stay until a test or a cancel clears the queue, and
 * readiness changes only when a test changes it.
 */
#pragma once

// A brain's world in miniature: a character whose action and readiness the
// test sets, a knowledge the test fills, and a control that records what
// the brain queues and posts.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/navigation/path.h"
#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/brain.h"
#include "rules/ai/brain_control.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_make_way.h"
#include "rules/tactical/player_pose.h"
#include "rules/tactical/tactical_player.h"

namespace ai_test {

// A passive player: the setters for heading, armament, scope, command kind and action do nothing,
// so a brain's requests there leave no trace. Among the overrides only SetStance and
// TryInterruptAction change a field.
class CFakeAIPlayer : public Logic::KS::CTacticalPlayer {
 public:
  CFakeAIPlayer(int32_t id, int32_t side, CBaseRandom& random) : m_definition("Fake", side) {
    m_character = std::make_unique<Logic::KS::CWorldCharacter>(id, m_definition, m_catalogue, nullptr, random, nullptr);
    // Set explicitly as well as through the definition, because the control's GetSide reads the
    // side back from this character.
    m_character->SetSide(side);
  }

  Logic::KS::CWorldCharacter& GetWorldCharacter() override { return *m_character; }
  const Logic::KS::CWorldCharacter& GetWorldCharacter() const override { return *m_character; }
  uint32_t GetStateFlags() const override { return stateFlags; }
  CMatVector3 GetPosition() const override { return position; }
  CMatVector3 GetReferencePoint() const override { return position; }
  int32_t GetAlertState() const override { return alertState; }
  bool CanAct() const override { return true; }
  void Update(float, Logic::KS::CCombat&) override {}
  void RequestReplan() override {}
  int32_t GetCharacterState() const override { return 0; }
  int32_t GetStance() const override { return stance; }
  void SetStance(int32_t value) override { stance = value; }
  int32_t GetArmament() const override { return 1; }
  void SetArmament(int32_t) override {}
  float GetHeading() const override { return heading; }
  void SetTargetHeading(float) override {}
  // The last argument is a fixed unit vector along x; it does not follow the heading field.
  Logic::KS::CPlayerPose MakePose() const override {
    return Logic::KS::CPlayerPose(m_character->GetId(), position, stance, CMatVector3(1.0f, 0.0f, 0.0f));
  }
  // Priority 0 counts as a running action; only negative values mean none. GetCurrentAction stays
  // null even while this is true.
  bool HasAction() const override { return actionPriority >= 0; }
  Logic::KS::CPlayerAction* GetCurrentAction() const override { return nullptr; }
  float GetMoveSpeed() const override { return moveSpeed; }
  bool GetDesiredVelocity(CMatVector3&) const override { return false; }
  // The test's path points, or no path.
  bool FindPath(CNavPath& path) const override {
    // Without points the caller's path is left untouched. With points it is cleared first, so
    // nodes of an earlier search cannot mix with the new ones.
    if (pathPoints.empty()) return false;
    path.Clear();
    for (const CMatVector3& point : pathPoints) path.AddPoint(point, 0);
    return true;
  }
  Logic::KS::CPlayerMakeWay& GetMakeWay() override { return m_makeWay; }
  int32_t GetActionTypeCode() const override { return 30; }
  // An action of a priority above the strength stays; -1 is no action.
  bool TryInterruptAction(int32_t strength) override {
    // Counted before the check, so refused attempts are included.
    ++interrupts;
    // At strength 0 an action of priority 0 is dropped, while one of priority 2 stays and the call
    // fails. With no action (-1) a strength of 0 succeeds.
    if (actionPriority > strength) return false;
    actionPriority = -1;
    return true;
  }
  // Follows ready alone and not actionPriority, so a test can have a running action on a player
  // that still reports ready, or the reverse.
  bool IsActionBusy() const override { return !ready; }
  bool IsReadyForCommand() const override { return ready; }
  void SetCommandKind(int32_t) override {}
  bool IsScopeOn() const override { return false; }
  void SetScopeOn(bool) override {}
  void SetAction(std::unique_ptr<Logic::KS::CPlayerAction>) override {}
  void OnKilled(const CMatVector3&, int32_t, Logic::KS::CCombat&) override {}

  CMatVector3 position;
  uint32_t stateFlags = 1;
  int32_t alertState = 1;
  int32_t stance = 2;
  float heading = 0.0f;
  float moveSpeed = 10.0f;
  int32_t actionPriority = -1;
  bool ready = true;
  int32_t interrupts = 0;
  std::vector<CMatVector3> pathPoints;

 private:
  // Declared before the character, which is constructed from both; members are destroyed in
  // reverse order, so both also outlive it.
  Logic::KS::CCatalogue m_catalogue;
  Logic::KS::CCharacterDefinition m_definition;
  std::unique_ptr<Logic::KS::CWorldCharacter> m_character;
  Logic::KS::CPlayerMakeWay m_makeWay;
};

class CFakeKnowledge : public Logic::KS::CAIKnowledgeView {
 public:
  // All 24 slots start at the same age, 100. A test that wants fresh evidence lowers the slot it
  // needs.
  CFakeKnowledge() { kindAges.assign(24, 100.0f); }
  int32_t GetKindAgeCount() const override { return static_cast<int32_t>(kindAges.size()); }
  // The slot is not checked: it must lie between 0 and GetKindAgeCount() - 1. The same holds for
  // the player and item lookups below.
  float GetKindAge(int32_t slot) const override { return kindAges[static_cast<size_t>(slot)]; }
  int32_t GetKnownPlayerCount() const override { return static_cast<int32_t>(players.size()); }
  const Logic::KS::CAIKnownPlayer& GetKnownPlayer(int32_t index) const override {
    return players[static_cast<size_t>(index)];
  }
  int32_t GetKnownItemCount() const override { return static_cast<int32_t>(items.size()); }
  const Logic::KS::CAIKnownItem& GetKnownItem(int32_t index) const override {
    return items[static_cast<size_t>(index)];
  }
  int32_t GetItemKindAlertLevel(int32_t kind) const override { return kind == 6 ? 3 : 1; }
  // Compares no ages: the test puts the best-known player first in the list. The pointer leads
  // into the vector, so it is valid only until the list is changed.
  const Logic::KS::CAIKnownPlayer* GetBestByRecency() const override {
    return players.empty() ? nullptr : &players.front();
  }
  void Update(float, Logic::KS::CCombat&) override { ++updates; }
  void Absorb(Logic::KS::CCombat&) override { ++absorbs; }

  std::vector<float> kindAges;
  std::vector<Logic::KS::CAIKnownPlayer> players;
  std::vector<Logic::KS::CAIKnownItem> items;
  int32_t updates = 0;
  int32_t absorbs = 0;
};

// Side 2 is hostile to side 1 and to side 0; equal sides are friends.
class CFakeBrainControl : public Logic::KS::CBrainControl {
 public:
  // The player's constructor takes the generator, so random has to be declared, and thereby built,
  // before player.
  explicit CFakeBrainControl(uint32_t seed = 11, int32_t id = 5, int32_t side = 1)
      : random(seed), player(id, side, random) {}

  Logic::KS::CTacticalPlayer& GetPlayer() override { return player; }
  int32_t GetCharacterId() const override { return player.GetWorldCharacter().GetId(); }
  CMatVector3 GetGroundPosition() const override { return player.position; }
  Logic::KS::CAIKnowledgeView& GetKnowledge() override { return knowledge; }
  CBaseRandom& GetRandom() override { return random; }
  int32_t GetSide() const override { return player.GetWorldCharacter().GetSide(); }
  int32_t GetSideRelation(int32_t first, int32_t second) const override {
    // Equality is tested first, so side 2 is friendly to itself. Sides 1 and 3 give 1, neither
    // friend nor enemy; sides 1 and 2 give 2.
    if (first == second) return 0;
    return first == 2 || second == 2 ? 2 : 1;
  }
  int32_t GetAlertState() const override { return player.alertState; }
  // Writes the player's own field, so the player and the control cannot disagree about the state.
  void SetAlertState(int32_t state) override { player.alertState = state; }
  void PostCharacterEvent(int32_t event) override { events.push_back(event); }
  bool IsCommandQueueEmpty() const override { return queue.empty(); }
  bool QueueCommand(Logic::KS::CPlayerCommand& command) override {
    // The command goes into two lists: queue is what is still pending, queued is the history of
    // kinds. Clearing the queue, by a test or by CancelCommands, leaves the history whole.
    queue.push_back(command);
    queued.push_back(command.GetKind());
    return true;
  }
  void CancelCommands() override {
    ++cancels;
    queue.clear();
  }
  const Logic::KS::CBrainWeapon* GetWeapon() const override { return hasWeapon ? &weapon : nullptr; }
  float GetSightRange() const override { return sightRange; }
  bool ReadyGrenade() override { return hasGrenade; }
  bool ReadyMedikit() override { return hasMedikit; }
  // Answers the same for whichever building is asked about. The defaults, side 1 and not hostile,
  // match the default character's side, so a building is not under threat unless the test says so.
  bool GetBuildingState(const Logic::KS::CBuildingTarget&, int32_t& side, bool& hostile) const override {
    side = buildingSide;
    hostile = buildingHostile;
    return true;
  }
  float TestLineOfSight(int32_t) override { return lineOfSight; }
  Logic::KS::CAITargetChoice ChooseBestTarget(const Logic::KS::CPlayerPose& pose, float, bool) override {
    // Recorded before choosing, so the order in which stances are tried shows even when no choose
    // function is set and the default choice is returned.
    chosenStances.push_back(pose.GetStance());
    return choose ? choose(pose) : Logic::KS::CAITargetChoice();
  }
  void QueryFriendPositions(float, std::vector<CMatVector3>& out) override {
    // Appends without clearing and ignores the radius; each friend in the list is reported however
    // far away.
    out.insert(out.end(), friends.begin(), friends.end());
  }
  bool IsPositionFree(const CMatVector3& point, float radius) const override {
    for (const CMatVector3& other : others) {
      // Strictly closer than the radius blocks the point: with radius 2, another at distance 2
      // leaves it free. The character's own position does not count unless the test lists it.
      if ((other - point).Length() < radius) return false;
    }
    return true;
  }
  Logic::KS::CGrid* GetGrid() override { return grid; }
  CNavMesh* GetNavMesh() override { return mesh; }
  int32_t GetMoveEntityType() const override { return 0; }
  bool CanReach(const CMatVector3&) const override { return reachable; }

  CBaseRandom random;
  CFakeAIPlayer player;
  CFakeKnowledge knowledge;
  std::vector<int32_t> events;
  std::deque<Logic::KS::CPlayerCommand> queue;
  std::vector<int32_t> queued;
  int32_t cancels = 0;
  bool hasWeapon = true;
  Logic::KS::CBrainWeapon weapon{1, 5.0f, {0.5f, 0.4f, 0.3f, 0.2f}};
  float sightRange = 300.0f;
  bool hasGrenade = false;
  bool hasMedikit = false;
  int32_t buildingSide = 1;
  bool buildingHostile = false;
  float lineOfSight = 0.0f;
  std::function<Logic::KS::CAITargetChoice(const Logic::KS::CPlayerPose&)> choose;
  std::vector<int32_t> chosenStances;
  std::vector<CMatVector3> friends;
  std::vector<CMatVector3> others;
  Logic::KS::CGrid* grid = nullptr;
  CNavMesh* mesh = nullptr;
  bool reachable = true;
};

// A behaviour source that records every offer ("priority function args")
// and answers with commands for the functions the test names.
class CRecordingBehaviours : public Logic::KS::CBehaviourSource {
 public:
  // An offer is logged whether or not it yields commands, so the log tells which offers the brain
  // reached, not which one it took.
  Logic::KS::CBehaviour Make(Logic::KS::BehaviourFn function, int32_t priority, Logic::KS::CBrainInfo& info,
                             const void* argument) override;
  bool AdvanceWaypoint(Logic::KS::CBrainInfo&) override {
    // Logged by bare name, without a priority, because this is a question from the brain and not
    // an offer that competes with others.
    offers.push_back("AdvanceWaypoint");
    return arrived;
  }
  bool IsRouteFinished(Logic::KS::CBrainInfo&) override {
    offers.push_back("IsRouteFinished");
    return routeFinished;
  }

  std::vector<std::string> offers;
  // While this is empty no offer produces commands, so none is accepted and none blocks a later
  // one: a state's whole table then appears in the log.
  std::vector<Logic::KS::BehaviourFn> yielding;  // these make one wait command
  bool arrived = false;
  bool routeFinished = false;
};

// Sets the role and leaves the other orders at their defaults.
inline Logic::KS::CNPCGroupOrders OrdersOf(int32_t role) {
  Logic::KS::CNPCGroupOrders orders;
  orders.Role = role;
  return orders;
}

}  // namespace ai_test
