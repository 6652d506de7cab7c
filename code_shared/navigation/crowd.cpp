/*
 * Moves a fixed pool of agents over a Detour navigation mesh. After a successful Init, AddAgent
 * and RequestMoveTarget set up an agent and its goal, and Update does the moving. Each Update
 * repairs paths, searches for new ones, finds walls and neighbours, chooses velocities, moves the
 * agents, pushes overlapping ones apart and puts them back on the mesh. A target goes from
 * kRequesting to kValid at once, or by way of kWaitingForQueue and kWaitingForPath, and may end in
 * kFailed. The passes share the agent array, the list of walking agents and one query object, so
 * their order matters.
 */
#include "code_shared/navigation/crowd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>
#include <DetourNavMesh.h>

namespace nav_crowd {

constexpr int32_t kQueryNodes = 512;       // the crowd's own query object
constexpr int32_t kPathQueueNodes = 4096;  // per queued search
// Bounds the immediate search, which runs for every requesting agent in the same update; longer
// searches are left to the path queue.
constexpr int32_t kQuickSearchIterations = 20;
constexpr int32_t kQuickSearchPath = 32;
constexpr int32_t kQueueIterations = 100;   // queued search work per update
constexpr int32_t kCheckLookAhead = 10;     // corridor polygons checked each update
constexpr float kTargetReplanDelay = 1.0f;  // seconds
constexpr float kTopologyOptimizationDelay = 0.5f;
constexpr int32_t kMaxQueuedPaths = 8;
constexpr int32_t kCollisionIterations = 4;
// Below 1, so a pass removes only part of an overlap and the later passes work on the rest.
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int32_t kMaxProximityItems = 32;
constexpr int32_t kAvoidanceCircles = 6;
constexpr int32_t kAvoidanceSegments = 8;

// Keeps the nearest kMaxNeighbours, nearest first.
void InsertNeighbour(CNavCrowdAgent& agent, int32_t index, float distanceSquared) {
  // Equal distances keep their order of arrival. With distances 1, 4 and 9 stored, a new 4 goes to
  // slot 2 and the 9 moves up by one.
  int32_t slot = 0;
  while (slot < agent.neighbourCount && agent.neighbours[slot].distanceSquared <= distanceSquared) ++slot;
  if (slot >= CNavCrowdAgent::kMaxNeighbours) return;
  // When the list is full, the shift starts at its last slot and overwrites the farthest
  // neighbour; otherwise it starts at the first free slot.
  const int32_t last = std::min(agent.neighbourCount, CNavCrowdAgent::kMaxNeighbours - 1);
  for (int32_t i = last; i > slot; --i) agent.neighbours[i] = agent.neighbours[i - 1];
  agent.neighbours[slot] = {index, distanceSquared};
  agent.neighbourCount = std::min(agent.neighbourCount + 1, CNavCrowdAgent::kMaxNeighbours);
}

// Distance to the end of the path or to a link's start, capped at `range`.
float DistanceToGoal(const CNavCrowdAgent& agent, float range) {
  if (agent.cornerCount == 0) return range;
  const uint8_t flags = agent.cornerFlags[agent.cornerCount - 1];
  // An ordinary last corner is just as far as the corner search looked, not a place to stop, so
  // the full range is returned and Steer does not slow down.
  if ((flags & (DT_STRAIGHTPATH_END | DT_STRAIGHTPATH_OFFMESH_CONNECTION)) == 0) return range;
  return std::min(dtVdist2D(agent.npos, &agent.cornerVerts[(agent.cornerCount - 1) * 3]), range);
}

// Towards the first corner, bent early towards the second.
void SmoothSteerDirection(const CNavCrowdAgent& agent, float* direction) {
  const float* p0 = &agent.cornerVerts[0];
  // With a single corner, p1 is p0 again. d1 then points the same way as d0, and the result is
  // half of d0, which still leads to that corner.
  const float* p1 = &agent.cornerVerts[std::min(1, agent.cornerCount - 1) * 3];
  float d0[3];
  float d1[3];
  dtVsub(d0, p0, agent.npos);
  dtVsub(d1, p1, agent.npos);
  d0[1] = 0.0f;
  d1[1] = 0.0f;
  const float len0 = dtVlen(d0);
  const float len1 = dtVlen(d1);
  if (len1 > 0.001f) dtVscale(d1, d1, 1.0f / len1);
  // Subtracts half the first corner's distance along the unit direction to the second. Corners at
  // (4, 0) and (4, 3) from the agent in x and z give d1 = (0.8, 0.6), and so (4 - 1.6, 0 - 1.2) =
  // (2.4, -1.2) before normalising.
  direction[0] = d0[0] - d1[0] * len0 * 0.5f;
  direction[1] = 0.0f;
  direction[2] = d0[2] - d1[2] * len0 * 0.5f;
  if (dtVlenSqr(direction) > 0.0f) dtVnormalize(direction);
}

void StraightSteerDirection(const CNavCrowdAgent& agent, float* direction) {
  dtVsub(direction, &agent.cornerVerts[0], agent.npos);
  direction[1] = 0.0f;
  if (dtVlenSqr(direction) > 0.0f) dtVnormalize(direction);
}

// Tested again in each pass over m_simulated, because CheckPathValidity can take an agent off the
// mesh after the list has been built.
bool Walking(const CNavCrowdAgent& agent) { return agent.active && agent.onMesh && agent.state == kNavAgentWalking; }

// True also while a search is requested or waiting, so that the agent already steers along its
// provisional corridor.
bool FollowsPath(const CNavCrowdAgent& agent) {
  return agent.targetState != NavCrowdTarget::kNone && agent.targetState != NavCrowdTarget::kFailed;
}

}  // namespace nav_crowd

