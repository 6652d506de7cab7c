/*
 * Drives crowd agents over the fixture mesh through the entity interface and checks where they end
 * up, which state they report and how they answer path questions. The fixture class loads a mesh,
 * creates a crowd from it and releases whatever agents remain when a test ends. Agents move only
 * while a test calls Update, so a step count stands for simulated time. Some tests reach under the
 * interface, to the Detour agent for its velocity and corridor or to the Detour mesh for its
 * polygon flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <DetourNavMesh.h>

#include "code_shared/navigation/crowd.h"
#include "code_shared/navigation/move_entities_tavrin.h"
#include "tests/code_shared/navigation/nav_fixture.h"

namespace {

// Thirty steps make one simulated second: Run(600) is 20 seconds and 1800 steps are a minute.
constexpr float kStep = 1.0f / 30.0f;

// Height is left out because the floor may lie up to 0.6 from its nominal y in these tests; where
// height matters, y is checked on its own.
float HorizontalDistance(const CMatVector3& a, const CMatVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The result is returned by value, so it does not depend on the local that GetPosition fills.
CMatVector3 PositionOf(CNavMoveEntity& entity) {
  CMatVector3 p;
  return entity.GetPosition(p);
}

struct CrowdRun {
  std::vector<CMatVector3> finals;
  // Starts above any distance on the mesh, so the first step replaces it.
  float closest = 1e9f;
};

// Two agents swap ends of the open strip south of the block.
CrowdRun RunCrossing(CNavMeshRECAST& mesh, int32_t steps) {
  std::unique_ptr<CNavMoveEntities> crowd(mesh.CreateMoveEntities());
  CNavMoveEntity* a = crowd->CreateEntity(0, CMatVector3(10, 0, 10));
  CNavMoveEntity* b = crowd->CreateEntity(0, CMatVector3(90, 0, 10));
  CrowdRun run;
  // A failed creation leaves finals empty, which the caller catches by asserting a size of 2
  // before it indexes.
  if (a == nullptr || b == nullptr) {
    return run;
  }
  // SetMoveTarget writes the snapped point back into its argument, so each goal needs a named
  // variable.
  CMatVector3 goalA(90, 0, 10);
  CMatVector3 goalB(10, 0, 10);
  a->SetMoveTarget(goalA);
  b->SetMoveTarget(goalB);
  for (int32_t i = 0; i < steps; ++i) {
    crowd->Update(kStep);
    run.closest = std::min(run.closest, HorizontalDistance(PositionOf(*a), PositionOf(*b)));
  }
  run.finals = {PositionOf(*a), PositionOf(*b)};
  // The agents are released while their crowd still exists; the unique_ptr destroys it on return.
  a->Release();
  b->Release();
  return run;
}

}  // namespace

class NavMoveEntities : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = LoadNavFixture();
    ASSERT_NE(mesh, nullptr);
    crowd.reset(mesh->CreateMoveEntities());
  }
  // Tests need not release what they create: each slot is looked up here and live agents are let
  // go. The crowd is null if SetUp stopped at its mesh assertion, hence the check before
  // GetEntity.
  void TearDown() override {
    for (int32_t i = 0; i < CNavMoveEntitiesTavrin::kMaxAgents; ++i) {
      if (CNavMoveEntity* e = crowd ? crowd->GetEntity(i) : nullptr) {
        e->Release();
      }
    }
  }
  void Run(int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) {
      crowd->Update(kStep);
    }
  }
  // The static_cast relies on CreateMoveEntities having made a CNavMoveEntitiesTavrin. The
  // entity's index is also the index of its Detour agent.
  CNavCrowdAgent* AgentOf(CNavMoveEntity* e) {
    return static_cast<CNavMoveEntitiesTavrin*>(crowd.get())->GetActiveAgent(e->GetIndex());
  }
  std::unique_ptr<CNavMeshRECAST> mesh;
  // Declared after mesh so that it is destroyed first, while the mesh it was created from still
  // exists.
  std::unique_ptr<CNavMoveEntities> crowd;
};

TEST_F(NavMoveEntities, AgentsReachTheirTargetsAvoidingEachOtherTheSameWayEachRun) {
  const CrowdRun first = RunCrossing(*mesh, 1800);
  ASSERT_EQ(first.finals.size(), 2u);
  EXPECT_LT(HorizontalDistance(first.finals[0], CMatVector3(90, 0, 10)), 1.0f);
  EXPECT_LT(HorizontalDistance(first.finals[1], CMatVector3(10, 0, 10)), 1.0f);
  EXPECT_GT(first.closest, 3.0f);  // radii 3 each: they passed side by side
  const CrowdRun second = RunCrossing(*mesh, 1800);
  // No tolerance here: a new crowd on the same mesh, fed the same steps, has to repeat the first
  // run's results, or the avoidance depends on something outside its inputs.
  EXPECT_EQ(second.finals, first.finals);
  EXPECT_EQ(second.closest, first.closest);
}

TEST_F(NavMoveEntities, ANewAgentHasTheTableParametersAndStandsAtItsSnappedStart) {
  // The start is 5 above the floor, and the agent must be placed on the floor below it. With no
  // target it must then hold that place for a second and report no distance left.
  CNavMoveEntity* e = crowd->CreateEntity(1, CMatVector3(10, 5, 10));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetType(), 1);
  EXPECT_EQ(e->GetMaxSpeed(), 3.5f);
  EXPECT_EQ(e->GetMaxAcceleration(), 8.0f);
  EXPECT_NEAR(PositionOf(*e).y, 0.0f, 0.6f);
  EXPECT_EQ(e->GetState(), kNavAgentWalking);
  Run(30);
  EXPECT_LT(HorizontalDistance(PositionOf(*e), CMatVector3(10, 0, 10)), 0.01f);
  EXPECT_EQ(e->GetDistanceToGoal(), 0.0f);
}

TEST_F(NavMoveEntities, CreationFailsOffTheMeshAndWhenTheCrowdIsFull) {
  EXPECT_EQ(crowd->CreateEntity(0, CMatVector3(170, 0, 70)), nullptr);  // no floor within 30
  // The same point works for type 0 below, so it is the type that is refused.
  EXPECT_EQ(crowd->CreateEntity(3, CMatVector3(10, 0, 10)), nullptr);
  for (int32_t i = 0; i < CNavMoveEntitiesTavrin::kMaxAgents; ++i) {
    // Starts run from x = 5 to x = 94 along the open strip and then wrap, so an agent with index
    // 90 would stand at 5 again.
    ASSERT_NE(crowd->CreateEntity(0, CMatVector3(float(i % 90) + 5.0f, 0, 10)), nullptr) << i;
  }
  EXPECT_EQ(crowd->CreateEntity(0, CMatVector3(10, 0, 10)), nullptr);
  // With the crowd full, this frees the only slot, so the next agent must get index 7.
  crowd->GetEntity(7)->Release();
  CNavMoveEntity* again = crowd->CreateEntity(0, CMatVector3(10, 0, 10));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetIndex(), 7);
}

// A mesh that was never loaded still returns a manager object, so callers need no null check
// before CreateEntity or Update; creation simply gives null.
TEST_F(NavMoveEntities, AnUnloadedMeshGivesNoEntities) {
  CNavMeshRECAST empty("e");
  std::unique_ptr<CNavMoveEntities> none(empty.CreateMoveEntities());
  EXPECT_EQ(none->CreateEntity(0, CMatVector3(10, 0, 10)), nullptr);
  none->Update(kStep);
}

TEST_F(NavMoveEntities, StopAimsAtTheBrakingDistanceAlongTheVelocity) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(10, 0, 10));
  ASSERT_NE(e, nullptr);
  CNavCrowdAgent* agent = AgentOf(e);
  e->Stop();  // standing still: nothing
  EXPECT_EQ(agent->targetPos[0], agent->npos[0]);
  // The velocity is written straight into the Detour agent, so no steps are needed to reach speed.
  // The target must land one unit ahead along x: v * v / (2 * a) gives 16 / 16 = 1 for v = 4 and a
  // = 8.
  agent->vel[0] = 4.0f;
  agent->vel[2] = 0.0f;
  e->Stop();
  EXPECT_NEAR(agent->targetPos[0], agent->npos[0] + 1.0f, 1e-4f);
  EXPECT_NEAR(agent->targetPos[2], agent->npos[2], 1e-4f);
}

TEST_F(NavMoveEntities, MoveTargetsAreSnappedAndDistanceToGoalShrinksToZero) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(10, 0, 10));
  ASSERT_NE(e, nullptr);
  CMatVector3 goal(30, 4, 10);
  ASSERT_TRUE(e->SetMoveTarget(goal));
  EXPECT_NEAR(goal.y, 0.0f, 0.6f);
  // A target that cannot be snapped returns false, leaves the argument as it was and keeps the
  // earlier target, which GetMoveTarget confirms further down.
  CMatVector3 nowhere(500, 0, 500);
  EXPECT_FALSE(e->SetMoveTarget(nowhere));
  EXPECT_EQ(nowhere, CMatVector3(500, 0, 500));
  Run(2);
  // After two steps the agent has hardly begun its 20-unit trip, so the distance left must lie
  // between 15 and 20.5.
  const float early = e->GetDistanceToGoal();
  EXPECT_GT(early, 15.0f);
  EXPECT_LT(early, 20.5f);
  CMatVector3 target;
  EXPECT_LT(HorizontalDistance(e->GetMoveTarget(target), goal), 0.01f);
  Run(600);
  EXPECT_EQ(e->GetDistanceToGoal(), 0.0f);
}

TEST_F(NavMoveEntities, PathQuestionsUseTheEntitysPreset) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(10, 0, 10));
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->CanReach(CMatVector3(130, 0, 10)));
  // An unreachable point has the largest float as its length, so a caller comparing lengths sees
  // it as farther than any real path.
  EXPECT_EQ(e->GetPathLengthTo(CMatVector3(130, 0, 10)), 3.4028235e38f);
  EXPECT_TRUE(e->CanReach(CMatVector3(90, 0, 10)));
  EXPECT_NEAR(e->GetPathLengthTo(CMatVector3(90, 0, 10)), 80.0f, 0.5f);
  CMatVector3 p(10, 3, 10);
  EXPECT_TRUE(e->SnapPoint(p, 7));
}

TEST_F(NavMoveEntities, ParkedAgentsStayPutUntilTheyWalkAgain) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(10, 0, 10));
  ASSERT_NE(e, nullptr);
  CMatVector3 goal(40, 0, 10);
  ASSERT_TRUE(e->SetMoveTarget(goal));
  e->SetState(kNavAgentParked);
  Run(60);
  EXPECT_LT(HorizontalDistance(PositionOf(*e), CMatVector3(10, 0, 10)), 0.01f);
  EXPECT_EQ(e->GetState(), kNavAgentParked);
  // No new target is given after parking, so moving more than 2 units shows that the old one is
  // taken up again.
  e->SetState(kNavAgentWalking);
  Run(60);
  EXPECT_GT(HorizontalDistance(PositionOf(*e), CMatVector3(10, 0, 10)), 2.0f);
}

TEST_F(NavMoveEntities, AgentsRecordLaddersAndLeaveTheClimbToTheCaller) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(10, 0, 60));
  ASSERT_NE(e, nullptr);
  CMatVector3 goal(10, 10, 122);
  ASSERT_TRUE(e->SetMoveTarget(goal));
  // Stops as soon as the agent records a link, or after 30 seconds if it never does.
  for (int32_t i = 0; i < 900 && e->GetOffMeshLink() == 0; ++i) {
    crowd->Update(kStep);
  }
  ASSERT_EQ(e->GetOffMeshLink(), kNavFixtureLadderId);
  // Reaching the ladder only records its id. The state stays walking and the agent waits within
  // 0.75 of the foot at z = 97 until the caller takes over.
  EXPECT_EQ(e->GetState(), kNavAgentWalking);
  EXPECT_LE(HorizontalDistance(PositionOf(*e), CMatVector3(10, 0, 97)), 0.75f + 1e-3f);
  Run(120);
  EXPECT_NEAR(PositionOf(*e).y, 0.0f, 0.6f);  // not carried up by the crowd
  EXPECT_LT(PositionOf(*e).z, 100.0f);

  // The caller's side of a climb: enter the link, place the agent at the top, then leave under the
  // same id. Leaving clears the recorded link, and the agent walks on to its old goal without
  // another SetMoveTarget.
  e->SetOffMesh(kNavFixtureLadderId, true);
  EXPECT_EQ(e->GetState(), kNavAgentOffMesh);
  EXPECT_TRUE(e->SetPosition(CMatVector3(10, 10, 113)));
  e->SetOffMesh(kNavFixtureLadderId, false);
  EXPECT_EQ(e->GetState(), kNavAgentWalking);
  EXPECT_EQ(e->GetOffMeshLink(), 0u);
  Run(600);
  EXPECT_LT(HorizontalDistance(PositionOf(*e), goal), 1.0f);
  EXPECT_NEAR(PositionOf(*e).y, 10.0f, 0.6f);
}

TEST_F(NavMoveEntities, PathPolygonSearchLooksOnlyAtTheFirstCorridorPolygons) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(70, 0, 10));
  ASSERT_NE(e, nullptr);
  CMatVector3 goal(80, 0, 60);
  ASSERT_TRUE(e->SetMoveTarget(goal));
  // One update gives the agent its corridor, whose length is read next.
  Run(1);
  const int32_t count = AgentOf(e)->corridor.getPathCount();
  ASSERT_GE(count, 2);
  // The arguments are area, flag and how many corridor polygons to look at. A depth of 1 sees only
  // the start polygon, so area 3 is found only when the whole corridor is searched.
  EXPECT_EQ(e->FindPathPolygon(3, 1, 1), 0u);  // the start lies in area 1
  EXPECT_NE(e->FindPathPolygon(3, 1, count), 0u);
  EXPECT_EQ(e->FindPathPolygon(3, 2, count), 0u);  // no polygon has flag 2
  e->ResetBoundary();
}

TEST_F(NavMoveEntities, AnAgentWaitingAtALadderTakesANewTargetOnTheGround) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(10, 0, 60));
  ASSERT_NE(e, nullptr);
  CMatVector3 up(10, 10, 122);
  ASSERT_TRUE(e->SetMoveTarget(up));
  for (int32_t i = 0; i < 900 && e->GetOffMeshLink() == 0; ++i) {
    crowd->Update(kStep);
  }
  ASSERT_EQ(e->GetOffMeshLink(), kNavFixtureLadderId);
  CMatVector3 back(30, 0, 60);
  ASSERT_TRUE(e->SetMoveTarget(back));
  // A new target drops the recorded link at once, without the caller entering or leaving it
  // through SetOffMesh.
  EXPECT_EQ(e->GetOffMeshLink(), 0u);
  Run(900);
  EXPECT_LT(HorizontalDistance(PositionOf(*e), back), 1.0f);
}

// A parked agent is one taken off the mesh (a character lying on the
// ground): walkers pass over its place as if it were not there, where one
// in a doorway would otherwise bar the way for good, and it stays put.
TEST_F(NavMoveEntities, WalkersPassOverAParkedAgentThatStaysWhereItIs) {
  CNavMoveEntity* parked = crowd->CreateEntity(0, CMatVector3(50, 0, 10));
  CNavMoveEntity* walker = crowd->CreateEntity(0, CMatVector3(10, 0, 10));
  ASSERT_NE(parked, nullptr);
  ASSERT_NE(walker, nullptr);
  parked->SetState(kNavAgentParked);
  const CMatVector3 parkedAt = PositionOf(*parked);
  CMatVector3 goal(90, 0, 10);
  ASSERT_TRUE(walker->SetMoveTarget(goal));
  float closest = 1e9f;
  for (int32_t i = 0; i < 1200; ++i) {
    crowd->Update(kStep);
    closest = std::min(closest, HorizontalDistance(PositionOf(*walker), PositionOf(*parked)));
  }
  EXPECT_LT(closest, 1.0f);  // straight over it, not round two radii of 3
  EXPECT_LT(HorizontalDistance(PositionOf(*walker), goal), 1.0f);
  EXPECT_EQ(PositionOf(*parked), parkedAt);
}

TEST_F(NavMoveEntities, AnAgentPlansWithItsPathFilterButStandsOnlyWhereItsPlacementFilterAllows) {
  // Type 1 plans with preset 2 (closed doors, flag 8, allowed) and stands
  // with preset 1 (flag 8 refused): it waits at a closed door on its way.
  dtNavMesh* detour = mesh->GetDetourMesh();
  // Collects the area 3 polygons of type 0, Detour's ground polygons, so off-mesh connections with
  // that area are left out.
  struct AreaThree : CNavMeshVisitor {
    std::vector<dtPolyRef> refs;
    void VisitPolygon(NavPolyRef ref, const CMatVector3&, const std::vector<CMatVector3>&, const uint8_t* area,
                      const uint8_t* type, const uint16_t*) override {
      if (*area == 3 && *type == 0) refs.push_back(ref);
    }
  } visitor;
  mesh->Visit(visitor);
  const std::vector<dtPolyRef>& doors = visitor.refs;
  ASSERT_FALSE(doors.empty());
  CNavMoveEntity* e = crowd->CreateEntity(1, CMatVector3(80, 0, 10));
  ASSERT_NE(e, nullptr);
  // Flag 8 is added while flag 1 is kept, giving 9, so only a filter that refuses 8 treats the
  // polygon differently.
  for (dtPolyRef ref : doors) detour->setPolyFlags(ref, 1 | 8);
  CMatVector3 goal(80, 0, 70);
  ASSERT_TRUE(e->SetMoveTarget(goal));
  Run(600);
  EXPECT_LT(PositionOf(*e).z, 20.5f);
  for (dtPolyRef ref : doors) detour->setPolyFlags(ref, 1);
  e->ResetBoundary();  // as the door's action does once the door is open
  // The target set before the wait still holds: once the flags are back to 1, the agent goes on
  // through the doorway.
  Run(900);
  EXPECT_LT(HorizontalDistance(PositionOf(*e), goal), 1.0f);
}

TEST_F(NavMoveEntities, LeavingALinkUnderAnotherIdPutsTheAgentOnTheNearestPolygonAndItReplans) {
  CNavMoveEntity* e = crowd->CreateEntity(0, CMatVector3(10, 0, 60));
  ASSERT_NE(e, nullptr);
  CMatVector3 goal(10, 10, 122);
  ASSERT_TRUE(e->SetMoveTarget(goal));
  for (int32_t i = 0; i < 900 && e->GetOffMeshLink() == 0; ++i) {
    crowd->Update(kStep);
  }
  ASSERT_EQ(e->GetOffMeshLink(), kNavFixtureLadderId);
  // The id differs from the recorded ladder, so on leaving, the agent's place cannot be taken from
  // that link. It must stay exactly where SetPosition put it, lose the old link id and still reach
  // its goal.
  e->SetOffMesh(kNavFixtureLadderId + 1, true);
  EXPECT_TRUE(e->SetPosition(CMatVector3(10, 10, 115)));
  e->SetOffMesh(kNavFixtureLadderId + 1, false);
  EXPECT_EQ(e->GetState(), kNavAgentWalking);
  EXPECT_EQ(e->GetOffMeshLink(), 0u);
  EXPECT_EQ(PositionOf(*e), CMatVector3(10, 10, 115));  // where the caller put it
  Run(900);
  EXPECT_LT(HorizontalDistance(PositionOf(*e), goal), 1.0f);
  EXPECT_NEAR(PositionOf(*e).y, 10.0f, 0.6f);
}
