#include "code_shared/navigation/move_entities_tavrin.h"

#include <algorithm>
#include <cmath>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/mesh_recast.h"

namespace nav_move_entities {

// The crowd's link animations are private to dtCrowd, but the crowd must not
// cross ladder links by itself: the character's ladder actions do. An
// explicit instantiation may name a private member, which gives this file
// the one pointer-to-member it needs to end the crowd's own crossing.
dtCrowdAgentAnimation* dtCrowd::*CrowdAnimsMember();
template <dtCrowdAgentAnimation* dtCrowd::*Member>
struct CrowdAnimsAccess {
  friend dtCrowdAgentAnimation* dtCrowd::*CrowdAnimsMember() { return Member; }
};
template struct CrowdAnimsAccess<&dtCrowd::m_agentAnims>;

dtCrowdAgentAnimation& AnimOf(dtCrowd& crowd, int32_t index) { return (crowd.*CrowdAnimsMember())[index]; }

constexpr float kPlacementExtents[3] = {30.0f, 30.0f, 30.0f};
constexpr float kMoveTargetExtents[3] = {100.0f, 100.0f, 100.0f};
constexpr float kRelinkExtents[3] = {5.0f, 5.0f, 5.0f};
constexpr float kFar = 1000000.0f;

CMatVector3 Vec(const float* v) { return CMatVector3(v[0], v[1], v[2]); }

void Zero3(float* v) { v[0] = v[1] = v[2] = 0.0f; }

}  // namespace nav_move_entities

CNavMoveEntitiesTavrin::CNavMoveEntitiesTavrin(CNavMeshRECAST* mesh)
    : m_crowd(dtAllocCrowd()), m_mesh(mesh), m_extra(size_t(kMaxAgents)) {
  if (m_crowd == nullptr || mesh == nullptr || !mesh->HasData()) {
    return;
  }
  if (!m_crowd->init(kMaxAgents, kMaxAgentRadius, mesh->GetDetourMesh())) {
    return;
  }
  m_entities.assign(size_t(kMaxAgents), nullptr);
  dtObstacleAvoidanceParams params = *m_crowd->getObstacleAvoidanceParams(0);
  params.velBias = 0.5f;
  const uint8_t shapes[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int32_t i = 0; i < 4; ++i) {
    params.adaptiveDivs = shapes[i][0];
    params.adaptiveRings = shapes[i][1];
    params.adaptiveDepth = shapes[i][2];
    m_crowd->setObstacleAvoidanceParams(i, &params);
  }
  // Filter 3 * type + column.
  for (int32_t type = 0; type < kNavMoveEntityTypeCount; ++type) {
    for (int32_t column = 0; column < 3; ++column) {
      ToDetourFilter(*m_crowd->getEditableFilter(type * 3 + column),
                     NavFilterPresetTable(NavMoveEntityPreset(type, column)));
    }
  }
  m_ready = true;
}

CNavMoveEntitiesTavrin::~CNavMoveEntitiesTavrin() { dtFreeCrowd(m_crowd); }

dtCrowdAgent* CNavMoveEntitiesTavrin::GetActiveAgent(int32_t index) {
  if (!m_ready || index < 0 || index >= kMaxAgents) {
    return nullptr;
  }
  dtCrowdAgent* agent = m_crowd->getEditableAgent(index);
  return agent != nullptr && agent->active ? agent : nullptr;
}

CNavMoveEntity* CNavMoveEntitiesTavrin::CreateEntity(int32_t type, const CMatVector3& point) {
  if (!m_ready || type < 0 || type >= kNavMoveEntityTypeCount) {
    return nullptr;
  }
  CMatVector3 nearest = point;
  NavPolyRef ref = 0;
  if (!m_mesh->FindNearestPoint(nearest, ref, 1, nav_move_entities::kPlacementExtents) || ref == 0) {
    return nullptr;
  }
  dtCrowdAgentParams params{};
  params.radius = 3.0f;
  params.height = 18.0f;
  params.maxAcceleration = 8.0f;
  params.maxSpeed = 3.5f;
  params.collisionQueryRange = 24.0f;
  params.pathOptimizationRange = 90.0f;
  params.separationWeight = 2.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                       DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  params.obstacleAvoidanceType = 3;
  // The stock crowd plans and places with one filter per agent: the path
  // column of the entity's type.
  params.queryFilterType = uint8_t(type * 3);
  params.userData = nullptr;
  const float pos[3] = {nearest.x, nearest.y, nearest.z};
  const int32_t index = m_crowd->addAgent(pos, &params);
  if (index < 0) {
    return nullptr;
  }
  m_crowd->requestMoveTarget(index, ref, pos);
  m_extra[size_t(index)] = AgentExtra{};
  auto* entity = new CNavMoveEntityTavrin(index, type, this);
  m_entities[size_t(index)] = entity;
  return entity;
}