CNavCrowd::~CNavCrowd() {
  // The three free functions accept null, so this also works after an Init that failed part of the
  // way. The path queue frees itself through its unique_ptr.
  dtFreeObstacleAvoidanceQuery(m_avoidanceQuery);
  dtFreeProximityGrid(m_grid);
  dtFreeNavMeshQuery(m_query);
}

bool CNavCrowd::Init(int32_t maxAgents, float maxAgentRadius, dtNavMesh* mesh) {
  m_query = dtAllocNavMeshQuery();
  m_grid = dtAllocProximityGrid();
  m_avoidanceQuery = dtAllocObstacleAvoidanceQuery();
  m_pathQueue = std::make_unique<dtPathQueue>();
  // The null tests come first, since the calls after them use those pointers. On failure the
  // objects stay for the destructor to free.
  if (m_query == nullptr || m_grid == nullptr || m_avoidanceQuery == nullptr || mesh == nullptr ||
      dtStatusFailed(m_query->init(mesh, nav_crowd::kQueryNodes)) ||
      !m_grid->init(maxAgents * 4, maxAgentRadius * 3.0f) ||
      !m_avoidanceQuery->init(nav_crowd::kAvoidanceCircles, nav_crowd::kAvoidanceSegments) ||
      !m_pathQueue->init(m_maxPathResult, nav_crowd::kPathQueueNodes, mesh)) {
    return false;
  }
  m_maxAgentRadius = maxAgentRadius;
  // The usual avoidance set, which callers then adjust.
  for (dtObstacleAvoidanceParams& params : m_avoidance) {
    params.velBias = 0.4f;
    params.weightDesVel = 2.0f;
    params.weightCurVel = 0.75f;
    params.weightSide = 0.75f;
    params.weightToi = 2.5f;
    params.horizTime = 2.5f;
    params.gridSize = 33;
    params.adaptiveDivs = 7;
    params.adaptiveRings = 2;
    params.adaptiveDepth = 5;
  }
  m_agents = std::vector<CNavCrowdAgent>(size_t(maxAgents));
  // A corridor has its own path buffer, which must exist before any reset or search result is
  // written to it. If one fails, the empty array makes Update return at once.
  for (CNavCrowdAgent& agent : m_agents) {
    if (!agent.corridor.init(m_maxPathResult)) {
      m_agents.clear();
      return false;
    }
  }
  m_simulated.reserve(size_t(maxAgents));
  m_pathResult.resize(static_cast<size_t>(m_maxPathResult));
  return true;
}

// Returns null for an index out of range and for a free slot, so callers need just one test.
CNavCrowdAgent* CNavCrowd::GetActiveAgent(int32_t index) {
  if (index < 0 || index >= GetMaxAgents()) return nullptr;
  CNavCrowdAgent& agent = m_agents[size_t(index)];
  return agent.active ? &agent : nullptr;
}

int32_t CNavCrowd::AddAgent(const float* position, const float* halfExtents, const CNavCrowdAgentParams& params) {
  int32_t index = -1;
  for (int32_t i = 0; i < GetMaxAgents(); ++i) {
    if (!m_agents[size_t(i)].active) {
      index = i;
      break;
    }
  }
  // Both values are used as array indices later without another check, so they are refused here,
  // before the slot is touched.
  if (index < 0 || params.filterGroup >= kFilterGroups || params.obstacleAvoidanceType >= kAvoidanceSets) return -1;
  CNavCrowdAgent& agent = m_agents[size_t(index)];
  agent.params = params;
  agent.state = kNavAgentWalking;
  dtVcopy(agent.npos, position);
  // params must be in place before this call, as PlacementFilter is given the agent. An agent with
  // no polygon nearby is still added, with onMesh false, and Update keeps looking for a place for
  // it.
  ResetToNearest(agent, halfExtents, PlacementFilter(agent), true);
  agent.topologyOptTime = 0.0f;
  agent.targetReplanTime = 0.0f;
  agent.desiredSpeed = 0.0f;
  dtVset(agent.dvel, 0, 0, 0);
  dtVset(agent.nvel, 0, 0, 0);
  dtVset(agent.vel, 0, 0, 0);
  dtVset(agent.disp, 0, 0, 0);
  agent.targetState = NavCrowdTarget::kNone;
  agent.targetRef = 0;
  agent.targetPathQueueRef = DT_PATHQ_INVALID;
  agent.linkUserId = 0;
  agent.linkPoly = 0;
  agent.active = true;
  return index;
}

