/*
 * Answers navigation queries on a single Detour tile. Load builds a mesh and a query around the
 * tile and sets m_loaded, which guards the queries because the objects made in the constructor are
 * not yet initialised. Point queries pick the cached filter of a preset, match their points to
 * polygons and pass the references on to m_query. Flag edits go straight into the mesh, so later
 * searches see them. The searches share m_query and its node pool, so they must not run at the
 * same time.
 */
#include "code_shared/navigation/mesh_recast.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourNode.h>

#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/move_entities_tavrin.h"
#include "code_shared/navigation/path.h"
#include "code_shared/navigation/tile_data.h"

namespace nav_mesh_recast {

// The search box has no width and reaches 10 units up and down, so a point is matched to polygons
// above or below it, not gathered in from far to the side.
constexpr float kSnapExtents[3] = {0.0f, 10.0f, 0.0f};
constexpr int32_t kCirclePolys = 512;
constexpr int32_t kCirclePolysLarge = 32768;
// Without a known stream size the tile is read in pieces of this size, so
// that a corrupt byte count costs no more memory than the stream holds.
constexpr uint32_t kReadChunk = 1u << 20;

// Detour filters of the presets, made once like the preset table.
const dtQueryFilter& FilterOf(int32_t preset) {
  // Built on the first call and never changed, so the references handed out stay valid.
  static const std::vector<dtQueryFilter> filters = [] {
    std::vector<dtQueryFilter> f(kNavPresetCount);
    for (int32_t i = 0; i < kNavPresetCount; ++i) {
      ToDetourFilter(f[size_t(i)], NavFilterPresetTable(i));
    }
    return f;
  }();
  return filters[size_t((preset >= 0 && preset < kNavPresetCount) ? preset : 0)];
}

// Stricter than dtStatusSucceed: a success carrying a detail bit, such as DT_PARTIAL_RESULT or
// DT_BUFFER_TOO_SMALL, does not compare equal. Callers thus treat a cut-off answer as a failure.
bool PlainSuccess(dtStatus status) { return status == DT_SUCCESS; }

void Copy3(float* out, const CMatVector3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

CMatVector3 Vec(const float* v) { return CMatVector3(v[0], v[1], v[2]); }

// A known remainder is checked before memory is taken. Otherwise the buffer grows piece by piece:
// 2.5 MiB is read as 1, 1 and 0.5 MiB, and a stream that ends early stops the growth.
bool ReadTileBytes(CBaseStreamIn& stream, uint32_t size, std::vector<uint8_t>& bytes) {
  const uint64_t remaining = stream.Remaining();
  if (remaining != CBaseStreamIn::kUnknownRemaining) {
    if (size > remaining) {
      return false;
    }
    bytes.resize(size);
    return size == 0 || stream.Read(bytes.data(), size);
  }
  bytes.clear();
  while (bytes.size() < size) {
    const uint32_t step = std::min<uint32_t>(kReadChunk, size - uint32_t(bytes.size()));
    const size_t at = bytes.size();
    bytes.resize(at + step);
    if (!stream.Read(bytes.data() + at, step)) {
      return false;
    }
  }
  return true;
}

}  // namespace nav_mesh_recast

CNavMesh* CreateNavMesh(bool noMesh, const std::string& name) {
  if (noMesh) {
    return nullptr;
  }
  return new CNavMeshRECAST(name);
}

void DestroyNavMesh(CNavMesh* mesh) { delete mesh; }

CNavMeshRECAST::CNavMeshRECAST(std::string name)
    : m_name(std::move(name)), m_mesh(dtAllocNavMesh()), m_query(dtAllocNavMeshQuery()) {}

CNavMeshRECAST::~CNavMeshRECAST() {
  dtFreeNavMesh(m_mesh);
  dtFreeNavMeshQuery(m_query);
}

// Reads two words, the second being the tile's byte count, then the tile, and commits only at the
// end. A truncated header returns before the progress step begins, so it needs no EndStep.
bool CNavMeshRECAST::Load(CBaseStreamIn& stream, CBaseProgress* progress) {
  using namespace nav_mesh_recast;
  uint32_t ignored = 0;
  uint32_t size = 0;
  StreamReadU32(stream, ignored);
  StreamReadU32(stream, size);
  if (stream.HasFailed()) {
    m_loadError = "navigation data: truncated";
    return false;
  }
  if (progress != nullptr) {
    progress->BeginStep(0.1f, "NavMesh: init");
  }
  // Every failure closes the step again, so that the loader's progress stack
  // stays balanced.
  auto fail = [&](const std::string& error) {
    m_loadError = error;
    if (progress != nullptr) {
      progress->EndStep();
    }
    return false;
  };
  std::vector<uint8_t> bytes;
  if (!ReadTileBytes(stream, size, bytes)) {
    stream.SetFailed();
    return fail("navigation data: tile truncated");
  }
  std::string error;
  int32_t tileSize = 0;
  // The tile belongs to this method until addTile takes it over. It is released with dtFree, so it
  // has to come from Detour's allocator.
  unsigned char* tile = NavTileFromStored(bytes.data(), size, tileSize, error);
  if (tile == nullptr) {
    return fail(error);
  }
  // A fresh mesh, swapped in only when it took the tile, so that a failed
  // load keeps what was loaded before.
  dtNavMesh* mesh = dtAllocNavMesh();
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  // The single-tile set-up: origin at the tile's minimum corner, one tile
  // as wide as the tile's box.
  const auto* header = reinterpret_cast<const dtMeshHeader*>(tile);
  dtNavMeshParams params{};
  params.orig[0] = header->bmin[0];
  params.orig[1] = header->bmin[1];
  params.orig[2] = header->bmin[2];
  params.tileWidth = header->bmax[0] - header->bmin[0];
  params.tileHeight = header->bmax[2] - header->bmin[2];
  params.maxTiles = 1;
  params.maxPolys = header->polyCount;
  // The order matters: null checks first, then init, which addTile depends on. Once addTile
  // succeeds, DT_TILE_FREE_DATA makes the mesh the tile's owner, so the failure branch after this
  // one frees the mesh and must not free the tile again.
  if (mesh == nullptr || query == nullptr || !PlainSuccess(mesh->init(&params)) ||
      !PlainSuccess(mesh->addTile(tile, tileSize, DT_TILE_FREE_DATA, 0, nullptr))) {
    dtFree(tile);  // not owned by the mesh unless addTile succeeded
    dtFreeNavMesh(mesh);
    dtFreeNavMeshQuery(query);
    return fail("navigation data: Detour refused the tile");
  }
  if (!PlainSuccess(query->init(mesh, kQueryNodes))) {
    dtFreeNavMesh(mesh);
    dtFreeNavMeshQuery(query);
    return fail("navigation data: query set-up failed");
  }
  // The old pair goes only now that its replacement works. Raw pointers to the former mesh or
  // query dangle from here on.
  dtFreeNavMesh(m_mesh);
  dtFreeNavMeshQuery(m_query);
  m_mesh = mesh;
  m_query = query;
  m_loaded = true;
  m_loadError.clear();
  if (progress != nullptr) {
    progress->EndStep();
  }
  return true;
}

CNavMoveEntities* CNavMeshRECAST::CreateMoveEntities() { return new CNavMoveEntitiesTavrin(this); }

// The vertex list is reused for the next polygon and the area, type and flags pointers refer to
// locals, so a visitor must copy whatever it wants to keep.
void CNavMeshRECAST::Visit(CNavMeshVisitor& visitor) {
  if (m_mesh == nullptr || !m_loaded) {
    return;
  }
  // The const reference selects the public getTile; Detour's overload for a non-const mesh is
  // private.
  const dtNavMesh& mesh = *m_mesh;
  for (int32_t i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (tile == nullptr || tile->header == nullptr) {
      continue;
    }
    const dtPolyRef base = mesh.getPolyRefBase(tile);
    std::vector<CMatVector3> vertices;
    for (int32_t j = 0; j < tile->header->polyCount; ++j) {
      const dtPoly& poly = tile->polys[j];
      vertices.clear();
      CMatVector3 sum;
      for (int32_t k = 0; k < poly.vertCount; ++k) {
        const CMatVector3 v = nav_mesh_recast::Vec(&tile->verts[poly.verts[k] * 3]);
        vertices.push_back(v);
        sum = sum + v;
      }
      const CMatVector3 centroid = poly.vertCount > 0 ? sum * (1.0f / float(poly.vertCount)) : sum;
      const uint8_t area = poly.getArea();
      const uint8_t type = poly.getType();
      const uint16_t flags = poly.flags;
      // The base holds the tile and its salt with polygon index 0, so OR-ing in j gives the full
      // reference.
      visitor.VisitPolygon(NavPolyRef(base | dtPolyRef(j)), centroid, vertices, &area, &type, &flags);
    }
  }
}

// Without a tile the outputs stay as they came in. GetMinXZ and GetMaxXZ rely on this: they seed
// the vector with the caller's values, which then come back unchanged.
void CNavMeshRECAST::GetBounds(CMatVector3& min, CMatVector3& max) {
  const dtMeshTile* tile = m_loaded ? static_cast<const dtNavMesh*>(m_mesh)->getTile(0) : nullptr;
  if (tile == nullptr || tile->header == nullptr) {
    return;
  }
  min = nav_mesh_recast::Vec(tile->header->bmin);
  max = nav_mesh_recast::Vec(tile->header->bmax);
}

void CNavMeshRECAST::GetMinXZ(float& x, float& z) {
  CMatVector3 min(x, 0.0f, z);
  CMatVector3 max;
  GetBounds(min, max);
  x = min.x;
  z = min.z;
}

void CNavMeshRECAST::GetMaxXZ(float& x, float& z) {
  CMatVector3 min;
  CMatVector3 max(x, 0.0f, z);
  GetBounds(min, max);
  x = max.x;
  z = max.z;
}

// Collects the polygons under an object's box by spreading out from the one at its middle. The
// list is empty when the middle has no polygon within Snap's reach, and matches beyond maxPolys
// are cut off.
std::vector<NavPolyRef> CNavMeshRECAST::FootprintPolys(const CNavObjectShape& object, int32_t maxPolys, bool sameArea) {
  using namespace nav_mesh_recast;
  std::vector<NavPolyRef> result;
  if (object.shapeKind != 0 || maxPolys <= 0 || !m_loaded) {
    return result;
  }
  const CMatVector3 xAxis(std::cos(object.heading), 0.0f, std::sin(object.heading));
  const CMatVector3 zAxis(-std::sin(object.heading), 0.0f, std::cos(object.heading));
  const CMatVector3& p = object.position;
  const CMatVector3& e = object.extents;
  // The position is a corner of the box and the extents are half sizes. With heading 0, position x
  // 10, z 20 and extents x 2, z 3, the corners in x and z are (10, 20), (10, 26), (14, 26) and
  // (14, 20), and the middle is (12, 23). They go round the box in turn because Detour expects a
  // convex outline.
  const CMatVector3 corners[4] = {p, p + zAxis * (2.0f * e.z), p + xAxis * (2.0f * e.x) + zAxis * (2.0f * e.z),
                                  p + xAxis * (2.0f * e.x)};
  float quad[12];
  CMatVector3 centroid;
  for (int32_t i = 0; i < 4; ++i) {
    Copy3(quad + i * 3, corners[i]);
    centroid = centroid + corners[i];
  }
  centroid = CMatVector3(centroid.x * 0.25f, p.y, centroid.z * 0.25f);
  // Detour's default filter accepts a polygon with at least one flag bit set, so the footprint
  // does not depend on any preset.
  const dtQueryFilter filter;
  NavPolyRef start = 0;
  float nearest[3];
  if (!Snap(centroid, filter, start, nearest)) {
    return result;
  }
  std::vector<dtPolyRef> refs(static_cast<size_t>(maxPolys));
  std::vector<dtPolyRef> parents(static_cast<size_t>(maxPolys));
  int32_t count = 0;
  const dtStatus status =
      m_query->findPolysAroundShape(start, quad, 4, &filter, refs.data(), parents.data(), nullptr, &count, maxPolys);
  if (dtStatusFailed(status)) {
    return result;
  }
  if (!sameArea) {
    result.assign(refs.begin(), refs.begin() + count);
    return result;
  }
  unsigned char startArea = 0;
  if (dtStatusFailed(m_mesh->getPolyArea(start, &startArea))) {
    return result;
  }
  for (int32_t i = 0; i < count; ++i) {
    unsigned char area = 0xFF;
    unsigned char parentArea = 0xFF;
    m_mesh->getPolyArea(refs[i], &area);
    m_mesh->getPolyArea(parents[i], &parentArea);
    // Keeps polygons of the start's area whose immediate parent in the search has that area too.
    // Entry 0 is the start itself: it has no parent, so parentArea stays 0xFF and the comparison
    // alone would drop it.
    if (i == 0 || (area == startArea && parentArea == startArea)) {
      result.push_back(refs[i]);
    }
  }
  return result;
}

bool CNavMeshRECAST::IsPolyInObjectShape(NavPolyRef ref, const CNavObjectShape& object, int32_t maxPolys,
                                         bool sameArea) {
  const std::vector<NavPolyRef> polys = FootprintPolys(object, maxPolys, sameArea);
  return std::find(polys.begin(), polys.end(), ref) != polys.end();
}

// XOR flips the bits, so over the same footprint a second call undoes the first: 0x0005 with flags
// 0x0004 becomes 0x0001, then 0x0005 again. Listeners are told before the flags change, and even
// when no polygon is found.
void CNavMeshRECAST::ToggleFlagsInObjectShape(const CNavObjectShape& object, int32_t flags, int32_t maxPolys,
                                              bool sameArea) {
  NotifyListeners(object.object, flags);
  for (NavPolyRef ref : FootprintPolys(object, maxPolys, sameArea)) {
    unsigned short current = 0;
    if (dtStatusSucceed(m_mesh->getPolyFlags(ref, &current))) {
      m_mesh->setPolyFlags(ref, uint16_t(current ^ uint16_t(flags)));
    }
  }
}

// Polygons holding just some of the bits are left alone in both modes. With flags 0x000C, mode 1
// turns 0x0001 into 0x000D and mode 0 turns it back, while 0x0005 stays as it is. Another mode
// changes nothing but still notifies the listeners.
void CNavMeshRECAST::SetFlagsInObjectShape(const CNavObjectShape& object, int32_t flags, int32_t mode, int32_t maxPolys,
                                           bool sameArea) {
  NotifyListeners(object.object, flags);
  const uint16_t bits = uint16_t(flags);
  for (NavPolyRef ref : FootprintPolys(object, maxPolys, sameArea)) {
    unsigned short current = 0;
    if (dtStatusFailed(m_mesh->getPolyFlags(ref, &current))) {
      continue;
    }
    if (mode == 1 && (current & bits) == 0) {
      m_mesh->setPolyFlags(ref, uint16_t(current | bits));
    } else if (mode == 0 && (current & bits) == bits) {
      m_mesh->setPolyFlags(ref, uint16_t(current & ~bits));
    }
  }
}

uint16_t CNavMeshRECAST::GetPolyFlags(NavPolyRef ref) {
  unsigned short flags = 0;
  if (!m_loaded || dtStatusFailed(m_mesh->getPolyFlags(ref, &flags))) {
    return 0;
  }
  return flags;
}

uint8_t CNavMeshRECAST::GetPolyArea(NavPolyRef ref) {
  unsigned char area = 0;
  if (!m_loaded || dtStatusFailed(m_mesh->getPolyArea(ref, &area))) {
    return 7;
  }
  return area;
}

uint32_t CNavMeshRECAST::GetOffMeshConnectionUserId(NavPolyRef ref) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (ref == 0 || !m_loaded || dtStatusFailed(m_mesh->getTileAndPolyByRef(ref, &tile, &poly)) ||
      poly->getType() != DT_POLYTYPE_OFFMESH_CONNECTION) {
    return 0;
  }
  // The loader checked that off-mesh polygons and connections pair up.
  const int32_t index = int32_t(poly - tile->polys) - tile->header->offMeshBase;
  // Off-mesh polygons follow the ground ones, so with offMeshBase 100 polygon 103 is connection 3.
  if (index < 0 || index >= tile->header->offMeshConCount) {
    return 0;
  }
  return tile->offMeshCons[index].userId;
}

