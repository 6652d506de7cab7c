/*
 * Runs walking characters as agents of one shared crowd. The manager sets up the crowd, its
 * avoidance settings and its filters once, then hands out entities whose index is both their crowd
 * slot and their place in the entity table. An entity holds no agent pointer: each call looks the
 * agent up again by index, so an agent that is gone gives a neutral answer. Goals are snapped to
 * the mesh before they reach the crowd, and Update advances the agents. Around a ladder,
 * SetOffMesh must be called once to leave the mesh and once to rejoin it.
 */
#include "code_shared/navigation/move_entities_tavrin.h"

#include <algorithm>
#include <cmath>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "code_shared/navigation/crowd.h"
#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/mesh_recast.h"

namespace nav_move_entities {

constexpr float kPlacementExtents[3] = {30.0f, 30.0f, 30.0f};
constexpr float kMoveTargetExtents[3] = {100.0f, 100.0f, 100.0f};
constexpr float kRelinkExtents[3] = {5.0f, 5.0f, 5.0f};
// Reported by GetDistanceToGoal when the goal is not yet among the corners ahead, and also the
// upper limit of its result.
constexpr float kFar = 1000000.0f;

CMatVector3 Vec(const float* v) { return CMatVector3(v[0], v[1], v[2]); }

void Zero3(float* v) { v[0] = v[1] = v[2] = 0.0f; }

}  // namespace nav_move_entities

CNavMoveEntitiesTavrin::CNavMoveEntitiesTavrin(CNavMeshRECAST* mesh)
    : m_crowd(std::make_unique<CNavCrowd>()), m_mesh(mesh) {
  // The order matters: the mesh pointer is tested before it is used, and Init needs a loaded mesh.
  // On failure m_ready stays false and the entity table stays empty, which the other methods check
  // before touching either.
  if (mesh == nullptr || !mesh->HasData() || !m_crowd->Init(kMaxAgents, kMaxAgentRadius, mesh->GetDetourMesh())) {
    return;
  }
  m_entities.assign(size_t(kMaxAgents), nullptr);
  // Taken by value, since the loop's first pass overwrites set 0; every set then starts from the
  // same defaults.
  const dtObstacleAvoidanceParams base = m_crowd->AvoidanceParams(0);
  const uint8_t shapes[CNavCrowd::kAvoidanceSets][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int32_t i = 0; i < CNavCrowd::kAvoidanceSets; ++i) {
    dtObstacleAvoidanceParams& params = m_crowd->AvoidanceParams(i);
    params = base;
    params.velBias = 0.5f;
    params.adaptiveDivs = shapes[i][0];
    params.adaptiveRings = shapes[i][1];
    params.adaptiveDepth = shapes[i][2];
  }
  // Filter 3 * type + column.
  for (int32_t type = 0; type < kNavMoveEntityTypeCount; ++type) {
    // Type 2, column 1 lands in filter 2 * 3 + 1 = 7. An agent finds its row through filterGroup,
    // which CreateEntity sets to the type, so both places must keep the same numbering.
    for (int32_t column = 0; column < 3; ++column) {
      ToDetourFilter(m_crowd->Filter(type * 3 + column), NavFilterPresetTable(NavMoveEntityPreset(type, column)));
    }
  }
  m_ready = true;
}

CNavMoveEntitiesTavrin::~CNavMoveEntitiesTavrin() = default;

CNavCrowdAgent* CNavMoveEntitiesTavrin::GetActiveAgent(int32_t index) {
  return m_ready ? m_crowd->GetActiveAgent(index) : nullptr;
}