void CNavCrowd::RemoveAgent(int32_t index) {
  // The slot is only marked free; AddAgent sets it up anew when it takes it.
  if (CNavCrowdAgent* agent = GetActiveAgent(index)) agent->active = false;
}

bool CNavCrowd::RequestMoveTarget(int32_t index, dtPolyRef ref, const float* position) {
  CNavCrowdAgent* agent = GetActiveAgent(index);
  if (agent == nullptr || ref == 0) return false;
  // Stores the goal and nothing more; the search runs in the next Update. Clearing targetReplan
  // makes that search start afresh instead of keeping part of the old corridor, and clearing the
  // link lets RecordLink report a new one.
  agent->targetRef = ref;
  dtVcopy(agent->targetPos, position);
  agent->targetPathQueueRef = DT_PATHQ_INVALID;
  agent->targetReplan = false;
  agent->targetState = NavCrowdTarget::kRequesting;
  agent->linkUserId = 0;
  agent->linkPoly = 0;
  return true;
}

void CNavCrowd::ResetToNearest(CNavCrowdAgent& agent, const float* halfExtents, const dtQueryFilter& filter,
                               bool snap) {
  dtPolyRef ref = 0;
  float nearest[3];
  dtVcopy(nearest, agent.npos);
  // findNearestPoly can also succeed without finding anything, which leaves ref at 0. Both cases
  // end with an empty corridor and onMesh false.
  if (dtStatusFailed(m_query->findNearestPoly(agent.npos, halfExtents, &filter, &ref, nearest))) ref = 0;
  if (ref != 0 && snap) dtVcopy(agent.npos, nearest);
  agent.corridor.reset(ref, agent.npos);
  // An emptied boundary is never valid, so the next Update in which the agent walks collects its
  // walls again.
  agent.boundary.reset();
  agent.onMesh = ref != 0;
  agent.cornerCount = 0;
  agent.neighbourCount = 0;
}