// Appends the start and end of the first connection with this id; what the list already held
// stays.
bool CNavMeshRECAST::GetOffMeshConnectionPoints(uint32_t userId, std::vector<CMatVector3>& points) {
  const dtMeshTile* tile = m_loaded ? static_cast<const dtNavMesh*>(m_mesh)->getTile(0) : nullptr;
  if (tile == nullptr || tile->header == nullptr) {
    return false;
  }
  for (int32_t i = 0; i < tile->header->offMeshConCount; ++i) {
    const dtOffMeshConnection& con = tile->offMeshCons[i];
    if (con.userId == userId) {
      points.push_back(nav_mesh_recast::Vec(con.pos));
      points.push_back(nav_mesh_recast::Vec(con.pos + 3));
      return true;
    }
  }
  return false;
}

// Detour reports success with reference 0 when the box holds no polygon, hence the second test. On
// failure ref keeps its value and nearest must not be read.
bool CNavMeshRECAST::Snap(const CMatVector3& point, const dtQueryFilter& filter, NavPolyRef& ref, float* nearest) {
  if (!m_loaded) {
    return false;
  }
  float centre[3];
  nav_mesh_recast::Copy3(centre, point);
  dtPolyRef found = 0;
  if (!nav_mesh_recast::PlainSuccess(
          m_query->findNearestPoly(centre, nav_mesh_recast::kSnapExtents, &filter, &found, nearest)) ||
      found == 0) {
    return false;
  }
  ref = found;
  return true;
}

