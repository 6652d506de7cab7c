#pragma once

#include <cstdint>
#include <memory>

#include "code_shared/navigation/move_entity.h"

class CNavCrowd;
struct CNavCrowdAgent;
class CNavMeshRECAST;
class dtNavMeshQuery;

// Move entities on our crowd (crowd.h): one query filter per entity type and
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

  CNavCrowd* GetCrowd() { return m_crowd.get(); }
  CNavMeshRECAST* GetMesh() { return m_mesh; }
  // The live agent of `index`, null when missing or inactive.
  CNavCrowdAgent* GetActiveAgent(int32_t index);

 private:
  std::unique_ptr<CNavCrowd> m_crowd;
  CNavMeshRECAST* m_mesh;
  bool m_ready = false;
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
  bool IsPathPending() override;
  int32_t GetState() override;
  void SetState(int32_t state) override;
  uint32_t GetOffMeshLink() override;
  void SetOffMesh(uint32_t linkUserId, bool on) override;
  NavPolyRef FindPathPolygon(uint8_t area, uint16_t flags, int32_t count) override;
  void ResetBoundary() override;

 private:
  CNavCrowdAgent* Agent();

  CNavMoveEntitiesTavrin* m_tavrin;
  CNavCrowd* m_crowd;
};
