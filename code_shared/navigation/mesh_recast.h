/*
 * Answers path, ray, wall, height and area questions about a walkable surface through a Detour
 * mesh and its query object, both held as pointers that start out null. Load comes before any
 * question; HasData and GetLoadError then tell how it went. Many questions take a preset number,
 * which selects the filter deciding what may be crossed, and polygons are passed around as
 * NavPolyRef values. The move-entity manager takes the Detour mesh from here to set up its crowd,
 * and asks HasData first.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh.h"

// Forward declarations are enough because Detour types appear here only as pointers and
// references, so includers do not need Detour's headers.
class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

// The navigation mesh over one Detour tile and Detour's query object.
class CNavMeshRECAST : public CNavMesh {
 public:
  static constexpr int32_t kQueryNodes = 20480;
  static constexpr int32_t kMaxPath = 512;

  explicit CNavMeshRECAST(std::string name);
  ~CNavMeshRECAST() override;

  // Reads: an ignored 32-bit word, the tile's byte count, the tile.
  bool Load(CBaseStreamIn& stream, CBaseProgress* progress) override;
  CNavMoveEntities* CreateMoveEntities() override;
  void Visit(CNavMeshVisitor& visitor) override;
  void GetBounds(CMatVector3& min, CMatVector3& max) override;
  void GetMinXZ(float& x, float& z) override;
  void GetMaxXZ(float& x, float& z) override;
  bool IsPolyInObjectShape(NavPolyRef ref, const CNavObjectShape& object, int32_t maxPolys, bool sameArea) override;
  void ToggleFlagsInObjectShape(const CNavObjectShape& object, int32_t flags, int32_t maxPolys, bool sameArea) override;
  void SetFlagsInObjectShape(const CNavObjectShape& object, int32_t flags, int32_t mode, int32_t maxPolys,
                             bool sameArea) override;
  uint16_t GetPolyFlags(NavPolyRef ref) override;
  uint8_t GetPolyArea(NavPolyRef ref) override;
  uint32_t GetOffMeshConnectionUserId(NavPolyRef ref) override;
  bool GetOffMeshConnectionPoints(uint32_t userId, std::vector<CMatVector3>& points) override;
  bool IsReachable(const CMatVector3& from, const CMatVector3& to, int32_t preset) override;
  // The path is both input and output: callers build it from a start and a goal, and after success
  // read the route from it.
  bool FindPath(CNavPath& path, int32_t preset) override;
  // Moves point onto the mesh and gives the polygon found there. Callers in the move entities also
  // treat a ref of 0 as a miss, whatever the return value.
  bool FindNearestPoint(CMatVector3& point, NavPolyRef& ref, int32_t preset, const float* halfExtents) override;
  void FindPolysAroundCircle(std::vector<CNavPolyCircleEntry>& out, const CMatVector3& centre, float radius,
                             int32_t preset, bool large) override;
  bool IsRayClear(const CMatVector3& from, const CMatVector3& to, int32_t preset) override;
  bool FindWallHit(const CMatVector3& point, float& distance, CMatVector3& hitPoint, CMatVector3& hitNormal,
                   float radius, int32_t preset) override;
  bool DistanceToWall(const CMatVector3& point, float& distance, float radius, int32_t preset) override;
  bool GetPolyHeight(NavPolyRef ref, const CMatVector3& point, float& height) override;
  bool Raycast(const CMatVector3& from, const CMatVector3& to, float& fraction, int32_t preset) override;
  bool MarkConnectedPolys(const CMatVector3& point, int32_t preset, int32_t flags) override;

  const std::string& GetName() const { return m_name; }
  // Why the last Load failed; empty after a successful one.
  const std::string& GetLoadError() const { return m_loadError; }
  bool HasData() const { return m_loaded; }
  // Null until a mesh is set, so test HasData before handing it on.
  dtNavMesh* GetDetourMesh() { return m_mesh; }
  dtNavMeshQuery* GetDetourQuery() { return m_query; }

 private:
  bool Snap(const CMatVector3& point, const dtQueryFilter& filter, NavPolyRef& ref, float* nearest);
  bool WalkRay(const CMatVector3& from, const CMatVector3& to, int32_t preset, float& t);
  std::vector<NavPolyRef> FootprintPolys(const CNavObjectShape& object, int32_t maxPolys, bool sameArea);

  std::string m_name;
  dtNavMesh* m_mesh = nullptr;
  dtNavMeshQuery* m_query = nullptr;
  bool m_loaded = false;
  std::string m_loadError;
};
