// The crowd on the tactical test ground: 32 agents in two files cross the
// open ground past each other for two seconds of updates at 30 per second,
// through the move entities (our crowd loop) against the stock DetourCrowd
// with the same agent parameters, avoidance sets and filter.
#include <benchmark/benchmark.h>

#include <memory>

#include <DetourCrowd.h>

#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/move_entity.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace crowd_bench {

// Both benchmarks time the same crossing. Ends gives each agent its start and goal, and each timed
// pass builds a new crowd, places the agents, gives them their targets, runs kSteps updates and
// frees the crowd. Setup and teardown therefore count in the result on both sides. The mesh is
// fetched before the timed loop and shared, so loading it is not measured. An agent that can't be
// placed or sent off ends the run with an error instead of a time.
constexpr int32_t kAgents = 32;
constexpr int32_t kSteps = 60;
constexpr float kStep = 1.0f / 30.0f;

CNavMeshRECAST& Ground() {
  static std::unique_ptr<CNavMeshRECAST> mesh = LoadNavTacticalFixture();
  return *mesh;
}

// Agent i starts on one side and heads for the other.
void Ends(int32_t i, float* start, float* goal) {
  // Sixteen agents stand in each file, 8 units apart, from x = 10 to x = 130. The goal mirrors x
  // about 70: agent 0 goes from (10, 8) to (130, 50) and agent 16 from (10, 50) to (130, 8), so
  // the paths cross.
  const float x = 10.0f + float(i % (kAgents / 2)) * 8.0f;
  const bool south = i < kAgents / 2;
  start[0] = x;
  start[1] = 0.0f;
  start[2] = south ? 8.0f : 50.0f;
  goal[0] = 140.0f - x;
  goal[1] = 0.0f;
  goal[2] = south ? 50.0f : 8.0f;
}

void OursCrowd(benchmark::State& state) {
  CNavMeshRECAST& mesh = Ground();
  for (auto _ : state) {
    std::unique_ptr<CNavMoveEntities> crowd(mesh.CreateMoveEntities());
    for (int32_t i = 0; i < kAgents; ++i) {
      float start[3];
      float goal[3];
      Ends(i, start, goal);
      CNavMoveEntity* entity = crowd->CreateEntity(0, CMatVector3(start[0], start[1], start[2]));
      CMatVector3 target(goal[0], goal[1], goal[2]);
      if (entity == nullptr || !entity->SetMoveTarget(target)) {
        state.SkipWithError("agent not placed");
        return;
      }
    }
    for (int32_t step = 0; step < kSteps; ++step) crowd->Update(kStep);
    // The entities are given back while the crowd still exists; the unique_ptr destroys it after
    // this, at the end of the pass.
    for (int32_t i = 0; i < kAgents; ++i) crowd->GetEntity(i)->Release();
  }
}

void BaseCrowd(benchmark::State& state) {
  CNavMeshRECAST& mesh = Ground();
  dtNavMeshQuery* query = mesh.GetDetourQuery();
  for (auto _ : state) {
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(256, 3.0f, mesh.GetDetourMesh());
    // Starts from Detour's own set 0, so fields not named below keep its values in the four sets
    // written here.
    dtObstacleAvoidanceParams params = *crowd->getObstacleAvoidanceParams(0);
    params.velBias = 0.5f;
    const uint8_t shapes[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int32_t i = 0; i < 4; ++i) {
      params.adaptiveDivs = shapes[i][0];
      params.adaptiveRings = shapes[i][1];
      params.adaptiveDepth = shapes[i][2];
      crowd->setObstacleAvoidanceParams(i, &params);
    }
    // The agents use filter 0 because the zeroed agent parameters leave their filter type at 0.
    ToDetourFilter(*crowd->getEditableFilter(0), NavFilterPresetTable(1));
    const float extents[3] = {30.0f, 30.0f, 30.0f};
    for (int32_t i = 0; i < kAgents; ++i) {
      float start[3];
      float goal[3];
      Ends(i, start, goal);
      dtCrowdAgentParams agent{};
      agent.radius = 3.0f;
      agent.height = 18.0f;
      agent.maxAcceleration = 8.0f;
      agent.maxSpeed = 3.5f;
      agent.collisionQueryRange = 24.0f;
      agent.pathOptimizationRange = 90.0f;
      agent.separationWeight = 2.0f;
      agent.updateFlags = 0x1F;
      // Picks the last of the four sets above, {7, 3, 3}.
      agent.obstacleAvoidanceType = 3;
      const int32_t index = crowd->addAgent(start, &agent);
      dtPolyRef ref = 0;
      float nearest[3];
      // Detour wants a polygon with the target. If none lies within the extents, ref stays 0 and
      // requestMoveTarget refuses it, which leads to the error below.
      query->findNearestPoly(goal, extents, crowd->getFilter(0), &ref, nearest);
      if (index < 0 || !crowd->requestMoveTarget(index, ref, nearest)) {
        state.SkipWithError("agent not placed");
        dtFreeCrowd(crowd);
        return;
      }
    }
    for (int32_t step = 0; step < kSteps; ++step) crowd->update(kStep, nullptr);
    dtFreeCrowd(crowd);
  }
}

BENCHMARK(OursCrowd)->Name("ours/crowd_update")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseCrowd)->Name("base/crowd_update")->Unit(benchmark::kMillisecond);

}  // namespace crowd_bench