void CNavCrowd::Update(float dt) {
  if (m_agents.empty()) return;
  m_simulated.clear();
  for (int32_t i = 0; i < GetMaxAgents(); ++i) {
    // onMesh is not tested here: agents off the mesh must reach CheckPathValidity, which tries to
    // put them back.
    if (m_agents[size_t(i)].active && m_agents[size_t(i)].state == kNavAgentWalking) m_simulated.push_back(i);
  }
  // Runs before UpdateMoveRequests so that a path found broken is searched for again in this same
  // update.
  CheckPathValidity(m_simulated, dt);
  UpdateMoveRequests();
  UpdateTopologyOptimization(m_simulated, dt);

  // Walking and climbing agents are obstacles to the others; a parked one
  // is taken off the mesh (a character lying on the ground) and is not.
  m_grid->clear();
  for (int32_t i = 0; i < GetMaxAgents(); ++i) {
    const CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!agent.active || !agent.onMesh || agent.state == kNavAgentParked) continue;
    const float r = agent.params.radius;
    // The grid is flat, in x and z; height is compared later, in FindNeighbours. The agent's index
    // is stored as a 16-bit id, so the pool must fit that range.
    m_grid->addItem(uint16_t(i), agent.npos[0] - r, agent.npos[2] - r, agent.npos[0] + r, agent.npos[2] + r);
  }
  for (int32_t i : m_simulated) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!nav_crowd::Walking(agent)) continue;
    // The wall boundary is rebuilt after a quarter of the query range, or when
    // a polygon of it has changed.
    const float threshold = agent.params.collisionQueryRange * 0.25f;
    // With a query range of 4, the walls are collected again once the agent is more than 1 away
    // from where they were last collected.
    if (dtVdist2DSqr(agent.npos, agent.boundary.getCenter()) > dtSqr(threshold) ||
        !agent.boundary.isValid(m_query, &PlacementFilter(agent))) {
      agent.boundary.update(agent.corridor.getFirstPoly(), agent.npos, agent.params.collisionQueryRange, m_query,
                            &PlacementFilter(agent));
    }
    FindNeighbours(agent, i);
  }
  // Positions and current velocities stay unchanged throughout this loop, so no agent plans
  // against one that has already moved. Corners come first, as RecordLink and Steer read them, and
  // Avoid starts from the velocity Steer wanted.
  for (int32_t i : m_simulated) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!nav_crowd::Walking(agent)) continue;
    FindCorners(agent);
    RecordLink(agent);
    Steer(agent);
    Avoid(agent);
  }
  for (int32_t i : m_simulated) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!nav_crowd::Walking(agent)) continue;
    // Acceleration limits the change of velocity.
    float dv[3];
    dtVsub(dv, agent.nvel, agent.vel);
    const float change = dtVlen(dv);
    const float maxChange = agent.params.maxAcceleration * dt;
    // With maxAcceleration 8 and dt 0.1 the limit is 0.8, so a wanted change of 2 is scaled by
    // 0.4. This bounds braking and turning as well as speeding up.
    if (change > maxChange) dtVscale(dv, dv, maxChange / change);
    dtVadd(agent.vel, agent.vel, dv);
    if (dtVlen(agent.vel) > 0.0001f) {
      dtVmad(agent.npos, agent.npos, agent.vel, dt);
    } else {
      dtVset(agent.vel, 0, 0, 0);
    }
  }
  // Has to come before movePosition: the pushes ignore walls, and movePosition then keeps the
  // result on the mesh.
  ResolveCollisions(m_simulated);
  for (int32_t i : m_simulated) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!nav_crowd::Walking(agent)) continue;
    agent.corridor.movePosition(agent.npos, m_query, &PlacementFilter(agent));
    // The corridor may have stopped at a wall or slid along it, so its position replaces the one
    // wished for.
    dtVcopy(agent.npos, agent.corridor.getPos());
    // An agent without a path can still be pushed across polygons. Cutting its corridor back to
    // the polygon under it keeps the corridor from growing.
    if (!nav_crowd::FollowsPath(agent)) agent.corridor.reset(agent.corridor.getFirstPoly(), agent.npos);
  }
}

void CNavCrowd::CheckPathValidity(const std::vector<int32_t>& walking, float dt) {
  // Half sizes of the search box: a largest radius of 0.4 gives 0.8, 0.6 and 0.8.
  const float extents[3] = {m_maxAgentRadius * 2.0f, m_maxAgentRadius * 1.5f, m_maxAgentRadius * 2.0f};
  for (int32_t i : walking) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    // The time since the last path result. UpdateMoveRequests also uses it to decide who has
    // waited longest.
    agent.targetReplanTime += dt;
    bool replan = false;
    // The agent's own polygon first: a door closing under it moves it to the
    // nearest usable polygon.
    const dtPolyRef own = agent.corridor.getFirstPoly();
    if (!agent.onMesh || !m_query->isValidPolyRef(own, &PlacementFilter(agent))) {
      dtPolyRef ref = 0;
      float nearest[3];
      dtVcopy(nearest, agent.npos);
      if (dtStatusFailed(m_query->findNearestPoly(agent.npos, extents, &PlacementFilter(agent), &ref, nearest)) ||
          ref == 0) {
        // The target is kept. Once a later update finds a polygon, replan is set and the journey
        // goes on.
        agent.corridor.reset(0, agent.npos);
        agent.boundary.reset();
        agent.onMesh = false;
        continue;
      }
      // Only the start of the corridor is replaced, so the rest no longer connects to it; replan
      // below has the path searched again.
      agent.corridor.fixPathStart(ref, nearest);
      agent.boundary.reset();
      dtVcopy(agent.npos, nearest);
      agent.onMesh = true;
      replan = true;
    }
    if (!nav_crowd::FollowsPath(agent)) continue;
    // Then the goal's polygon.
    if (!m_query->isValidPolyRef(agent.targetRef, &PathFilter(agent))) {
      dtPolyRef ref = 0;
      float nearest[3];
      dtVcopy(nearest, agent.targetPos);
      if (dtStatusFailed(m_query->findNearestPoly(agent.targetPos, extents, &PathFilter(agent), &ref, nearest))) {
        ref = 0;
      }
      agent.targetRef = ref;
      if (ref == 0) {
        // With no usable polygon near the goal the target is given up, and the corridor shrinks to
        // the agent's own polygon.
        agent.corridor.reset(agent.corridor.getFirstPoly(), agent.npos);
        agent.targetState = NavCrowdTarget::kNone;
        continue;
      }
      dtVcopy(agent.targetPos, nearest);
      replan = true;
    }
    // Only the next 10 polygons are checked, so a blockage farther along is noticed when the agent
    // gets closer.
    if (!agent.corridor.isValid(nav_crowd::kCheckLookAhead, m_query, &PathFilter(agent))) replan = true;
    // Near the end of a corridor that stops short of the goal: look again.
    if (agent.targetState == NavCrowdTarget::kValid && agent.targetReplanTime > nav_crowd::kTargetReplanDelay &&
        agent.corridor.getPathCount() < nav_crowd::kCheckLookAhead && agent.corridor.getLastPoly() != agent.targetRef) {
      replan = true;
    }
    if (replan) {
      // Any queued search is forgotten, since it was asked for with the old corridor or goal.
      // targetReplan lets the next search keep the usable front of the corridor.
      agent.targetPathQueueRef = DT_PATHQ_INVALID;
      agent.targetReplan = true;
      agent.targetState = NavCrowdTarget::kRequesting;
    }
  }
}