void CNavMoveEntitiesTavrin::RemoveEntity(int32_t index) {
  if (!m_ready || index < 0 || index >= kMaxAgents) {
    return;
  }
  EndCrowdLinkCrossing(index);
  m_crowd->removeAgent(index);
  m_extra[size_t(index)] = AgentExtra{};
  m_entities[size_t(index)] = nullptr;
}

void CNavMoveEntitiesTavrin::EndCrowdLinkCrossing(int32_t index) {
  nav_move_entities::AnimOf(*m_crowd, index).active = false;
}

void CNavMoveEntitiesTavrin::ReleaseFromLink(int32_t index) {
  dtCrowdAgent* agent = GetActiveAgent(index);
  AgentExtra& extra = m_extra[size_t(index)];
  if (agent == nullptr || extra.state != kNavAgentWalking || agent->state != DT_CROWDAGENT_STATE_OFFMESH) {
    return;
  }
  EndCrowdLinkCrossing(index);
  agent->state = DT_CROWDAGENT_STATE_WALKING;
  const dtQueryFilter defaultFilter;
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusSucceed(m_mesh->GetDetourQuery()->findNearestPoly(agent->npos, nav_move_entities::kRelinkExtents,
                                                                &defaultFilter, &ref, nearest)) &&
      ref != 0) {
    agent->corridor.reset(ref, agent->npos);
  }
  agent->ncorners = 0;
  extra.linkUserId = 0;
  extra.linkPoly = 0;
  extra.approaching = false;
}

void CNavMoveEntitiesTavrin::Update(float dt) {
  if (!m_ready) {
    return;
  }
  // Parked agents stay registered but leave the simulation for the step.
  std::vector<int32_t> parked;
  for (int32_t i = 0; i < kMaxAgents; ++i) {
    dtCrowdAgent* agent = GetActiveAgent(i);
    if (agent != nullptr && m_extra[size_t(i)].state == kNavAgentParked) {
      agent->active = false;
      parked.push_back(i);
    }
  }
  m_crowd->update(dt, nullptr);
  for (int32_t i : parked) {
    m_crowd->getEditableAgent(i)->active = true;
  }
  // The crowd starts an agent across a link while still 2.25 radii away.
  // Take the agent back, let it walk straight to the link's start (the next
  // corner, so in plain sight) and record the link within a quarter radius;
  // the ladder actions do the crossing.
  for (int32_t i = 0; i < kMaxAgents; ++i) {
    dtCrowdAgent* agent = GetActiveAgent(i);
    if (agent == nullptr) {
      continue;
    }
    AgentExtra& extra = m_extra[size_t(i)];
    dtCrowdAgentAnimation& anim = nav_move_entities::AnimOf(*m_crowd, i);
    if (agent->state == DT_CROWDAGENT_STATE_OFFMESH && anim.active) {
      anim.active = false;
      std::copy(anim.initPos, anim.initPos + 3, agent->npos);
      std::copy(anim.startPos, anim.startPos + 3, extra.linkStart);
      extra.linkPoly = anim.polyRef;
      extra.linkUserId = 0;
      extra.approaching = true;
      nav_move_entities::Zero3(agent->dvel);
      nav_move_entities::Zero3(agent->nvel);
    }
    if (!extra.approaching || extra.state != kNavAgentWalking) {
      continue;
    }
    const float dx = extra.linkStart[0] - agent->npos[0];
    const float dz = extra.linkStart[2] - agent->npos[2];
    const float distance = std::sqrt(dx * dx + dz * dz);
    const float reach = agent->params.radius * 0.25f;
    const float step = std::min(agent->params.maxSpeed * dt, std::max(distance - reach, 0.0f));
    if (distance > 0.0f && step > 0.0f) {
      agent->vel[0] = dx / distance * agent->params.maxSpeed;
      agent->vel[1] = 0.0f;
      agent->vel[2] = dz / distance * agent->params.maxSpeed;
      agent->npos[0] += dx / distance * step;
      agent->npos[2] += dz / distance * step;
    }
    if (distance - step <= reach) {
      extra.approaching = false;
      extra.linkUserId = m_mesh->GetOffMeshConnectionUserId(extra.linkPoly);
      nav_move_entities::Zero3(agent->vel);
    }
  }
}