// For a goal it cannot reach, findPath returns the way to the closest polygon as a partial result,
// which PlainSuccess turns down. A route too long for kMaxPath polygons counts as unreachable too.
bool CNavMeshRECAST::IsReachable(const CMatVector3& from, const CMatVector3& to, int32_t preset) {
  const dtQueryFilter& filter = nav_mesh_recast::FilterOf(preset);
  NavPolyRef startRef = 0;
  NavPolyRef endRef = 0;
  float start[3];
  float end[3];
  if (!Snap(from, filter, startRef, start) || !Snap(to, filter, endRef, end)) {
    return false;
  }
  dtPolyRef polys[kMaxPath];
  int32_t count = 0;
  const dtStatus status = m_query->findPath(startRef, endRef, start, end, &filter, polys, &count, kMaxPath);
  return nav_mesh_recast::PlainSuccess(status) && count > 0 && polys[count - 1] == endRef;
}

// Takes the first and last points of the path as its ends and replaces the points with the corners
// of the route. The path is cleared only after both searches succeed, so a false return leaves the
// old points in place.
bool CNavMeshRECAST::FindPath(CNavPath& path, int32_t preset) {
  const std::vector<CNavPathPoint>& points = path.GetPoints();
  const CMatVector3 from = points.empty() ? CMatVector3() : points.front().Position();
  const CMatVector3 to = points.empty() ? CMatVector3() : points.back().Position();
  const dtQueryFilter& filter = nav_mesh_recast::FilterOf(preset);
  NavPolyRef startRef = 0;
  NavPolyRef endRef = 0;
  float start[3];
  float end[3];
  if (!Snap(from, filter, startRef, start) || !Snap(to, filter, endRef, end)) {
    return false;
  }
  dtPolyRef polys[kMaxPath];
  int32_t count = 0;
  if (!nav_mesh_recast::PlainSuccess(
          m_query->findPath(startRef, endRef, start, end, &filter, polys, &count, kMaxPath))) {
    return false;
  }
  if (count == 0) {
    return true;
  }
  if (polys[count - 1] != endRef) {
    return false;
  }
  float corners[kMaxPath * 3];
  unsigned char flags[kMaxPath];
  dtPolyRef cornerRefs[kMaxPath];
  int32_t cornerCount = 0;
  if (!nav_mesh_recast::PlainSuccess(
          m_query->findStraightPath(start, end, polys, count, corners, flags, cornerRefs, &cornerCount, kMaxPath, 0))) {
    return false;
  }
  path.Clear();
  // Drops a last corner with the same x and z as the one before it, for instance when the two
  // differ only in height, since the final leg would have no horizontal direction.
  if (cornerCount >= 2) {
    const float dx = corners[(cornerCount - 1) * 3] - corners[(cornerCount - 2) * 3];
    const float dz = corners[(cornerCount - 1) * 3 + 2] - corners[(cornerCount - 2) * 3 + 2];
    if (std::sqrt(dx * dx + dz * dz) < 1.1920929e-7f) {
      --cornerCount;
    }
  }
  for (int32_t i = 0; i < cornerCount; ++i) {
    path.AddPoint(nav_mesh_recast::Vec(corners + i * 3), flags[i]);
  }
  return true;
}