void CNavCrowd::UpdateMoveRequests() {
  // New targets: a short search gets the agent going at once.
  for (int32_t i : m_simulated) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!nav_crowd::Walking(agent) || agent.targetState != NavCrowdTarget::kRequesting) continue;
    const dtPolyRef* path = agent.corridor.getPath();
    const int32_t pathCount = agent.corridor.getPathCount();
    dtPolyRef found[nav_crowd::kQuickSearchPath];
    int32_t foundCount = 0;
    float reachPos[3];
    dtVcopy(reachPos, agent.targetPos);
    // A query object holds one sliced search at a time, so each agent's search is begun and
    // finished within its own turn of this loop.
    dtStatus status =
        m_query->initSlicedFindPath(path[0], agent.targetRef, agent.npos, agent.targetPos, &PathFilter(agent));
    if (!dtStatusFailed(status)) m_query->updateSlicedFindPath(nav_crowd::kQuickSearchIterations, nullptr);
    if (agent.targetReplan) {
      // Keep what is still good of the old corridor.
      status = m_query->finalizeSlicedFindPathPartial(path, pathCount, found, &foundCount, nav_crowd::kQuickSearchPath);
    } else {
      status = m_query->finalizeSlicedFindPath(found, &foundCount, nav_crowd::kQuickSearchPath);
    }
    if (!dtStatusFailed(status) && foundCount > 0) {
      // The search may stop short of the goal. The corridor's target must lie on its last polygon,
      // so the point there closest to the goal is used instead.
      if (found[foundCount - 1] != agent.targetRef &&
          dtStatusFailed(m_query->closestPointOnPoly(found[foundCount - 1], agent.targetPos, reachPos, nullptr))) {
        foundCount = 0;
      }
    } else {
      foundCount = 0;
    }
    if (foundCount == 0) {
      // With nothing found, the agent waits on its own polygon, which also gives the queued search
      // a valid place to start.
      dtVcopy(reachPos, agent.npos);
      found[0] = path[0];
      foundCount = 1;
    }
    agent.corridor.setCorridor(reachPos, found, foundCount);
    agent.boundary.reset();
    if (found[foundCount - 1] == agent.targetRef) {
      agent.targetState = NavCrowdTarget::kValid;
      agent.targetReplanTime = 0.0f;
    } else {
      agent.targetState = NavCrowdTarget::kWaitingForQueue;
    }
  }

  // The rest goes through the path queue, longest waiting first.
  std::vector<int32_t> queue;
  for (int32_t i : m_simulated) {
    const CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (nav_crowd::Walking(agent) && agent.targetState == NavCrowdTarget::kWaitingForQueue) queue.push_back(i);
  }
  // targetReplanTime keeps growing for those left out, so they move forward in later updates. The
  // sort is stable, so equal times keep the order of the agents.
  std::stable_sort(queue.begin(), queue.end(), [this](int32_t a, int32_t b) {
    return m_agents[size_t(a)].targetReplanTime > m_agents[size_t(b)].targetReplanTime;
  });
  if (queue.size() > size_t(nav_crowd::kMaxQueuedPaths)) queue.resize(size_t(nav_crowd::kMaxQueuedPaths));
  for (int32_t i : queue) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    // The search starts where the provisional corridor ends, so the agent can walk on meanwhile
    // and the result can be joined to it. If the queue is full the agent stays in kWaitingForQueue
    // and asks again next update.
    agent.targetPathQueueRef = m_pathQueue->request(agent.corridor.getLastPoly(), agent.targetRef,
                                                    agent.corridor.getTarget(), agent.targetPos, &PathFilter(agent));
    if (agent.targetPathQueueRef != DT_PATHQ_INVALID) agent.targetState = NavCrowdTarget::kWaitingForPath;
  }
  // These iterations are shared by all queued searches, so a long one may take several updates.
  m_pathQueue->update(nav_crowd::kQueueIterations);

  std::vector<dtPolyRef>& result = m_pathResult;
  for (int32_t i : m_simulated) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!nav_crowd::Walking(agent) || agent.targetState != NavCrowdTarget::kWaitingForPath) continue;
    dtStatus status = m_pathQueue->getRequestStatus(agent.targetPathQueueRef);
    if (dtStatusFailed(status)) {
      agent.targetPathQueueRef = DT_PATHQ_INVALID;
      // A failed search goes back to the quick search as long as there is a goal.
      agent.targetState = agent.targetRef != 0 ? NavCrowdTarget::kRequesting : NavCrowdTarget::kFailed;
      agent.targetReplanTime = 0.0f;
      continue;
    }
    // Still being searched: the agent keeps its state and asks again next update.
    if (!dtStatusSucceed(status)) continue;
    const dtPolyRef* path = agent.corridor.getPath();
    const int32_t pathCount = agent.corridor.getPathCount();
    int32_t count = 0;
    status = m_pathQueue->getPathResult(agent.targetPathQueueRef, result.data(), &count, m_maxPathResult);
    // Fetching the result releases the request in the queue, so the reference must not be used
    // again.
    agent.targetPathQueueRef = DT_PATHQ_INVALID;
    bool valid = !dtStatusFailed(status) && count > 0 && pathCount > 0;
    // The search began at the corridor's last polygon: join the two unless
    // the agent has since left that polygon behind.
    if (valid && path[pathCount - 1] != result[0]) valid = false;
    if (valid && pathCount > 1) {
      // The shared polygon is kept once. A corridor a, b, c and a result c, d, e give a move by 2
      // and a copy of a, b: a, b, c, d, e. The count is cut first so that the joined path fits the
      // buffer.
      count = std::min(count, m_maxPathResult - (pathCount - 1));
      std::memmove(result.data() + pathCount - 1, result.data(), sizeof(dtPolyRef) * size_t(count));
      std::memcpy(result.data(), path, sizeof(dtPolyRef) * size_t(pathCount - 1));
      count += pathCount - 1;
      // Drop there-and-back steps (a, b, a) where the two meet.
      for (int32_t j = 1; j + 1 < count; ++j) {
        if (result[size_t(j - 1)] == result[size_t(j + 1)]) {
          // In a, b, c, b, d the step to c and back goes, leaving a, b, d. Stepping j back tests
          // the new neighbours too, as one removal can bring another such pair together.
          std::memmove(result.data() + j - 1, result.data() + j + 1, sizeof(dtPolyRef) * size_t(count - (j + 1)));
          count -= 2;
          j = std::max(0, j - 2);
        }
      }
    }
    float goal[3];
    dtVcopy(goal, agent.targetPos);
    if (valid && result[size_t(count - 1)] != agent.targetRef) {
      // A partial path is accepted with its goal moved onto its last polygon. CheckPathValidity
      // looks again when the agent nears that end.
      valid = !dtStatusFailed(m_query->closestPointOnPoly(result[size_t(count - 1)], agent.targetPos, goal, nullptr));
    }
    if (valid) {
      agent.corridor.setCorridor(goal, result.data(), count);
      agent.boundary.reset();
      agent.targetState = NavCrowdTarget::kValid;
    } else {
      agent.targetState = NavCrowdTarget::kFailed;
    }
    agent.targetReplanTime = 0.0f;
  }
}