CNavMoveEntityTavrin::CNavMoveEntityTavrin(int32_t index, int32_t type, CNavMoveEntitiesTavrin* manager)
    : CNavMoveEntity(index, type, manager, manager->GetMesh()),
      m_tavrin(manager),
      m_crowd(manager->GetCrowd()),
      m_query(manager->GetMesh()->GetDetourQuery()) {}

dtCrowdAgent* CNavMoveEntityTavrin::Agent() { return m_tavrin->GetActiveAgent(m_index); }

CMatVector3& CNavMoveEntityTavrin::GetPosition(CMatVector3& out) {
  if (dtCrowdAgent* agent = Agent()) {
    out = nav_move_entities::Vec(agent->npos);
  }
  return out;
}

bool CNavMoveEntityTavrin::SetPosition(const CMatVector3& point) {
  if (dtCrowdAgent* agent = Agent()) {
    agent->npos[0] = point.x;
    agent->npos[1] = point.y;
    agent->npos[2] = point.z;
  }
  return true;
}

CMatVector3& CNavMoveEntityTavrin::GetVelocity(CMatVector3& out) {
  if (dtCrowdAgent* agent = Agent()) {
    out = nav_move_entities::Vec(agent->vel);
  }
  return out;
}

CMatVector3& CNavMoveEntityTavrin::GetDesiredVelocity(CMatVector3& out) {
  if (dtCrowdAgent* agent = Agent()) {
    out = nav_move_entities::Vec(agent->dvel);
  }
  return out;
}

float CNavMoveEntityTavrin::GetMaxSpeed() {
  dtCrowdAgent* agent = Agent();
  return agent != nullptr ? agent->params.maxSpeed : 0.0f;
}

float CNavMoveEntityTavrin::GetMaxAcceleration() {
  dtCrowdAgent* agent = Agent();
  return agent != nullptr ? agent->params.maxAcceleration : 0.0f;
}

void CNavMoveEntityTavrin::SetMaxSpeed(float speed) {
  if (dtCrowdAgent* agent = Agent()) {
    agent->params.maxSpeed = speed;
  }
}

void CNavMoveEntityTavrin::SetMaxAcceleration(float acceleration) {
  if (dtCrowdAgent* agent = Agent()) {
    agent->params.maxAcceleration = acceleration;
  }
}

bool CNavMoveEntityTavrin::SetMoveTarget(CMatVector3& point) {
  CMatVector3 nearest = point;
  NavPolyRef ref = 0;
  if (!m_mesh->FindNearestPoint(nearest, ref, GetPathPreset(), nav_move_entities::kMoveTargetExtents) || ref == 0 ||
      Agent() == nullptr) {
    return false;
  }
  m_tavrin->ReleaseFromLink(m_index);
  const float pos[3] = {nearest.x, nearest.y, nearest.z};
  if (!m_crowd->requestMoveTarget(m_index, ref, pos)) {
    return false;
  }
  point = nearest;
  return true;
}

void CNavMoveEntityTavrin::Stop() {
  dtCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return;
  }
  const float a = agent->params.maxAcceleration;
  const CMatVector3 v = nav_move_entities::Vec(agent->vel);
  const float speed = v.Length();
  if (a > 0.0f && speed > 0.0f) {
    CMatVector3 goal = nav_move_entities::Vec(agent->npos) + v * (1.0f / speed) * (speed * speed / (2.0f * a));
    SetMoveTarget(goal);
  }
}