// Uses the caller's box instead of Snap's narrow column. The point and ref are overwritten only on
// success.
bool CNavMeshRECAST::FindNearestPoint(CMatVector3& point, NavPolyRef& ref, int32_t preset, const float* halfExtents) {
  if (!m_loaded || halfExtents == nullptr) {
    return false;
  }
  const dtQueryFilter& filter = nav_mesh_recast::FilterOf(preset);
  float centre[3];
  float nearest[3];
  nav_mesh_recast::Copy3(centre, point);
  dtPolyRef found = 0;
  if (!nav_mesh_recast::PlainSuccess(m_query->findNearestPoly(centre, halfExtents, &filter, &found, nearest)) ||
      found == 0) {
    return false;
  }
  point = nav_mesh_recast::Vec(nearest);
  ref = found;
  return true;
}

void CNavMeshRECAST::FindPolysAroundCircle(std::vector<CNavPolyCircleEntry>& out, const CMatVector3& centre,
                                           float radius, int32_t preset, bool large) {
  using namespace nav_mesh_recast;
  const dtQueryFilter& filter = FilterOf(preset);
  NavPolyRef start = 0;
  float nearest[3];
  if (!Snap(centre, filter, start, nearest)) {
    return;
  }
  const int32_t capacity = large ? kCirclePolysLarge : kCirclePolys;
  std::vector<dtPolyRef> refs(static_cast<size_t>(capacity));
  std::vector<dtPolyRef> parents(static_cast<size_t>(capacity));
  std::vector<float> costs(static_cast<size_t>(capacity));
  int32_t count = 0;
  float centrePos[3];
  Copy3(centrePos, centre);
  // A full buffer or node pool still gives the polygons found so far.
  const dtStatus status = m_query->findPolysAroundCircle(start, centrePos, radius, &filter, refs.data(), parents.data(),
                                                         costs.data(), &count, capacity);
  if (dtStatusFailed(status)) {
    return;
  }
  // The pool still holds the nodes of the search just run. Another search on m_query would clear
  // it, so the entry points are copied out first.
  dtNodePool* pool = m_query->getNodePool();
  for (int32_t i = 0; i < count; ++i) {
    CNavPolyCircleEntry entry;
    entry.ref = refs[i];
    entry.cost = costs[i];
    entry.entry = centre;
    if (const dtNode* node = pool->findNode(refs[i], 0)) {
      entry.entry = Vec(node->pos);
    }
    out.push_back(entry);
  }
}