void CNavCrowd::UpdateTopologyOptimization(const std::vector<int32_t>& walking, float dt) {
  // One agent per update, the one that waited longest.
  CNavCrowdAgent* chosen = nullptr;
  for (int32_t i : walking) {
    CNavCrowdAgent& agent = m_agents[size_t(i)];
    if (!agent.onMesh || !nav_crowd::FollowsPath(agent) ||
        (agent.params.updateFlags & kNavCrowdOptimizeTopology) == 0) {
      continue;
    }
    // The clock runs only for agents that have a path and the flag, so others do not build up a
    // claim to the next turn.
    agent.topologyOptTime += dt;
    if (agent.topologyOptTime >= nav_crowd::kTopologyOptimizationDelay &&
        (chosen == nullptr || agent.topologyOptTime > chosen->topologyOptTime)) {
      chosen = &agent;
    }
  }
  if (chosen != nullptr) {
    chosen->corridor.optimizePathTopology(m_query, &PathFilter(*chosen));
    // Back to zero, so the others get their turns before this agent is chosen again.
    chosen->topologyOptTime = 0.0f;
  }
}

void CNavCrowd::FindNeighbours(CNavCrowdAgent& agent, int32_t self) {
  agent.neighbourCount = 0;
  const float range = agent.params.collisionQueryRange;
  uint16_t ids[nav_crowd::kMaxProximityItems];
  // The grid answers with agents whose cells meet the square, at most 32 of them, so the exact
  // distance is tested below.
  const int32_t count = m_grid->queryItems(agent.npos[0] - range, agent.npos[2] - range, agent.npos[0] + range,
                                           agent.npos[2] + range, ids, nav_crowd::kMaxProximityItems);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t other = ids[k];
    if (other == self) continue;
    const CNavCrowdAgent& neighbour = m_agents[size_t(other)];
    float diff[3];
    dtVsub(diff, agent.npos, neighbour.npos);
    // Agents on different floors do not hinder each other: with heights of 2 and 2, a vertical gap
    // of 2 or more rules the neighbour out.
    if (std::fabs(diff[1]) >= (agent.params.height + neighbour.params.height) * 0.5f) continue;
    diff[1] = 0.0f;
    const float distanceSquared = dtVlenSqr(diff);
    if (distanceSquared > dtSqr(range)) continue;
    nav_crowd::InsertNeighbour(agent, other, distanceSquared);
  }
}

