/*
 * Walks characters over a navigation mesh with a working crowd and checks when CPlayerActionGoto
 * and CPlayerActionIntercept go on, arrive or fail. A frame has a fixed order: the crowd moves the
 * agents, then the action looks at its agent and answers running, done or failed. Ladders and
 * doors on the way are handed to the installed CRouteSteps, here a probe that logs each request
 * and answers with a step of one frame. Mesh and crowd are shared by the characters of a test and
 * have to outlive the combat that holds them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "engine/logic/object.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/combat_item.h"
#include "rules/tactical/combat_services.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/route_steps.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical_fixtures/crowd_agent.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"
#include "tools/navmesh/navmesh_source.h"

namespace {

namespace ActionResult = Logic::KS::ActionResult;
using Logic::KS::CPlayerActionGoto;
using Logic::KS::CPlayerActionIntercept;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;

constexpr float kStep = 1.0f / 30.0f;

using tactical_fixtures::CCrowdAgent;

// A step of the way that does its work in its first frame and ends.
class CProbeStep : public Logic::KS::CPlayerAction {
 public:
  CProbeStep(Logic::KS::CPlayer* player, int32_t typeCode, std::function<void()> work)
      : CPlayerAction(nullptr, player, typeCode, 1.0f), m_work(std::move(work)) {}
  int32_t Update(float, Logic::KS::CCharacterEventQueue*, const Logic::KS::PlayerListeners&) override {
    // The work may be empty, for instance when a test has set no `onOpen`, and calling an empty
    // std::function throws.
    if (m_work) m_work();
    return ActionResult::kDone;
  }

 private:
  std::function<void()> m_work;
};

// Climbs carry the agent to the top of the ladder; openings run `onOpen`.
class CProbeRouteSteps : public Logic::KS::CRouteSteps {
 public:
  std::unique_ptr<Logic::KS::CPlayerAction> MakeClimb(Logic::KS::CCombat&, Logic::KS::CTacticalPlayer& player,
                                                      uint32_t link) override {
    // Logged before the refusal below, so a test can also see a request that was turned down.
    log.push_back("climb " + std::to_string(link));
    if (!laddersKnown) return nullptr;
    // The pointer is copied for the lambda, which runs later than this call and so does not depend
    // on `carried` or on the probe itself.
    CNavMoveEntity* entity = carried;
    return std::make_unique<CProbeStep>(&player, Logic::KS::ActionType::kClimb, [entity, link] {
      // The agent is marked as being on the link while it jumps to the top, and the mark is taken
      // off once it stands there. The goal of the climb test lies 10 units further on, at the same
      // height of 30.
      entity->SetOffMesh(link, true);
      entity->SetPosition(CMatVector3(30.0f, 30.0f, 155.0f));
      entity->SetOffMesh(link, false);
    });
  }
  std::unique_ptr<Logic::KS::CPlayerAction> MakeDoorOpening(Logic::KS::CCombat&, Logic::KS::CTacticalPlayer& player,
                                                            int32_t doorId) override {
    log.push_back("open " + std::to_string(doorId));
    // The step gets a copy of `onOpen` as it is now, so a test has to set it before the walk
    // reaches the door.
    return std::make_unique<CProbeStep>(&player, Logic::KS::ActionType::kHandleDoor, onOpen);
  }
  std::vector<std::string> log;
  bool laddersKnown = true;
  CNavMoveEntity* carried = nullptr;
  std::function<void()> onOpen;
};

class GotoAction : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = LoadNavTacticalFixture();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the mesh and
    // the crowd without checking them.
    ASSERT_NE(mesh, nullptr);
    crowd.reset(mesh->CreateMoveEntities());
  }

  // A character whose agent runs at `speed` with acceleration 100, the
  // character's own rate while it stands still.
  CTacticalCharacter& Add(int32_t id, const CMatVector3& at, float speed = 40.0f, int32_t type = 0) {
    // The tactical character below is built on references to the world character and its
    // definition. The fixture's vectors own both, and unique_ptr keeps their addresses stable
    // while the vectors grow.
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("body" + std::to_string(id), 0));
    characters.push_back(std::make_unique<CWorldCharacter>(id, *world.definitions.back(), world.catalogue, nullptr,
                                                           world.random, nullptr));
    CNavMoveEntity* entity = crowd->CreateEntity(type, at);
    EXPECT_NE(entity, nullptr);
    entity->SetMaxSpeed(speed);
    entity->SetMaxAcceleration(100.0f);
    auto agent = std::make_unique<CCrowdAgent>(entity);
    // The plain pointer is kept before ownership moves into the character. It is valid as long as
    // the combat keeps that character, and agents.back() is the one added last.
    agents.push_back(agent.get());
    auto player = std::make_unique<CTacticalCharacter>(at, 0.0f, *world.combat, std::move(agent), *characters.back(),
                                                       &rays, nullptr);
    // Taken before the move, which hands over the pointer but leaves the character where it is on
    // the heap.
    CTacticalCharacter& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  // Declared first so that they outlive the combat's characters.
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CNavMoveEntities> crowd;
  std::vector<CCrowdAgent*> agents;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  tactical_fixtures::CTacticalWorld world;
};

TEST_F(GotoAction, arrives_once_it_can_brake_there_and_then_halts) {
  CTacticalCharacter& walker = Add(1, {10.0f, 0.0f, 10.0f});
  CCrowdAgent& agent = *agents.back();
  // The braking formula below divides by twice this rate, so the test first makes sure that it is
  // 100.
  ASSERT_FLOAT_EQ(walker.GetMoveRate(), 100.0f);
  CPlayerActionGoto walk(world.combat.get(), &walker, {70.0f, 0.0f, 10.0f}, 0, 1.5f);
  ASSERT_EQ(walk.Start(nullptr), ActionResult::kRunning);
  EXPECT_NEAR(walk.GetTargetPoint().y, 0.0f, 0.5f);

  int32_t result = ActionResult::kRunning;
  float speed = 0.0f;
  float reach = 0.0f;
  for (int32_t frame = 0; frame < 300 && result == ActionResult::kRunning; ++frame) {
    crowd->Update(kStep);
    speed = agent.GetVelocity().Length();
    // The braking distance is speed squared over twice the acceleration, plus the arrival radius.
    // At full speed that is 1600 / 200 + 1.5 = 9.5. Speed is read before the action's update, so
    // both judge the same state of the agent.
    reach = speed * speed / 200.0f + 1.5f;
    result = walk.Update(kStep, nullptr, {});
    if (result == ActionResult::kRunning) {
      // Still running means that the rest of the way is longer than the braking reach; otherwise
      // the action should have ended in this frame.
      EXPECT_LT(reach, agent.GetDistanceToGoal());
    }
  }
  ASSERT_EQ(result, ActionResult::kDone);
  // Done while still at speed, as soon as the braking reach covers the rest.
  EXPECT_NEAR(speed, 40.0f, 0.5f);
  EXPECT_GE(reach, agent.GetDistanceToGoal());
  EXPECT_LE((agent.GetPosition() - walk.GetTargetPoint()).Length(), reach + 1.0f);

  // Any target other than -1 will do; it is set so that Cancel has something to clear.
  walker.SetFacingTarget(2);
  walk.Cancel(nullptr);
  EXPECT_EQ(walker.GetFacingTarget(), -1);
  // From 40 at a rate of 100 the agent needs 0.4 seconds to stop. The 60 frames are 2 seconds, so
  // it has long come to rest.
  for (int32_t frame = 0; frame < 60; ++frame) crowd->Update(kStep);
  EXPECT_LT(agent.GetVelocity().Length(), 0.5f);
  // Braking from full speed brings it to rest within the arrival radius.
  EXPECT_LT((agent.GetPosition() - walk.GetTargetPoint()).Length(), 1.5f);
}

TEST_F(GotoAction, ends_at_once_inside_the_radius_and_fails_where_no_path_leads) {
  CTacticalCharacter& walker = Add(1, {10.0f, 0.0f, 10.0f});
  // The goal is 1 unit away and the radius 1.5, so the first Run both starts and ends the walk.
  CPlayerActionGoto near(world.combat.get(), &walker, {11.0f, 0.0f, 10.0f}, 1, 1.5f);
  EXPECT_EQ(near.Run(kStep, nullptr, {}), ActionResult::kDone);
  // The plateau in the north-east is reached by no path.
  CPlayerActionGoto island(world.combat.get(), &walker, {172.0f, 25.0f, 172.0f}, 1, 1.5f);
  EXPECT_EQ(island.Start(nullptr), ActionResult::kFailed);
}

TEST_F(GotoAction, intercept_replans_only_when_the_target_moves_beyond_one_unit) {
  CTacticalCharacter& hunter = Add(1, {10.0f, 0.0f, 10.0f});
  CCrowdAgent& hunterAgent = *agents.back();
  // With a top speed of 0 the prey does not walk off by itself; it moves only where the test puts
  // it.
  CTacticalCharacter& prey = Add(2, {60.0f, 0.0f, 30.0f}, 0.0f);
  CCrowdAgent& preyAgent = *agents.back();
  CPlayerActionIntercept chase(world.combat.get(), &hunter, 2, 0, 1.5f);
  ASSERT_EQ(chase.Start(nullptr), ActionResult::kRunning);
  crowd->Update(kStep);
  const CMatVector3 start = preyAgent.GetPosition();
  const CMatVector3 goal = hunterAgent.GetMoveTarget();
  EXPECT_NEAR(goal.x, 60.0f, 0.01f);
  EXPECT_NEAR(goal.z, 30.0f, 0.01f);

  ASSERT_TRUE(preyAgent.Entity().SetPosition(start + CMatVector3(0.9f, 0.0f, 0.0f)));
  // The agent was moved directly, so the character has to follow it before the chase looks at its
  // target. A time step of 0 does that without letting time pass.
  prey.Update(0.0f, *world.combat);
  EXPECT_EQ(chase.Update(kStep, nullptr, {}), ActionResult::kRunning);
  crowd->Update(kStep);
  EXPECT_EQ(hunterAgent.GetMoveTarget(), goal);

  // The new place is 1.1 from the start but only 0.2 from the last one. The hunter replans all the
  // same, so the distance counts from the goal it last planned for. Measured from frame to frame,
  // a slow target would never cause a new plan.
  ASSERT_TRUE(preyAgent.Entity().SetPosition(start + CMatVector3(1.1f, 0.0f, 0.0f)));
  prey.Update(0.0f, *world.combat);
  EXPECT_EQ(chase.Update(kStep, nullptr, {}), ActionResult::kRunning);
  crowd->Update(kStep);
  EXPECT_NEAR(hunterAgent.GetMoveTarget().x, 61.1f, 0.01f);

  // Id 9 belongs to nobody in the combat and -1 to no character at all; both have to fail in
  // Start, before there is a path to follow.
  CPlayerActionIntercept nobody(world.combat.get(), &hunter, 9, 0, 1.5f);
  EXPECT_EQ(nobody.Start(nullptr), ActionResult::kFailed);
  CPlayerActionIntercept negative(world.combat.get(), &hunter, -1, 0, 1.5f);
  EXPECT_EQ(negative.Start(nullptr), ActionResult::kFailed);
}

TEST_F(GotoAction, fails_once_blocked_for_more_than_one_and_a_half_seconds) {
  CTacticalCharacter& walker = Add(1, {10.0f, 0.0f, 10.0f});
  CPlayerActionGoto walk(world.combat.get(), &walker, {70.0f, 0.0f, 10.0f}, 0, 1.5f);
  ASSERT_EQ(walk.Start(nullptr), ActionResult::kRunning);
  // Block time is added by hand, so no second character has to stand in the way. Exactly 1.5
  // seconds is still allowed; the 0.01 added below goes over the limit.
  walker.GetMakeWay().AddBlockTime(2, 1.5f);
  crowd->Update(kStep);
  EXPECT_EQ(walk.Update(kStep, nullptr, {}), ActionResult::kRunning);
  walker.GetMakeWay().AddBlockTime(2, 0.01f);
  EXPECT_EQ(walk.Update(kStep, nullptr, {}), ActionResult::kFailed);
}

TEST_F(GotoAction, without_an_agent_it_fails_and_cancels_safely) {
  world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("ghost", 0));
  characters.push_back(
      std::make_unique<CWorldCharacter>(1, *world.definitions.back(), world.catalogue, nullptr, world.random, nullptr));
  // The null agent is the point of this character. It is a local that is not added to the combat,
  // so the action is the only one to work with it.
  CTacticalCharacter ghost({}, 0.0f, *world.combat, nullptr, *characters.back(), nullptr, nullptr);
  CPlayerActionGoto walk(world.combat.get(), &ghost, {70.0f, 0.0f, 10.0f}, 0, 1.5f);
  EXPECT_EQ(walk.Start(nullptr), ActionResult::kFailed);
  EXPECT_EQ(walk.Update(kStep, nullptr, {}), ActionResult::kFailed);
  // Cancel halts a walker through its agent in the other tests, so here it has to get by without
  // one.
  walk.Cancel(nullptr);
}

// Runs the walk with the crowd until it ends or the frames run out.
int32_t Walk(CNavMoveEntities& crowd, CPlayerActionGoto& walk, int32_t frames) {
  // Starting from kRunning lets the loop begin. If the frames run out, kRunning is also what comes
  // back, so a walk that is stuck matches neither kDone nor kFailed. The first Run also starts the
  // action, and 1500 frames are 50 seconds.
  int32_t result = ActionResult::kRunning;
  for (int32_t frame = 0; frame < frames && result == ActionResult::kRunning; ++frame) {
    crowd.Update(kStep);
    result = walk.Run(kStep, nullptr, {});
  }
  return result;
}

TEST_F(GotoAction, a_ladder_on_the_way_inserts_one_climb_and_an_unknown_ladder_fails) {
  CProbeRouteSteps steps;
  Logic::KS::CCombatServices services;
  services.routeSteps = &steps;
  // The combat only gets pointers to the locals `services` and `steps`. It belongs to the fixture
  // and outlives them, so the last line of the test takes the services out again.
  Logic::KS::SetCombatServices(*world.combat, &services);
  CTacticalCharacter& walker = Add(1, {30.0f, 0.0f, 120.0f});
  // The probe needs the agent to carry up, and there is none before Add has run.
  steps.carried = &agents.back()->Entity();
  CPlayerActionGoto climb(world.combat.get(), &walker, {30.0f, 30.0f, 165.0f}, 1, 1.5f);
  EXPECT_EQ(Walk(*crowd, climb, 1500), ActionResult::kDone);
  EXPECT_EQ(steps.log, std::vector<std::string>{"climb 41"});
  EXPECT_NEAR(agents.back()->GetPosition().y, 30.0f, 0.6f);

  steps.log.clear();
  // MakeClimb now returns null. The walk has to fail on that, and a single log entry shows that it
  // does not keep asking.
  steps.laddersKnown = false;
  CTacticalCharacter& stranded = Add(2, {40.0f, 0.0f, 120.0f});
  CPlayerActionGoto lost(world.combat.get(), &stranded, {30.0f, 30.0f, 165.0f}, 1, 1.5f);
  EXPECT_EQ(Walk(*crowd, lost, 1500), ActionResult::kFailed);
  EXPECT_EQ(steps.log, std::vector<std::string>{"climb 41"});
  Logic::KS::SetCombatServices(*world.combat, nullptr);
}

TEST_F(GotoAction, a_closed_door_ahead_is_opened_first_and_an_open_one_is_walked_through) {
  // The door, the services and the walks use this combat, which is built with the mesh. The
  // walkers themselves are still added to the fixture's combat by Add.
  tactical_fixtures::CTacticalWorld doors(mesh.get());
  CProbeRouteSteps steps;
  Logic::KS::CCombatServices services;
  services.routeSteps = &steps;
  Logic::KS::SetCombatServices(*doors.combat, &services);
  Logic::CObject doorway;
  doorway.position = CMatVector3(84.0f, 0.0f, 55.0f);
  doorway.extents = CMatVector3(6.0f, 5.0f, 5.0f);
  auto& door = static_cast<Logic::KS::CCombatItemDoor&>(doors.combat->RegisterCombatItem(
      std::make_unique<Logic::KS::CCombatItemDoor>(*doors.combat, doorway.position, &doorway, 1, -1)));
  // A closed door marks its polygons: walkers of type 1 plan through them
  // but do not step on them. Opening clears the mark.
  const CNavObjectShape footprint = Logic::KS::MakeNavObjectShape(doorway);
  // A door has three sides that have to agree: the state the walk asks about, the marks on the
  // polygons that agents may step on, and what agents already in the crowd know of their
  // surroundings. Leaving out the last would let a waiting walker go on with the boundary of the
  // closed door.
  const auto setDoor = [&](bool open) {
    door.SetState(open ? Logic::KS::CCombatItem::kStateOpen : Logic::KS::CCombatItem::kStateClosed);
    mesh->SetFlagsInObjectShape(footprint, 8, open ? 0 : 1, 64, true);
    for (CCrowdAgent* agent : agents) agent->Entity().ResetBoundary();
  };
  // The probe's step runs this in the middle of a walk, so by then `agents` also holds the walker
  // that asked.
  steps.onOpen = [&] { setDoor(true); };

  struct Case {
    bool open;
    std::vector<std::string> log;
  };
  // The closed door is asked for exactly once, by its id; the open one not at all.
  const Case cases[] = {
      {false, {"open " + std::to_string(door.GetId())}},
      {true, {}},
  };
  int32_t id = 1;
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.open);
    steps.log.clear();
    setDoor(entry.open);
    // The ids 1 and 2 start at x = 90 and x = 100, so the second walker does not start on the
    // first one's place. Type 1 is what makes the marks of a closed door count.
    CTacticalCharacter& walker = Add(id, {80.0f + 10.0f * static_cast<float>(id), 0.0f, 30.0f}, 40.0f, 1);
    ++id;
    CPlayerActionGoto inside(doors.combat.get(), &walker, {90.0f, 0.0f, 90.0f}, 1, 1.5f);
    EXPECT_EQ(Walk(*crowd, inside, 1500), ActionResult::kDone);
    EXPECT_EQ(steps.log, entry.log);
  }
  Logic::KS::SetCombatServices(*doors.combat, nullptr);
}

// A field cut in two by a wall with one gap at its east end, the ground a
// checkerboard of rough and plain squares: a path from one side to the other
// goes over many polygons, more than the quick search looks at, so the rest
// of it comes from the path queue some frames later.
std::unique_ptr<CNavMeshRECAST> LoadDividedField() {
  // The ground is 200 by 200. The wall runs along z = 100 from x = 0 to 185, which leaves a gap 15
  // wide.
  std::string text = "cell 1 0.5\nagent 3 18 1\nflags 1\narea 1\nground 0 0 200 200 0\nwall 0 100 185 100 2 0 30\n";
  // Columns alternate: at x = 0 the squares marked are z = 10 to 20, 30 to 40 and so on, at x = 10
  // they are 0 to 10, 20 to 30. That makes 20 columns of 10 marked squares.
  for (int x = 0; x < 200; x += 10)
    for (int z = (x / 10) % 2 == 0 ? 10 : 0; z < 200; z += 20)
      text += "mark " + std::to_string(x) + " -1 " + std::to_string(z) + " " + std::to_string(x + 10) + " 5 " +
              std::to_string(z + 10) + " 3\n";
  NavMeshSource source;
  std::vector<uint8_t> tile;
  std::string error;
  if (!ParseNavMeshSource(text, ".", source, error) || !BuildNavTile(source, tile, error)) {
    // ASSERT macros need a function that returns nothing, so the failure is added by hand and the
    // null result stops the test at its own check.
    ADD_FAILURE() << error;
    return nullptr;
  }
  return LoadNavBlock(MakeNavMeshBlock(tile));
}

TEST_F(GotoAction, a_walk_from_a_standstill_lets_the_slow_search_finish_and_ends_at_the_goal) {
  // The crowd was made from the old mesh, so it has to go before that mesh is replaced.
  crowd.reset();
  mesh = LoadDividedField();
  ASSERT_NE(mesh, nullptr);
  crowd.reset(mesh->CreateMoveEntities());
  CTacticalCharacter& walker = Add(1, {15.0f, 0.0f, 15.0f});
  CCrowdAgent& agent = *agents.back();
  CPlayerActionGoto across(world.combat.get(), &walker, {15.0f, 0.0f, 185.0f}, 0, 1.5f);
  ASSERT_EQ(across.Run(kStep, nullptr, {}), ActionResult::kRunning);
  crowd->Update(kStep);
  // Guards the purpose of the test: if the path were complete after one update, the walk would
  // prove nothing about waiting for the queue.
  ASSERT_TRUE(agent.Entity().IsPathPending()) << "the quick search alone reaches the goal: the field is too simple";
  EXPECT_NEAR(agent.GetMoveTarget().z, 185.0f, 0.01f) << "the goal asked for, not the first stretch's end";

  // This Run meets a path that is still pending and an agent that has hardly moved; the walk must
  // not take either for an arrival or a failure.
  int32_t result = across.Run(kStep, nullptr, {});
  int32_t frames = 1;
  // Through the gap the way is at least 2 x 191 = 382 units, about 290 frames at a speed of 40, so
  // 1500 leaves ample time.
  for (; frames < 1500 && result == ActionResult::kRunning; ++frames) {
    crowd->Update(kStep);
    result = across.Run(kStep, nullptr, {});
  }
  ASSERT_EQ(result, ActionResult::kDone) << "ended after " << frames << " frames at " << agent.GetPosition().x << ", "
                                         << agent.GetPosition().z;
  EXPECT_FALSE(agent.Entity().IsPathPending());
  // Done on the far side of the wall, within braking reach of the goal.
  EXPECT_LT((agent.GetPosition() - across.GetTargetPoint()).Length(), 15.0f);
}

}  // namespace