// Detour sets t to FLT_MAX when the ray meets no wall, else to the fraction of the way at which it
// hits. False means there is no usable answer, such as an end without a polygon or a ray crossing
// more than kMaxPath polygons.
bool CNavMeshRECAST::WalkRay(const CMatVector3& from, const CMatVector3& to, int32_t preset, float& t) {
  const dtQueryFilter& filter = nav_mesh_recast::FilterOf(preset);
  NavPolyRef startRef = 0;
  NavPolyRef endRef = 0;
  float start[3];
  float end[3];
  if (!Snap(from, filter, startRef, start) || !Snap(to, filter, endRef, end)) {
    return false;
  }
  float normal[3];
  dtPolyRef polys[kMaxPath];
  int32_t count = 0;
  return nav_mesh_recast::PlainSuccess(
      m_query->raycast(startRef, start, end, &filter, &t, normal, polys, &count, kMaxPath));
}

bool CNavMeshRECAST::IsRayClear(const CMatVector3& from, const CMatVector3& to, int32_t preset) {
  float t = 0.0f;
  return WalkRay(from, to, preset, t) && t >= 1.0f;
}

// A blocked ray also writes the fraction: a wall 40% along gives 0.4 and false, while a free ray
// has FLT_MAX clamped to 1 and gives true. When the walk itself fails the result is false and the
// fraction is untouched.
bool CNavMeshRECAST::Raycast(const CMatVector3& from, const CMatVector3& to, float& fraction, int32_t preset) {
  float t = 0.0f;
  if (!WalkRay(from, to, preset, t)) {
    return false;
  }
  fraction = std::min(t, 1.0f);
  return t >= 1.0f;
}