float CNavMoveEntityTavrin::GetDistanceToGoal() {
  dtCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return 0.0f;
  }
  const float* target = agent->corridor.getTarget();
  const float dx = target[0] - agent->npos[0];
  const float dz = target[2] - agent->npos[2];
  if (dx * dx + dz * dz < 0.1f) {
    return 0.0f;
  }
  if (agent->ncorners > 0 && (agent->cornerFlags[agent->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    const float* corner = &agent->cornerVerts[(agent->ncorners - 1) * 3];
    const float cx = corner[0] - agent->npos[0];
    const float cz = corner[2] - agent->npos[2];
    return std::min(std::sqrt(cx * cx + cz * cz), nav_move_entities::kFar);
  }
  return nav_move_entities::kFar;
}

CMatVector3& CNavMoveEntityTavrin::GetMoveTarget(CMatVector3& out) {
  dtCrowdAgent* agent = Agent();
  out = agent != nullptr ? nav_move_entities::Vec(agent->corridor.getTarget()) : CMatVector3();
  return out;
}

int32_t CNavMoveEntityTavrin::GetState() {
  return Agent() != nullptr ? m_tavrin->GetExtra(m_index).state : kNavAgentWalking;
}

void CNavMoveEntityTavrin::SetState(int32_t state) {
  dtCrowdAgent* agent = Agent();
  if (agent == nullptr || state < kNavAgentWalking || state > kNavAgentParked) {
    return;
  }
  m_tavrin->GetExtra(m_index).state = state;
  if (state == kNavAgentWalking) {
    m_tavrin->EndCrowdLinkCrossing(m_index);
    agent->state = DT_CROWDAGENT_STATE_WALKING;
  } else if (state == kNavAgentOffMesh) {
    agent->state = DT_CROWDAGENT_STATE_OFFMESH;
  }
}

uint32_t CNavMoveEntityTavrin::GetOffMeshLink() {
  return Agent() != nullptr ? m_tavrin->GetExtra(m_index).linkUserId : 0;
}

void CNavMoveEntityTavrin::SetOffMesh(uint32_t linkUserId, bool on) {
  dtCrowdAgent* agent = Agent();
  if (agent == nullptr) {
    return;
  }
  CNavMoveEntitiesTavrin::AgentExtra& extra = m_tavrin->GetExtra(m_index);
  m_tavrin->EndCrowdLinkCrossing(m_index);
  if (on) {
    extra.state = kNavAgentOffMesh;
    agent->state = DT_CROWDAGENT_STATE_OFFMESH;
    nav_move_entities::Zero3(agent->dvel);
    nav_move_entities::Zero3(agent->nvel);
    return;
  }
  extra.state = kNavAgentWalking;
  agent->state = DT_CROWDAGENT_STATE_WALKING;
  const dtQueryFilter* filter = m_crowd->getFilter(agent->params.queryFilterType);
  bool placed = false;
  if (linkUserId != 0 && linkUserId == extra.linkUserId && extra.linkPoly != 0) {
    // The corridor already begins beyond the recorded link; follow it from
    // where the ladder action left the agent.
    placed = agent->corridor.getPathCount() > 0 && agent->corridor.movePosition(agent->npos, m_query, filter);
  }
  if (!placed) {
    const dtQueryFilter defaultFilter;
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusSucceed(m_query->findNearestPoly(agent->npos, nav_move_entities::kRelinkExtents, &defaultFilter,
                                                 &ref, nearest)) &&
        ref != 0) {
      agent->corridor.reset(ref, agent->npos);
    }
  }
  nav_move_entities::Zero3(agent->vel);
  nav_move_entities::Zero3(agent->dvel);
  agent->ncorners = 0;
  agent->nneis = 0;
  extra.linkUserId = 0;
  extra.linkPoly = 0;
  extra.approaching = false;
}

NavPolyRef CNavMoveEntityTavrin::FindPathPolygon(uint8_t area, uint16_t flags, int32_t count) {
  dtCrowdAgent* agent = Agent();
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
  if (dtCrowdAgent* agent = Agent()) {
    agent->boundary.reset();
  }
}