CNavMoveEntity* CNavMoveEntitiesTavrin::CreateEntity(int32_t type, const CMatVector3& point) {
  if (!m_ready || type < 0 || type >= kNavMoveEntityTypeCount) {
    return nullptr;
  }
  CMatVector3 nearest = point;
  NavPolyRef ref = 0;
  // The point must have mesh within 30 units along each axis; the agent starts at the snapped
  // position, not at the one asked for.
  if (!m_mesh->FindNearestPoint(nearest, ref, 1, nav_move_entities::kPlacementExtents) || ref == 0) {
    return nullptr;
  }
  CNavCrowdAgentParams params;
  params.radius = 3.0f;
  params.height = 18.0f;
  params.maxAcceleration = 8.0f;
  params.maxSpeed = 3.5f;
  params.collisionQueryRange = 24.0f;
  params.pathOptimizationRange = 90.0f;
  params.separationWeight = 2.0f;
  params.updateFlags = kNavCrowdAnticipateTurns | kNavCrowdObstacleAvoidance | kNavCrowdSeparation |
                       kNavCrowdOptimizeVisibility | kNavCrowdOptimizeTopology;
  // Selects the fourth avoidance set filled in by the constructor, the one with 7 divisions, 3
  // rings and depth 3.
  params.obstacleAvoidanceType = 3;
  params.filterGroup = uint8_t(type);
  const float pos[3] = {nearest.x, nearest.y, nearest.z};
  const int32_t index = m_crowd->AddAgent(pos, nav_move_entities::kPlacementExtents, params);
  if (index < 0) {
    return nullptr;
  }
  // The agent holds its place until it is given a goal.
  m_crowd->RequestMoveTarget(index, ref, pos);
  auto* entity = new CNavMoveEntityTavrin(index, type, this);
  m_entities[size_t(index)] = entity;
  return entity;
}

// Frees the crowd slot and clears the table entry but does not delete the entity;
// CNavMoveEntity::Release calls this and then deletes it.
void CNavMoveEntitiesTavrin::RemoveEntity(int32_t index) {
  if (!m_ready || index < 0 || index >= kMaxAgents) {
    return;
  }
  m_crowd->RemoveAgent(index);
  m_entities[size_t(index)] = nullptr;
}

void CNavMoveEntitiesTavrin::Update(float dt) {
  if (m_ready) {
    m_crowd->Update(dt);
  }
}

CNavMoveEntityTavrin::CNavMoveEntityTavrin(int32_t index, int32_t type, CNavMoveEntitiesTavrin* manager)
    : CNavMoveEntity(index, type, manager, manager->GetMesh()), m_tavrin(manager), m_crowd(manager->GetCrowd()) {}

CNavCrowdAgent* CNavMoveEntityTavrin::Agent() { return m_tavrin->GetActiveAgent(m_index); }

CMatVector3& CNavMoveEntityTavrin::GetPosition(CMatVector3& out) {
  if (CNavCrowdAgent* agent = Agent()) {
    out = nav_move_entities::Vec(agent->npos);
  }
  return out;
}

// Writes only the agent's position; corridor, velocity and goal stay as they were. The result is
// true even when there is no active agent.
bool CNavMoveEntityTavrin::SetPosition(const CMatVector3& point) {
  if (CNavCrowdAgent* agent = Agent()) {
    agent->npos[0] = point.x;
    agent->npos[1] = point.y;
    agent->npos[2] = point.z;
  }
  return true;
}

CMatVector3& CNavMoveEntityTavrin::GetVelocity(CMatVector3& out) {
  if (CNavCrowdAgent* agent = Agent()) {
    out = nav_move_entities::Vec(agent->vel);
  }
  return out;
}

CMatVector3& CNavMoveEntityTavrin::GetDesiredVelocity(CMatVector3& out) {
  if (CNavCrowdAgent* agent = Agent()) {
    out = nav_move_entities::Vec(agent->dvel);
  }
  return out;
}

float CNavMoveEntityTavrin::GetMaxSpeed() {
  CNavCrowdAgent* agent = Agent();
  return agent != nullptr ? agent->params.maxSpeed : 0.0f;
}

float CNavMoveEntityTavrin::GetMaxAcceleration() {
  CNavCrowdAgent* agent = Agent();
  return agent != nullptr ? agent->params.maxAcceleration : 0.0f;
}

