/*
 * Answers the rules' queries about a tactical character from public fields that a test writes
 * directly, and stores the commands the rules issue in fields the test can read back. The world
 * helper builds what a probe needs in order, definition, then world character, then probe, and
 * hands the probe to the combat while returning a reference to it. Update and RequestReplan do
 * nothing, so time passing in the combat does not change a probe by itself.
 */
#pragma once

// A tactical character whose action state the test sets by hand, in a
// combat with recording companions.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/navigation/path.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_make_way.h"
#include "rules/tactical/tactical_player.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace tactical_test {

class CProbePlayer : public Logic::KS::CTacticalPlayer {
 public:
  // The character must not be null, since GetWorldCharacter and MakePose dereference it. The probe
  // owns it from here on.
  CProbePlayer(std::unique_ptr<Logic::KS::CWorldCharacter> character, const CMatVector3& at)
      : position(at), m_character(std::move(character)) {}

  Logic::KS::CWorldCharacter& GetWorldCharacter() override { return *m_character; }
  const Logic::KS::CWorldCharacter& GetWorldCharacter() const override { return *m_character; }
  uint32_t GetStateFlags() const override { return active ? kStateActive : 0u; }
  CMatVector3 GetPosition() const override { return position; }
  CMatVector3 GetReferencePoint() const override { return position; }
  int32_t GetAlertState() const override { return 1; }
  bool CanAct() const override { return active && canAct; }
  void Update(float, Logic::KS::CCombat&) override {}
  void RequestReplan() override {}

  int32_t GetCharacterState() const override { return state; }
  int32_t GetStance() const override { return stance; }
  void SetStance(int32_t value) override { stance = value; }
  int32_t GetArmament() const override { return armament; }
  void SetArmament(int32_t kind) override { armament = kind; }
  float GetHeading() const override { return heading; }
  void SetTargetHeading(float angle) override { targetHeading = angle; }
  Logic::KS::CPlayerPose MakePose() const override {
    return Logic::KS::CPlayerPose(m_character->GetId(), position, stance, CMatVector3(1.0f, 0.0f, 0.0f));
  }
  bool HasAction() const override { return action != nullptr; }
  Logic::KS::CPlayerAction* GetCurrentAction() const override { return action.get(); }
  float GetMoveSpeed() const override { return moveSpeed; }
  bool GetDesiredVelocity(CMatVector3& out) const override {
    out = desiredVelocity;
    return hasAgent;
  }
  Logic::KS::CPlayerMakeWay& GetMakeWay() override { return makeWay; }
  // A straight path when the character has an agent.
  bool FindPath(CNavPath& path) const override {
    // Needs a start and a goal already in the path; with fewer than two points, or no agent, it
    // returns false and leaves the path as it was.
    if (!hasAgent || path.GetPoints().size() < 2) return false;
    // Both ends are copied out before Clear empties the path. Points between them are dropped, so
    // a path of A, B, C comes back as A, C.
    const CNavPathPoint goal = path.GetPoints().back();
    const CNavPathPoint start = path.GetPoints().front();
    path.Clear();
    path.AddPoint(CMatVector3(start.x, start.y, start.z), 0);
    path.AddPoint(CMatVector3(goal.x, goal.y, goal.z), 0);
    return true;
  }
  int32_t GetActionTypeCode() const override {
    return action != nullptr ? action->GetTypeCode() : Logic::KS::ActionType::kActionNone;
  }
  // Records the strength before deciding, so refused requests and requests without an action show
  // up in interrupts too. A priority equal to the strength gives way: priority 5 yields to
  // strength 5 but not to 4.
  bool TryInterruptAction(int32_t strength) override {
    interrupts.push_back(strength);
    if (action == nullptr || action->GetPriority() > strength) return false;
    action.reset();
    return true;
  }
  bool IsActionBusy() const override { return busy; }
  bool IsReadyForCommand() const override { return !busy && state != 3 && state != 4; }
  void SetCommandKind(int32_t kind) override { commandKind = kind; }
  bool IsScopeOn() const override { return scope; }
  void SetScopeOn(bool on) override { scope = on; }
  // Counts each call, a null action included, and destroys the action held before. An action ended
  // through TryInterruptAction does not raise the count.
  void SetAction(std::unique_ptr<Logic::KS::CPlayerAction> next) override {
    ++actionsSet;
    action = std::move(next);
  }
  // Only notes the arguments; active and state stay as they are, so a test that needs a dead probe
  // sets them itself.
  void OnKilled(const CMatVector3& point, int32_t value, Logic::KS::CCombat&) override {
    killedAt = point;
    killedValue = value;
  }

  // Null both when there is no action and when the current one is of another type. The probe keeps
  // ownership of the result.
  const Logic::KS::CPlayerActionPending* Pending() const {
    return dynamic_cast<const Logic::KS::CPlayerActionPending*>(action.get());
  }

  CMatVector3 position;
  bool active = true;
  bool canAct = true;
  bool busy = false;
  bool scope = false;
  int32_t state = 0;
  int32_t stance = 3;
  int32_t armament = 1;
  float heading = 0.0f;
  float targetHeading = 0.0f;
  int32_t commandKind = -1;
  int32_t actionsSet = 0;
  std::vector<int32_t> interrupts;
  std::unique_ptr<Logic::KS::CPlayerAction> action;
  float moveSpeed = 0.0f;
  // Decides the result of both FindPath and GetDesiredVelocity; the latter fills its output even
  // when it returns false.
  bool hasAgent = true;
  CMatVector3 desiredVelocity;
  Logic::KS::CPlayerMakeWay makeWay;
  CMatVector3 killedAt;
  int32_t killedValue = 0;

 private:
  std::unique_ptr<Logic::KS::CWorldCharacter> m_character;
};

// A combat with probe characters added to it.
class CProbeWorld {
 public:
  explicit CProbeWorld(CNavMesh* navMesh = nullptr) : world(navMesh) {}

  // The definition goes into the world first because the character is built from a reference to
  // the stored object.
  CProbePlayer& Add(int32_t id, int32_t side, const CMatVector3& at) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("probe" + std::to_string(id), side));
    auto character = std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                  nullptr, world.random, nullptr);
    auto player = std::make_unique<CProbePlayer>(std::move(character), at);
    // Taken before the move, which transfers the pointer and leaves the object where it is, so the
    // reference holds for as long as the combat keeps the player.
    CProbePlayer& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  tactical_fixtures::CTacticalWorld world;
};

}  // namespace tactical_test