void CNavCrowd::FindCorners(CNavCrowdAgent& agent) {
  agent.cornerCount = 0;
  if (!nav_crowd::FollowsPath(agent)) return;
  agent.cornerCount = agent.corridor.findCorners(agent.cornerVerts, agent.cornerFlags, agent.cornerPolys,
                                                 CNavCrowdAgent::kMaxCorners, m_query, &PathFilter(agent));
  // Cut the corner when the one after it is in sight.
  if ((agent.params.updateFlags & kNavCrowdOptimizeVisibility) != 0 && agent.cornerCount > 0) {
    const float* next = &agent.cornerVerts[std::min(1, agent.cornerCount - 1) * 3];
    // This may shorten the corridor, but the corners found above stay in use for this update.
    agent.corridor.optimizePathVisibility(next, agent.params.pathOptimizationRange, m_query, &PathFilter(agent));
  }
}

void CNavCrowd::RecordLink(CNavCrowdAgent& agent) {
  // A recorded link is kept until linkUserId is cleared, for example by RequestMoveTarget.
  if (agent.cornerCount == 0 || agent.linkUserId != 0) return;
  const int32_t last = agent.cornerCount - 1;
  if ((agent.cornerFlags[last] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) == 0) return;
  // The agent must be within a quarter of its radius of the link's start, 0.1 for a radius of 0.4.
  // The link is only recorded here, not crossed.
  const float reach = agent.params.radius * 0.25f;
  if (dtVdist2DSqr(agent.npos, &agent.cornerVerts[last * 3]) >= dtSqr(reach)) return;
  const dtOffMeshConnection* link = m_query->getAttachedNavMesh()->getOffMeshConnectionByRef(agent.cornerPolys[last]);
  if (link == nullptr) return;
  agent.linkUserId = link->userId;
  agent.linkPoly = agent.cornerPolys[last];
}

void CNavCrowd::Steer(CNavCrowdAgent& agent) {
  float dvel[3] = {0.0f, 0.0f, 0.0f};
  if (nav_crowd::FollowsPath(agent) && agent.cornerCount > 0) {
    if ((agent.params.updateFlags & kNavCrowdAnticipateTurns) != 0) {
      nav_crowd::SmoothSteerDirection(agent, dvel);
    } else {
      nav_crowd::StraightSteerDirection(agent, dvel);
    }
    // Slow down over the last two radii before the goal or a link.
    const float slowDownRadius = agent.params.radius * 2.0f;
    // With a radius of 0.4 the slowing starts at 0.8; at 0.2 from the end the scale is 0.25.
    // Farther away DistanceToGoal returns the full range and the scale is 1.
    const float speedScale = nav_crowd::DistanceToGoal(agent, slowDownRadius) / slowDownRadius;
    agent.desiredSpeed = agent.params.maxSpeed;
    dtVscale(dvel, dvel, agent.desiredSpeed * speedScale);
  }
  if ((agent.params.updateFlags & kNavCrowdSeparation) != 0) {
    const float separation = agent.params.collisionQueryRange;
    float push[3] = {0.0f, 0.0f, 0.0f};
    float weights = 0.0f;
    for (int32_t j = 0; j < agent.neighbourCount; ++j) {
      const CNavCrowdAgent& neighbour = m_agents[size_t(agent.neighbours[j].index)];
      float diff[3];
      dtVsub(diff, agent.npos, neighbour.npos);
      diff[1] = 0.0f;
      const float distanceSquared = dtVlenSqr(diff);
      // Agents in nearly the same place give no direction to part in and would divide by about
      // zero; ResolveCollisions deals with them.
      if (distanceSquared < 0.00001f || distanceSquared > dtSqr(separation)) continue;
      const float distance = std::sqrt(distanceSquared);
      // The weight falls to 0 at the edge of the range. With a separationWeight of 2, a range of 4
      // and a distance of 2 it is 2 * (1 - 0.25) = 1.5.
      const float weight = agent.params.separationWeight * (1.0f - dtSqr(distance / separation));
      dtVmad(push, push, diff, weight / distance);
      weights += 1.0f;
    }
    if (weights > 0.0001f) {
      // The average push is added, so a crowd of neighbours does not push harder than a single one
      // just by its number.
      dtVmad(dvel, dvel, push, 1.0f / weights);
      const float speedSquared = dtVlenSqr(dvel);
      const float desiredSquared = dtSqr(agent.desiredSpeed);
      if (speedSquared > desiredSquared) dtVscale(dvel, dvel, desiredSquared / speedSquared);
    }
  }
  dtVcopy(agent.dvel, dvel);
}