void CNavMoveEntityTavrin::SetMaxSpeed(float speed) {
  if (CNavCrowdAgent* agent = Agent()) {
    agent->params.maxSpeed = speed;
  }
}

void CNavMoveEntityTavrin::SetMaxAcceleration(float acceleration) {
  if (CNavCrowdAgent* agent = Agent()) {
    agent->params.maxAcceleration = acceleration;
  }
}

// Searches up to 100 units along each axis for mesh under the entity's own path preset. The
// caller's point is changed to the snapped goal only once the crowd has accepted the request; on
// failure it is untouched.
bool CNavMoveEntityTavrin::SetMoveTarget(CMatVector3& point) {
  CMatVector3 nearest = point;
  NavPolyRef ref = 0;
  if (!m_mesh->FindNearestPoint(nearest, ref, GetPathPreset(), nav_move_entities::kMoveTargetExtents) || ref == 0 ||
      Agent() == nullptr) {
    return false;
  }
  const float pos[3] = {nearest.x, nearest.y, nearest.z};
  if (!m_crowd->RequestMoveTarget(m_index, ref, pos)) {
    return false;
  }
  point = nearest;
  return true;
}

void CNavMoveEntityTavrin::Stop() {
  CNavCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return;
  }
  const float a = agent->params.maxAcceleration;
  const CMatVector3 v = nav_move_entities::Vec(agent->vel);
  const float speed = v.Length();
  if (a > 0.0f && speed > 0.0f) {
    // Brakes instead of halting: the new goal lies straight ahead at the stopping distance v * v /
    // (2 * a). At speed 3.5 and acceleration 8 that is 12.25 / 16, about 0.77 units. The test
    // above keeps both divisions away from zero.
    CMatVector3 goal = nav_move_entities::Vec(agent->npos) + v * (1.0f / speed) * (speed * speed / (2.0f * a));
    SetMoveTarget(goal);
  }
}

float CNavMoveEntityTavrin::GetDistanceToGoal() {
  CNavCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return 0.0f;
  }
  const float* target = agent->corridor.getTarget();
  const float dx = target[0] - agent->npos[0];
  const float dz = target[2] - agent->npos[2];
  // Compares squared distance on the ground plane, so arrival means within about 0.32 units: an
  // offset of 0.3 gives 0.09 and counts, 0.4 gives 0.16 and does not. Height is ignored.
  if (dx * dx + dz * dz < 0.1f) {
    return 0.0f;
  }
  // Only when the last known corner is the end of the path is a real distance given, measured in a
  // straight line from the agent and not along the corners between.
  if (agent->cornerCount > 0 && (agent->cornerFlags[agent->cornerCount - 1] & DT_STRAIGHTPATH_END)) {
    const float* corner = &agent->cornerVerts[(agent->cornerCount - 1) * 3];
    const float cx = corner[0] - agent->npos[0];
    const float cz = corner[2] - agent->npos[2];
    return std::min(std::sqrt(cx * cx + cz * cz), nav_move_entities::kFar);
  }
  return nav_move_entities::kFar;
}

CMatVector3& CNavMoveEntityTavrin::GetMoveTarget(CMatVector3& out) {
  CNavCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    out = CMatVector3();
  } else {
    // A corridor still being searched ends wherever the quick search got to.
    out = nav_move_entities::Vec(IsPathPending() ? agent->targetPos : agent->corridor.getTarget());
  }
  return out;
}

bool CNavMoveEntityTavrin::IsPathPending() {
  CNavCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return false;
  }
  switch (agent->targetState) {
    case NavCrowdTarget::kRequesting:
    case NavCrowdTarget::kWaitingForQueue:
    case NavCrowdTarget::kWaitingForPath: return true;
    default: return false;
  }
}

// A missing agent reads as walking, so this result does not prove that the agent exists.
int32_t CNavMoveEntityTavrin::GetState() {
  CNavCrowdAgent* agent = Agent();
  return agent != nullptr ? agent->state : kNavAgentWalking;
}

