#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseProgress;
class CBaseStreamIn;
class CNavMoveEntities;
class CNavPath;

namespace Logic {
class CObject;
}

// A polygon reference of the mesh; 0 means none.
using NavPolyRef = uint32_t;

// Told when a level object's footprint flags change through the mesh.
class CNavMeshListener {
 public:
  virtual ~CNavMeshListener() = default;
  virtual void OnNavMeshEvent(Logic::CObject* object, int32_t flags) = 0;
};

class CNavMeshVisitor {
 public:
  virtual ~CNavMeshVisitor() = default;
  // type: 0 ground polygon, 1 off-mesh connection.
  virtual void VisitPolygon(NavPolyRef ref, const CMatVector3& centroid, const std::vector<CMatVector3>& vertices,
                            const uint8_t* area, const uint8_t* type, const uint16_t* flags) = 0;
  virtual void VisitEnd(int32_t) {}
};

// What the footprint queries need of a level object; the navigation library
// sits below the logic layer, so the caller fills this from its object.
struct CNavObjectShape {
  Logic::CObject* object = nullptr;  // handed to the listeners only
  int32_t shapeKind = 0;             // 0 oriented box; anything else has no footprint
  CMatVector3 position;
  CMatVector3 extents;
  float heading = 0.0f;
};

// One polygon reached by FindPolysAroundCircle.
struct CNavPolyCircleEntry {
  NavPolyRef ref = 0;
  float cost = 0.0f;
  CMatVector3 entry;  // where the search entered the polygon
};

class CNavMesh {
 public:
  CNavMesh() = default;
  virtual ~CNavMesh() = default;
  CNavMesh(const CNavMesh&) = delete;
  CNavMesh& operator=(const CNavMesh&) = delete;

  virtual bool Load(CBaseStreamIn& stream, CBaseProgress* progress) = 0;
  virtual CNavMoveEntities* CreateMoveEntities() = 0;
  virtual void Visit(CNavMeshVisitor& visitor) = 0;
  virtual void GetBounds(CMatVector3& min, CMatVector3& max) = 0;
  virtual void GetMinXZ(float& x, float& z) = 0;
  virtual void GetMaxXZ(float& x, float& z) = 0;
  virtual bool IsPolyInObjectShape(NavPolyRef ref, const CNavObjectShape& object, int32_t maxPolys, bool sameArea) = 0;
  virtual void ToggleFlagsInObjectShape(const CNavObjectShape& object, int32_t flags, int32_t maxPolys,
                                        bool sameArea) = 0;
  virtual void SetFlagsInObjectShape(const CNavObjectShape& object, int32_t flags, int32_t mode, int32_t maxPolys,
                                     bool sameArea) = 0;
  virtual uint16_t GetPolyFlags(NavPolyRef ref) = 0;
  virtual uint8_t GetPolyArea(NavPolyRef ref) = 0;
  virtual uint32_t GetOffMeshConnectionUserId(NavPolyRef ref) = 0;
  virtual bool GetOffMeshConnectionPoints(uint32_t userId, std::vector<CMatVector3>& points) = 0;
  virtual bool IsReachable(const CMatVector3& from, const CMatVector3& to, int32_t preset) = 0;
  virtual bool FindPath(CNavPath& path, int32_t preset) = 0;
  virtual bool FindNearestPoint(CMatVector3& point, NavPolyRef& ref, int32_t preset, const float* halfExtents) = 0;
  virtual void FindPolysAroundCircle(std::vector<CNavPolyCircleEntry>& out, const CMatVector3& centre, float radius,
                                     int32_t preset, bool large) = 0;
  virtual bool IsRayClear(const CMatVector3& from, const CMatVector3& to, int32_t preset) = 0;
  virtual bool FindWallHit(const CMatVector3& point, float& distance, CMatVector3& hitPoint, CMatVector3& hitNormal,
                           float radius, int32_t preset) = 0;
  virtual bool DistanceToWall(const CMatVector3& point, float& distance, float radius, int32_t preset) = 0;
  virtual bool GetPolyHeight(NavPolyRef ref, const CMatVector3& point, float& height) = 0;
  virtual bool Raycast(const CMatVector3& from, const CMatVector3& to, float& fraction, int32_t preset) = 0;
  virtual bool MarkConnectedPolys(const CMatVector3& point, int32_t preset, int32_t flags) = 0;

  void AddListener(CNavMeshListener* listener);
  void RemoveListener(CNavMeshListener* listener);
  void NotifyListeners(Logic::CObject* object, int32_t flags);
  const std::vector<CNavMeshListener*>& GetListeners() const { return m_listeners; }

  bool FindNearestPolyBySize(CMatVector3& point, NavPolyRef& ref, int32_t preset, int32_t extentsClass);
  bool SnapPointBySize(CMatVector3& point, int32_t preset, int32_t extentsClass);
  uint8_t GetAreaAt(const CMatVector3& point, int32_t extentsClass);

 private:
  std::vector<CNavMeshListener*> m_listeners;
};

// A Detour mesh keeping `name`, or null when `noMesh` is set.
CNavMesh* CreateNavMesh(bool noMesh, const std::string& name);
void DestroyNavMesh(CNavMesh* mesh);