void CNavCrowd::Avoid(CNavCrowdAgent& agent) {
  if ((agent.params.updateFlags & kNavCrowdObstacleAvoidance) == 0) {
    dtVcopy(agent.nvel, agent.dvel);
    return;
  }
  // The query is shared by all agents, so the obstacles of the previous one have to go first.
  m_avoidanceQuery->reset();
  for (int32_t j = 0; j < agent.neighbourCount; ++j) {
    const CNavCrowdAgent& neighbour = m_agents[size_t(agent.neighbours[j].index)];
    // Circles beyond the query's limit are dropped. Neighbours are stored nearest first, so the
    // nearest ones are kept.
    m_avoidanceQuery->addCircle(neighbour.npos, neighbour.params.radius, neighbour.vel, neighbour.dvel);
  }
  for (int32_t j = 0; j < agent.boundary.getSegmentCount(); ++j) {
    const float* segment = agent.boundary.getSegment(j);
    // Only walls facing the agent.
    if (dtTriArea2D(agent.npos, segment, segment + 3) < 0.0f) continue;
    m_avoidanceQuery->addSegment(segment, segment + 3);
  }
  m_avoidanceQuery->sampleVelocityAdaptive(agent.npos, agent.params.radius, agent.desiredSpeed, agent.vel, agent.dvel,
                                           agent.nvel, &m_avoidance[agent.params.obstacleAvoidanceType]);
}

void CNavCrowd::ResolveCollisions(const std::vector<int32_t>& walking) {
  for (int32_t iteration = 0; iteration < nav_crowd::kCollisionIterations; ++iteration) {
    for (int32_t i : walking) {
      CNavCrowdAgent& agent = m_agents[size_t(i)];
      // Cleared before the test for walking, because the second loop adds disp for every listed
      // agent, even one that is off the mesh.
      dtVset(agent.disp, 0, 0, 0);
      if (!nav_crowd::Walking(agent)) continue;
      float weights = 0.0f;
      for (int32_t j = 0; j < agent.neighbourCount; ++j) {
        const int32_t other = agent.neighbours[j].index;
        const CNavCrowdAgent& neighbour = m_agents[size_t(other)];
        float diff[3];
        dtVsub(diff, agent.npos, neighbour.npos);
        diff[1] = 0.0f;
        const float reach = agent.params.radius + neighbour.params.radius;
        float distance = dtVlenSqr(diff);
        if (distance > dtSqr(reach)) continue;
        distance = std::sqrt(distance);
        float push;
        if (distance < 0.0001f) {
          // On top of each other: part sideways, each its own way.
          if (i > other) {
            // The index comparison makes the two agents of a pair turn their own wanted velocity
            // in opposite senses, so they do not both step to the same side.
            dtVset(diff, -agent.dvel[2], 0, agent.dvel[0]);
          } else {
            dtVset(diff, agent.dvel[2], 0, -agent.dvel[0]);
          }
          push = 0.01f;
        } else {
          // Dividing by the distance makes diff a unit vector. With a reach of 0.8 and a distance
          // of 0.6, half the overlap is 0.1 and the agent moves 0.07; the other half is left to
          // the neighbour.
          push = (1.0f / distance) * ((reach - distance) * 0.5f) * nav_crowd::kCollisionResolveFactor;
        }
        dtVmad(agent.disp, agent.disp, diff, push);
        weights += 1.0f;
      }
      if (weights > 0.0001f) dtVscale(agent.disp, agent.disp, 1.0f / weights);
    }
    // Moving only after all displacements are known lets both agents of a pair work from the same
    // positions, whatever their order in the list.
    for (int32_t i : walking) {
      CNavCrowdAgent& agent = m_agents[size_t(i)];
      dtVadd(agent.npos, agent.npos, agent.disp);
    }
  }
}