void CNavMoveEntityTavrin::SetState(int32_t state) {
  CNavCrowdAgent* agent = Agent();
  if (agent != nullptr && state >= kNavAgentWalking && state <= kNavAgentParked) {
    agent->state = state;
  }
}

uint32_t CNavMoveEntityTavrin::GetOffMeshLink() {
  CNavCrowdAgent* agent = Agent();
  return agent != nullptr ? agent->linkUserId : 0;
}

void CNavMoveEntityTavrin::SetOffMesh(uint32_t linkUserId, bool on) {
  CNavCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return;
  }
  // The recorded linkUserId and linkPoly are kept here, because the later call with on false
  // compares against them to rejoin the same corridor.
  if (on) {
    agent->state = kNavAgentOffMesh;
    nav_move_entities::Zero3(agent->dvel);
    nav_move_entities::Zero3(agent->nvel);
    return;
  }
  agent->state = kNavAgentWalking;
  dtNavMeshQuery* query = m_crowd->GetQuery();
  bool placed = false;
  if (linkUserId != 0 && linkUserId == agent->linkUserId && agent->linkPoly != 0) {
    // The corridor still runs through the link: step over it and follow the
    // rest from where the ladder action left the agent.
    dtPolyRef ends[2];
    float start[3];
    float end[3];
    // The first call drops the corridor up to and past the link and puts its position at the
    // link's far end; the second slides that position to where the agent really stands. Both must
    // succeed, or the corridor is rebuilt below.
    placed = agent->corridor.moveOverOffmeshConnection(agent->linkPoly, ends, start, end, query) &&
             agent->corridor.movePosition(agent->npos, query, &m_crowd->PlacementFilter(*agent));
    if (placed) {
      // The corridor's position is constrained to the mesh, so the agent takes it over to keep the
      // two in agreement.
      std::copy(agent->corridor.getPos(), agent->corridor.getPos() + 3, agent->npos);
      agent->onMesh = true;
      agent->boundary.reset();
    }
  }
  if (!placed) {
    const dtQueryFilter defaultFilter;
    m_crowd->ResetToNearest(*agent, nav_move_entities::kRelinkExtents, defaultFilter, false);
    // The fresh corridor ends where the agent stands; without a new plan an
    // agent whose goal lies on that same polygon would think it had arrived.
    if (agent->targetRef != 0) {
      const float goal[3] = {agent->targetPos[0], agent->targetPos[1], agent->targetPos[2]};
      m_crowd->RequestMoveTarget(m_index, agent->targetRef, goal);
    }
  }
  nav_move_entities::Zero3(agent->vel);
  nav_move_entities::Zero3(agent->dvel);
  // Corners and neighbours belong to the place before the climb. With no corners,
  // GetDistanceToGoal gives kFar until new ones are found, unless the agent is already at the
  // target. Clearing the link afterwards keeps it from being stepped over twice.
  agent->cornerCount = 0;
  agent->neighbourCount = 0;
  agent->linkUserId = 0;
  agent->linkPoly = 0;
}

// Looks at the first count polygons of the corridor, nearest first, and returns the first with
// this exact area and all the flag bits asked for. With flags 5, a polygon flagged 7 matches and
// one flagged 4 does not; flags 0 accepts any. Returns 0 when nothing fits.
NavPolyRef CNavMoveEntityTavrin::FindPathPolygon(uint8_t area, uint16_t flags, int32_t count) {
  CNavCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return 0;
  }
  const dtPolyRef* path = agent->corridor.getPath();
  const int32_t n = std::min(count, agent->corridor.getPathCount());
  for (int32_t i = 0; i < n; ++i) {
    if (m_mesh->GetPolyArea(path[i]) == area && (m_mesh->GetPolyFlags(path[i]) & flags) == flags) {
      return path[i];
    }
  }
  return 0;
}

void CNavMoveEntityTavrin::ResetBoundary() {
  if (CNavCrowdAgent* agent = Agent()) {
    agent->boundary.reset();
  }
}
