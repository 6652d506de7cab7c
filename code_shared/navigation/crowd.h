#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <DetourLocalBoundary.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>
#include <DetourPathQueue.h>
#include <DetourProximityGrid.h>

#include "code_shared/navigation/move_entity.h"

// The crowd that moves the tactical characters, run over Detour's corridor,
// local boundary, proximity grid, path queue and obstacle avoidance:
// - each agent belongs to a filter group g and plans its paths with filter
//   3g + 0 while it is placed on, and kept on, the mesh with filter 3g + 1;
// - an agent whose next corner starts an off-mesh link records the link once
//   it stands within a quarter of its radius of it, and waits there: the
//   character's ladder actions cross links, never the crowd;
// - climbing (state 1) and parked (state 2) agents are left out of the
//   update, yet the others still see them and steer round them.
// Single-threaded: every call comes from the thread that steps the crowd.

struct CNavCrowdAgentParams {
  float radius = 0.0f;
  float height = 0.0f;
  float maxAcceleration = 0.0f;
  float maxSpeed = 0.0f;
  float collisionQueryRange = 0.0f;
  float pathOptimizationRange = 0.0f;
  float separationWeight = 0.0f;
  uint8_t updateFlags = 0;
  uint8_t obstacleAvoidanceType = 0;
  uint8_t filterGroup = 0;
};

// Steering options (the update flags of an agent).
inline constexpr uint8_t kNavCrowdAnticipateTurns = 1;
inline constexpr uint8_t kNavCrowdObstacleAvoidance = 2;
inline constexpr uint8_t kNavCrowdSeparation = 4;
inline constexpr uint8_t kNavCrowdOptimizeVisibility = 8;
inline constexpr uint8_t kNavCrowdOptimizeTopology = 16;

enum class NavCrowdTarget : uint8_t {
  kNone,
  kFailed,
  kValid,
  kRequesting,       // a new target: a short search this update
  kWaitingForQueue,  // the rest of the path still to be planned
  kWaitingForPath,   // planned by the path queue
};

struct CNavCrowdNeighbour {
  int32_t index = 0;
  float distanceSquared = 0.0f;
};

struct CNavCrowdAgent {
  static constexpr int32_t kMaxNeighbours = 6;
  static constexpr int32_t kMaxCorners = 4;

  bool active = false;
  bool onMesh = false;  // false: no polygon under it; it waits to be put back
  int32_t state = kNavAgentWalking;
  CNavCrowdAgentParams params;
  dtPathCorridor corridor;
  dtLocalBoundary boundary;
  float topologyOptTime = 0.0f;
  CNavCrowdNeighbour neighbours[kMaxNeighbours];
  int32_t neighbourCount = 0;
  float desiredSpeed = 0.0f;
  float npos[3] = {};  // position
  float disp[3] = {};  // collision push of this update
  float dvel[3] = {};  // desired velocity
  float nvel[3] = {};  // velocity after avoidance
  float vel[3] = {};   // actual velocity
  float cornerVerts[kMaxCorners * 3] = {};
  uint8_t cornerFlags[kMaxCorners] = {};
  dtPolyRef cornerPolys[kMaxCorners] = {};
  int32_t cornerCount = 0;
  NavCrowdTarget targetState = NavCrowdTarget::kNone;
  dtPolyRef targetRef = 0;
  float targetPos[3] = {};
  dtPathQueueRef targetPathQueueRef = DT_PATHQ_INVALID;
  bool targetReplan = false;
  float targetReplanTime = 0.0f;
  uint32_t linkUserId = 0;  // the link it stands at, once recorded
  dtPolyRef linkPoly = 0;
};

class CNavCrowd {
 public:
  static constexpr int32_t kFilterGroups = 3;
  static constexpr int32_t kFilterCount = kFilterGroups * 3;
  static constexpr int32_t kAvoidanceSets = 4;

  CNavCrowd() = default;
  ~CNavCrowd();
  CNavCrowd(const CNavCrowd&) = delete;
  CNavCrowd& operator=(const CNavCrowd&) = delete;

  // False when the helpers cannot be made; the crowd then stays empty.
  bool Init(int32_t maxAgents, float maxAgentRadius, dtNavMesh* mesh);

  dtQueryFilter& Filter(int32_t index) { return m_filters[index]; }
  const dtQueryFilter& PathFilter(const CNavCrowdAgent& agent) const { return m_filters[agent.params.filterGroup * 3]; }
  const dtQueryFilter& PlacementFilter(const CNavCrowdAgent& agent) const {
    return m_filters[agent.params.filterGroup * 3 + 1];
  }
  dtObstacleAvoidanceParams& AvoidanceParams(int32_t index) { return m_avoidance[index]; }

  int32_t GetMaxAgents() const { return int32_t(m_agents.size()); }
  // The agent of `index` when it is active, else null.
  CNavCrowdAgent* GetActiveAgent(int32_t index);

  // Places a new agent at the nearest polygon within `halfExtents` under its
  // group's placement filter; the index, or -1 when the crowd is full.
  int32_t AddAgent(const float* position, const float* halfExtents, const CNavCrowdAgentParams& params);
  void RemoveAgent(int32_t index);
  // A new goal on polygon `ref`; false for an inactive agent or ref 0.
  bool RequestMoveTarget(int32_t index, dtPolyRef ref, const float* position);
  // Starts a fresh corridor on the nearest polygon within `halfExtents` of
  // the agent's position under `filter`; `snap` also moves the agent onto it.
  void ResetToNearest(CNavCrowdAgent& agent, const float* halfExtents, const dtQueryFilter& filter, bool snap);
  dtNavMeshQuery* GetQuery() { return m_query; }

  void Update(float dt);

 private:
  void CheckPathValidity(const std::vector<int32_t>& walking, float dt);
  void UpdateMoveRequests();
  void UpdateTopologyOptimization(const std::vector<int32_t>& walking, float dt);
  void FindNeighbours(CNavCrowdAgent& agent, int32_t self);
  void FindCorners(CNavCrowdAgent& agent);
  void RecordLink(CNavCrowdAgent& agent);
  void Steer(CNavCrowdAgent& agent);
  void Avoid(CNavCrowdAgent& agent);
  void ResolveCollisions(const std::vector<int32_t>& walking);

  std::vector<CNavCrowdAgent> m_agents;
  float m_maxAgentRadius = 0.0f;
  int32_t m_maxPathResult = 256;
  dtNavMeshQuery* m_query = nullptr;
  dtProximityGrid* m_grid = nullptr;
  dtObstacleAvoidanceQuery* m_avoidanceQuery = nullptr;
  std::unique_ptr<dtPathQueue> m_pathQueue;
  dtQueryFilter m_filters[kFilterCount];
  dtObstacleAvoidanceParams m_avoidance[kAvoidanceSets] = {};
  std::vector<int32_t> m_simulated;  // the agents the update moves, reused
  std::vector<dtPolyRef> m_pathResult;
};
