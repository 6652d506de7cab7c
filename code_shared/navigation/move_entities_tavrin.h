#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/navigation/move_entity.h"

class CNavMeshRECAST;
class dtCrowd;
struct dtCrowdAgent;
class dtNavMeshQuery;

// Move entities on a DetourCrowd crowd: one query filter per entity type and
// column, ladder links recorded for the character's own ladder actions
// instead of being crossed, and a parked state the simulation skips.
class CNavMoveEntitiesTavrin : public CNavMoveEntities {
 public:
  static constexpr int32_t kMaxAgents = 256;
  static constexpr float kMaxAgentRadius = 3.0f;

  explicit CNavMoveEntitiesTavrin(CNavMeshRECAST* mesh);
  ~CNavMoveEntitiesTavrin() override;

  CNavMoveEntity* CreateEntity(int32_t type, const CMatVector3& point) override;
  void RemoveEntity(int32_t index) override;
  void Update(float dt) override;

  // What the crowd keeps beside Detour's agent record.
  struct AgentExtra {
    int32_t state = kNavAgentWalking;
    uint32_t linkUserId = 0;  // recorded once the agent stands at the link
    NavPolyRef linkPoly = 0;
    bool approaching = false;  // walking the last stretch to a link's start
    float linkStart[3] = {};
  };

  dtCrowd* GetCrowd() { return m_crowd; }
  CNavMeshRECAST* GetMesh() { return m_mesh; }
  // The live agent of `index`, null when missing or inactive.
  dtCrowdAgent* GetActiveAgent(int32_t index);
  AgentExtra& GetExtra(int32_t index) { return m_extra[size_t(index)]; }
  // Stops the crowd's own crossing of a link for the agent.
  void EndCrowdLinkCrossing(int32_t index);
  // Puts an agent held before a link back on a corridor at its position, so
  // that it can take a new target.
  void ReleaseFromLink(int32_t index);

 private:
  dtCrowd* m_crowd = nullptr;
  CNavMeshRECAST* m_mesh;
  bool m_ready = false;
  std::vector<AgentExtra> m_extra;
};

class CNavMoveEntityTavrin : public CNavMoveEntity {
 public:
  CNavMoveEntityTavrin(int32_t index, int32_t type, CNavMoveEntitiesTavrin* manager);

  CMatVector3& GetPosition(CMatVector3& out) override;
  bool SetPosition(const CMatVector3& point) override;
  CMatVector3& GetVelocity(CMatVector3& out) override;
  CMatVector3& GetDesiredVelocity(CMatVector3& out) override;
  float GetMaxSpeed() override;
  float GetMaxAcceleration() override;
  void SetMaxSpeed(float speed) override;
  void SetMaxAcceleration(float acceleration) override;
  bool SetMoveTarget(CMatVector3& point) override;
  void Stop() override;
  float GetDistanceToGoal() override;
  CMatVector3& GetMoveTarget(CMatVector3& out) override;
  int32_t GetState() override;
  void SetState(int32_t state) override;
  uint32_t GetOffMeshLink() override;
  void SetOffMesh(uint32_t linkUserId, bool on) override;
  NavPolyRef FindPathPolygon(uint8_t area, uint16_t flags, int32_t count) override;
  void ResetBoundary() override;

 private:
  dtCrowdAgent* Agent();

  CNavMoveEntitiesTavrin* m_tavrin;
  dtCrowd* m_crowd;
  dtNavMeshQuery* m_query;
};
