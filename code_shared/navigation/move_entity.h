#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/math/vector3.h"
#include "code_shared/navigation/mesh.h"

class CNavMoveEntities;
class CNavPath;

// Agent states of a move entity.
inline constexpr int32_t kNavAgentWalking = 0;
inline constexpr int32_t kNavAgentOffMesh = 1;  // climbing a link
inline constexpr int32_t kNavAgentParked = 2;   // kept but not simulated

class CNavMoveEntityListener {
 public:
  virtual ~CNavMoveEntityListener() = default;
  virtual void OnFirst() = 0;
  virtual void OnSecond() = 0;
};

// A walking character's agent in its manager's crowd.
class CNavMoveEntity {
 public:
  CNavMoveEntity(int32_t index, int32_t type, CNavMoveEntities* manager, CNavMesh* mesh)
      : m_index(index), m_type(type), m_manager(manager), m_mesh(mesh) {}
  virtual ~CNavMoveEntity() = default;
  CNavMoveEntity(const CNavMoveEntity&) = delete;
  CNavMoveEntity& operator=(const CNavMoveEntity&) = delete;

  // Leaves the manager and deletes the entity.
  virtual void Release();
  virtual void NotifyListenersFirst();
  virtual void NotifyListenersSecond();

  virtual CMatVector3& GetPosition(CMatVector3& out) = 0;
  virtual bool SetPosition(const CMatVector3& point) = 0;
  virtual CMatVector3& GetVelocity(CMatVector3& out) = 0;
  virtual CMatVector3& GetDesiredVelocity(CMatVector3& out) = 0;
  virtual float GetMaxSpeed() = 0;
  virtual float GetMaxAcceleration() = 0;
  virtual void SetMaxSpeed(float speed) = 0;
  virtual void SetMaxAcceleration(float acceleration) = 0;
  virtual bool SetMoveTarget(CMatVector3& point) = 0;
  virtual void Stop() = 0;
  virtual float GetDistanceToGoal() = 0;
  // The goal asked for while its path is still being searched, else the
  // end of the path followed.
  virtual CMatVector3& GetMoveTarget(CMatVector3& out) = 0;
  // True while the path to the goal asked for is still being searched: the
  // agent walks the first stretch of it meanwhile.
  virtual bool IsPathPending() = 0;
  virtual int32_t GetState() = 0;
  virtual void SetState(int32_t state) = 0;
  virtual uint32_t GetOffMeshLink() = 0;
  virtual void SetOffMesh(uint32_t linkUserId, bool on) = 0;
  virtual NavPolyRef FindPathPolygon(uint8_t area, uint16_t flags, int32_t count) = 0;
  virtual void ResetBoundary() = 0;

  bool FindPath(CNavPath& path);
  bool SnapPoint(CMatVector3& point, int32_t extentsClass);
  bool CanReach(const CMatVector3& point);
  float GetPathLengthTo(const CMatVector3& point);

  int32_t GetIndex() const { return m_index; }
  int32_t GetType() const { return m_type; }
  // The preset of every path question of this entity.
  int32_t GetPathPreset() const;
  void AddListener(CNavMoveEntityListener* listener) { m_listeners.push_back(listener); }

 protected:
  int32_t m_index;
  int32_t m_type;
  int32_t m_reserved[2] = {0, 0};
  std::vector<CNavMoveEntityListener*> m_listeners;
  CNavMoveEntities* m_manager;
  CNavMesh* m_mesh;
};

// Creates and advances the move entities of one mesh.
class CNavMoveEntities {
 public:
  CNavMoveEntities() = default;
  virtual ~CNavMoveEntities() = default;
  CNavMoveEntities(const CNavMoveEntities&) = delete;
  CNavMoveEntities& operator=(const CNavMoveEntities&) = delete;

  // Null when the point is off the mesh or the crowd is full.
  virtual CNavMoveEntity* CreateEntity(int32_t type, const CMatVector3& point) = 0;
  virtual void RemoveEntity(int32_t index) = 0;
  virtual void Update(float dt) = 0;

  CNavMoveEntity* GetEntity(int32_t index) const {
    return index >= 0 && size_t(index) < m_entities.size() ? m_entities[size_t(index)] : nullptr;
  }

 protected:
  std::vector<CNavMoveEntity*> m_entities;
};