// Measures from the snapped point, not the given one. The search stops at the radius, so with no
// wall inside it the distance comes back as the radius.
bool CNavMeshRECAST::FindWallHit(const CMatVector3& point, float& distance, CMatVector3& hitPoint,
                                 CMatVector3& hitNormal, float radius, int32_t preset) {
  const dtQueryFilter& filter = nav_mesh_recast::FilterOf(preset);
  NavPolyRef ref = 0;
  float snapped[3];
  if (!Snap(point, filter, ref, snapped)) {
    return false;
  }
  float d = 0.0f;
  float pos[3];
  float normal[3];
  if (!nav_mesh_recast::PlainSuccess(m_query->findDistanceToWall(ref, snapped, radius, &filter, &d, pos, normal))) {
    return false;
  }
  distance = d;
  hitPoint = nav_mesh_recast::Vec(pos);
  hitNormal = nav_mesh_recast::Vec(normal);
  return true;
}

bool CNavMeshRECAST::DistanceToWall(const CMatVector3& point, float& distance, float radius, int32_t preset) {
  CMatVector3 hitPoint;
  CMatVector3 hitNormal;
  return FindWallHit(point, distance, hitPoint, hitNormal, radius, preset);
}

// Detour fails for a bad reference or a point outside the polygon in x and z; the height then
// keeps its value.
bool CNavMeshRECAST::GetPolyHeight(NavPolyRef ref, const CMatVector3& point, float& height) {
  if (!m_loaded) {
    return false;
  }
  float pos[3];
  nav_mesh_recast::Copy3(pos, point);
  float h = 0.0f;
  if (!nav_mesh_recast::PlainSuccess(m_query->getPolyHeight(ref, pos, &h))) {
    return false;
  }
  height = h;
  return true;
}

bool CNavMeshRECAST::MarkConnectedPolys(const CMatVector3& point, int32_t preset, int32_t flags) {
  CMatVector3 min;
  CMatVector3 max;
  GetBounds(min, max);
  // With the diagonal of the bounds as radius, the circle covers the mesh from any point inside
  // it: a flat box of 300 by 400 gives 500.
  const float radius = (max - min).Length();
  std::vector<CNavPolyCircleEntry> found;
  FindPolysAroundCircle(found, point, radius, preset, true);
  for (const CNavPolyCircleEntry& entry : found) {
    // This replaces the whole flag word, so bits set earlier are lost. Bit 0 is forced on because
    // the presets other than 5 include only that bit and would otherwise reject these polygons.
    m_mesh->setPolyFlags(entry.ref, uint16_t(flags | 1));
  }
  return !found.empty();
}
