/*
 * Turns the floors, triangles, solids, marks and links of a NavMeshSource into a Detour tile in
 * its stored form, and wraps such a tile as a navigation data block. BuildNavTile runs the Recast
 * steps in a fixed order (voxels, filters, erosion, marks, regions, contours, polygons, detail)
 * and hands the result to Detour. The Add methods only record geometry; sizes and indices are
 * checked in BuildNavTile, which stops at the first problem with a short reason in error. It works
 * on a copy of the source, so the same source can be built again.
 */
#include "tools/navmesh/navmesh_writer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/tile_data.h"

namespace navmesh_writer {

// Frees the Recast objects on every way out of BuildNavTile. The pointers start null and Recast's
// free functions accept null, so a failed allocation needs no cleanup of its own. Not to be
// copied, as both copies would free the same objects.
struct RecastParts {
  rcHeightfield* hf = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastParts() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

}  // namespace navmesh_writer

namespace navmesh_writer {

// The triangle as given, or reversed so that its face points up.
void AddUpTriangle(NavMeshSource& source, const float* a, const float* b, const float* c, uint8_t area) {
  const float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  // The y part of e0 x e1, the way Recast judges a face's slope.
  const float up = e0[2] * e1[0] - e0[0] * e1[2];
  // For a (0, 0, 0), b (0, 0, 1), c (1, 0, 1) the value is 1 * 1 - 0 * 1 = 1 and the order stays;
  // with b and c exchanged it is -1 and they are swapped back.
  if (up >= 0.0f) {
    source.AddTriangle(a, b, c, area);
  } else {
    source.AddTriangle(a, c, b, area);
  }
}

// The cross product tells on which side of an edge the point lies. Inside, no two edges disagree,
// so the corners may run either way round; a point on an edge gives 0 there and does not count
// against it.
bool InsideConvex(const float (&corners)[4][2], float x, float z) {
  bool anyPositive = false;
  bool anyNegative = false;
  for (int32_t i = 0; i < 4; ++i) {
    const float* p = corners[i];
    const float* q = corners[(i + 1) % 4];
    const float cross = (q[0] - p[0]) * (z - p[1]) - (q[1] - p[1]) * (x - p[0]);
    anyPositive |= cross > 0.0f;
    anyNegative |= cross < 0.0f;
  }
  return !(anyPositive && anyNegative);
}

void GrowBounds(float* bmin, float* bmax, float x, float y, float z) {
  const float p[3] = {x, y, z};
  rcVmin(bmin, p);
  rcVmax(bmax, p);
}

// Fills every cell whose centre lies inside the solid's footprint from its
// bottom to its top, so that nothing stands inside a box or a wall.
bool RasterizeSolid(rcContext& ctx, rcHeightfield& hf, const NavSolid& solid, int32_t mergeCells) {
  float minX = solid.corners[0][0];
  float maxX = minX;
  float minZ = solid.corners[0][1];
  float maxZ = minZ;
  for (const auto& c : solid.corners) {
    minX = std::min(minX, c[0]);
    maxX = std::max(maxX, c[0]);
    minZ = std::min(minZ, c[1]);
    maxZ = std::max(maxZ, c[1]);
  }
  // The cells under the footprint's bounds, cut to the grid. With bmin 0 and cell size 1, x from
  // 2.3 to 5.7 gives cells 2 to 5; the centre test below then decides each one.
  const int32_t x0 = std::max(0, int32_t(std::floor((minX - hf.bmin[0]) / hf.cs)));
  const int32_t x1 = std::min(hf.width - 1, int32_t(std::floor((maxX - hf.bmin[0]) / hf.cs)));
  const int32_t z0 = std::max(0, int32_t(std::floor((minZ - hf.bmin[2]) / hf.cs)));
  const int32_t z1 = std::min(hf.height - 1, int32_t(std::floor((maxZ - hf.bmin[2]) / hf.cs)));
  // The bottom is rounded down and the top up, with at least one layer between, so a flat solid
  // still leaves a span. Stopping smin one short of the maximum keeps the next clamp's lower bound
  // within its upper one. With layers of 0.5 and bmin at 0, heights 0 to 30 give 0 and 60.
  const int32_t smin = std::clamp(int32_t(std::floor((solid.y0 - hf.bmin[1]) / hf.ch)), 0, RC_SPAN_MAX_HEIGHT - 1);
  const int32_t smax = std::clamp(int32_t(std::ceil((solid.y1 - hf.bmin[1]) / hf.ch)), smin + 1, RC_SPAN_MAX_HEIGHT);
  for (int32_t z = z0; z <= z1; ++z) {
    for (int32_t x = x0; x <= x1; ++x) {
      const float cx = hf.bmin[0] + (float(x) + 0.5f) * hf.cs;
      const float cz = hf.bmin[2] + (float(z) + 0.5f) * hf.cs;
      if (InsideConvex(solid.corners, cx, cz) &&
          !rcAddSpan(&ctx, hf, x, z, uint16_t(smin), uint16_t(smax), solid.topArea, mergeCells)) {
        return false;
      }
    }
  }
  return true;
}

constexpr int64_t kMaxCells = int64_t(4096) * 4096;

}  // namespace navmesh_writer

void NavMeshSource::AddTriangle(const float* a, const float* b, const float* c, uint8_t area) {
  // Each triangle brings its own three vertices, even where neighbours share corners. With 6
  // vertices stored, the new indices are 6, 7 and 8.
  const int32_t base = int32_t(verts.size() / 3);
  for (const float* v : {a, b, c}) verts.insert(verts.end(), v, v + 3);
  tris.insert(tris.end(), {base, base + 1, base + 2});
  triAreas.push_back(area);
}

void FootprintBounds(const float (&corners)[4][2], float (&low)[2], float (&high)[2]) {
  for (int axis = 0; axis < 2; ++axis) {
    low[axis] = high[axis] = corners[0][axis];
    for (const auto& corner : corners) {
      low[axis] = std::min(low[axis], corner[axis]);
      high[axis] = std::max(high[axis], corner[axis]);
    }
  }
}

void NavMeshSource::AddBox(float x0, float y0, float z0, float x1, float y1, float z1, uint8_t topArea) {
  NavSolid solid;
  // Sorting lets any two opposite corners describe the box. The four points go round the
  // rectangle, as InsideConvex needs.
  const float corners[4][2] = {{std::min(x0, x1), std::min(z0, z1)},
                               {std::max(x0, x1), std::min(z0, z1)},
                               {std::max(x0, x1), std::max(z0, z1)},
                               {std::min(x0, x1), std::max(z0, z1)}};
  std::memcpy(solid.corners, corners, sizeof(corners));
  solid.y0 = std::min(y0, y1);
  solid.y1 = std::max(y0, y1);
  solid.topArea = topArea;
  solids.push_back(solid);
}

void NavMeshSource::AddWall(float x0, float z0, float x1, float z1, float thickness, float y0, float y1) {
  const float length = std::hypot(x1 - x0, z1 - z0);
  // Half the thickness at right angles to the segment. From (0, 0) to (10, 0) with thickness 2 the
  // offset is (0, 1), so the wall covers z -1 to 1. A zero length takes the x direction instead of
  // dividing by zero.
  const float nx = length > 0.0f ? -(z1 - z0) / length * thickness * 0.5f : thickness * 0.5f;
  const float nz = length > 0.0f ? (x1 - x0) / length * thickness * 0.5f : 0.0f;
  NavSolid solid;
  const float corners[4][2] = {{x0 + nx, z0 + nz}, {x1 + nx, z1 + nz}, {x1 - nx, z1 - nz}, {x0 - nx, z0 - nz}};
  std::memcpy(solid.corners, corners, sizeof(corners));
  solid.y0 = std::min(y0, y1);
  solid.y1 = std::max(y0, y1);
  solid.topArea = 0;
  solids.push_back(solid);
}

void NavMeshSource::AddRamp(const float* low, const float* high, float width, uint8_t area) {
  const float length = std::hypot(high[0] - low[0], high[2] - low[2]);
  // Sideways offset of half the width: each end stays level across the ramp, and the height
  // changes only along it.
  const float sx = length > 0.0f ? -(high[2] - low[2]) / length * width * 0.5f : width * 0.5f;
  const float sz = length > 0.0f ? (high[0] - low[0]) / length * width * 0.5f : 0.0f;
  const float a[3] = {low[0] + sx, low[1], low[2] + sz};
  const float b[3] = {high[0] + sx, high[1], high[2] + sz};
  const float c[3] = {high[0] - sx, high[1], high[2] - sz};
  const float d[3] = {low[0] - sx, low[1], low[2] - sz};
  navmesh_writer::AddUpTriangle(*this, a, b, c, area);
  navmesh_writer::AddUpTriangle(*this, a, c, d, area);
}

bool BuildNavTile(const NavMeshSource& source, std::vector<uint8_t>& tile, std::string& error) {
  NavMeshSource geometry = source;
  for (const NavFloorRect& r : source.floors) {
    const float a[3] = {r.x0, r.y, r.z0};
    const float b[3] = {r.x0, r.y, r.z1};
    const float c[3] = {r.x1, r.y, r.z1};
    const float d[3] = {r.x1, r.y, r.z0};
    navmesh_writer::AddUpTriangle(geometry, a, b, c, r.area);
    navmesh_writer::AddUpTriangle(geometry, a, c, d, r.area);
  }
  const int32_t vertCount = int32_t(geometry.verts.size() / 3);
  const int32_t triCount = int32_t(geometry.tris.size() / 3);
  if (geometry.triAreas.size() != size_t(triCount) || geometry.verts.size() % 3 != 0 || geometry.tris.size() % 3 != 0) {
    error = "triangle lists of unequal length";
    return false;
  }
  for (int32_t index : geometry.tris) {
    if (index < 0 || index >= vertCount) {
      error = "triangle vertex index out of range";
      return false;
    }
  }
  if (triCount == 0 && geometry.solids.empty()) {
    error = "no floor";
    return false;
  }
  // Written as negations so that NaN fails too.
  if (!(source.cellSize > 0.0f) || !(source.cellHeight > 0.0f) || !(source.agentHeight > 0.0f) ||
      !(source.agentRadius >= 0.0f) || !(source.agentClimb >= 0.0f)) {
    error = "cell sizes and agent height must be positive";
    return false;
  }
  float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int32_t i = 0; i < vertCount; ++i) {
    navmesh_writer::GrowBounds(bmin, bmax, geometry.verts[size_t(i) * 3], geometry.verts[size_t(i) * 3 + 1],
                               geometry.verts[size_t(i) * 3 + 2]);
  }
  for (const NavSolid& solid : geometry.solids) {
    for (const auto& c : solid.corners) {
      navmesh_writer::GrowBounds(bmin, bmax, c[0], solid.y0, c[1]);
      navmesh_writer::GrowBounds(bmin, bmax, c[0], solid.y1, c[1]);
    }
  }
  // Leaves room in the grid for an agent standing on the highest floor.
  bmax[1] += source.agentHeight;

  rcConfig cfg{};
  cfg.cs = source.cellSize;
  cfg.ch = source.cellHeight;
  cfg.walkableSlopeAngle = source.maxSlope;
  // Agent sizes in cells, each rounded to the stricter side: height and radius up, climb down.
  // With cell height 0.5 and cell size 1, an agent of height 18, climb 1 and radius 3 gives 36, 2
  // and 3.
  cfg.walkableHeight = int(std::ceil(source.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(source.agentClimb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(source.agentRadius / cfg.cs));
  // Recast wants this in cells: the limit is 40 world units, so 80 cells at size 0.5.
  cfg.maxEdgeLen = int(40.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 1;
  cfg.mergeRegionArea = 20;
  // Detour accepts at most six vertices per polygon.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = 1.0f;
  rcVcopy(cfg.bmin, bmin);
  rcVcopy(cfg.bmax, bmax);
  // Worked out in double, so that a huge extent is refused before rcCalcGridSize turns it into
  // int. The negated comparisons below also refuse NaN.
  const double width = std::ceil((double(bmax[0]) - bmin[0]) / cfg.cs);
  const double depth = std::ceil((double(bmax[2]) - bmin[2]) / cfg.cs);
  const double layers = std::ceil((double(bmax[1]) - bmin[1]) / cfg.ch);
  if (!(width * depth <= double(navmesh_writer::kMaxCells)) || !(layers < RC_SPAN_MAX_HEIGHT) ||
      cfg.walkableHeight > 255 || cfg.walkableClimb > 255 || cfg.walkableRadius > 255) {
    error = "too large for the cell size";
    return false;
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  // Floor is floor only where the face is not too steep.
  std::vector<uint8_t> areas = geometry.triAreas;
  // A face stays floor only while the y of its unit normal is above this cosine, 0.7071 for 45
  // degrees. Steeper faces and those facing down get the null area but are still rasterised, so
  // they go on taking up space.
  const float walkableY = std::cos(cfg.walkableSlopeAngle / 180.0f * RC_PI);
  for (int32_t t = 0; t < triCount; ++t) {
    const float* v0 = &geometry.verts[size_t(geometry.tris[size_t(t) * 3]) * 3];
    const float* v1 = &geometry.verts[size_t(geometry.tris[size_t(t) * 3 + 1]) * 3];
    const float* v2 = &geometry.verts[size_t(geometry.tris[size_t(t) * 3 + 2]) * 3];
    float e0[3];
    float e1[3];
    float normal[3];
    rcVsub(e0, v1, v0);
    rcVsub(e1, v2, v0);
    rcVcross(normal, e0, e1);
    const float length = std::sqrt(rcVdot(normal, normal));
    if (!(length > 0.0f) || normal[1] / length <= walkableY) {
      areas[size_t(t)] = RC_NULL_AREA;
    }
  }

  rcContext ctx(false);
  navmesh_writer::RecastParts parts;
  parts.hf = rcAllocHeightfield();
  parts.chf = rcAllocCompactHeightfield();
  parts.cset = rcAllocContourSet();
  parts.pmesh = rcAllocPolyMesh();
  parts.dmesh = rcAllocPolyMeshDetail();
  if (!parts.hf || !parts.chf || !parts.cset || !parts.pmesh || !parts.dmesh ||
      !rcCreateHeightfield(&ctx, *parts.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
      !rcRasterizeTriangles(&ctx, geometry.verts.data(), vertCount, geometry.tris.data(), areas.data(), triCount,
                            *parts.hf, cfg.walkableClimb)) {
    error = "rasterisation failed";
    return false;
  }
  // Solids after the surfaces: a span merged with a solid takes the
  // solid's top, so a wall standing on floor is no floor itself.
  for (const NavSolid& solid : geometry.solids) {
    if (!navmesh_writer::RasterizeSolid(ctx, *parts.hf, solid, cfg.walkableClimb)) {
      error = "rasterisation failed";
      return false;
    }
  }
  // The first filter can turn a low obstacle into floor, so it runs before the other two, which
  // only take floor away: at ledges, and where the headroom is below the agent's height.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *parts.hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *parts.hf);
  // Erosion takes the agent's radius off the edges of the floor, so that the agent's centre can
  // follow the mesh's edge; radius 0 skips it.
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.hf, *parts.chf) ||
      (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *parts.chf))) {
    error = "mesh build failed";
    return false;
  }
  // Marks go after erosion and before regions: regions do not cross a change of area, so marked
  // floor gets polygons of its own. Recast changes only cells that are floor already, and where
  // marks overlap the later one wins.
  for (const NavAreaMark& mark : geometry.marks) {
    float polygon[12];
    for (int32_t i = 0; i < 4; ++i) {
      polygon[i * 3] = mark.corners[i][0];
      polygon[i * 3 + 1] = mark.y0;
      polygon[i * 3 + 2] = mark.corners[i][1];
    }
    rcMarkConvexPolyArea(&ctx, polygon, 4, std::min(mark.y0, mark.y1), std::max(mark.y0, mark.y1), mark.area,
                         *parts.chf);
  }
  if (!rcBuildDistanceField(&ctx, *parts.chf) ||
      !rcBuildRegions(&ctx, *parts.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
      !rcBuildContours(&ctx, *parts.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *parts.cset) ||
      !rcBuildPolyMesh(&ctx, *parts.cset, cfg.maxVertsPerPoly, *parts.pmesh) ||
      !rcBuildPolyMeshDetail(&ctx, *parts.pmesh, *parts.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *parts.dmesh)) {
    error = "mesh build failed";
    return false;
  }
  rcPolyMesh& pm = *parts.pmesh;
  if (pm.npolys == 0) {
    error = "nothing walkable";
    return false;
  }
  for (int i = 0; i < pm.npolys; ++i) {
    pm.flags[i] = source.polyFlags;
    // A polygon of a mark's area that reaches into the mark's footprint takes
    // the mark's flags too.
    const unsigned short* poly = &pm.polys[i * pm.nvp * 2];
    float low[2] = {0.0f, 0.0f};
    float high[2] = {0.0f, 0.0f};
    // Only the first half of a polygon's entries are corners; the second half describes its
    // neighbours. Polygons with fewer than nvp corners are filled up with RC_MESH_NULL_IDX.
    for (int j = 0; j < pm.nvp && poly[j] != RC_MESH_NULL_IDX; ++j) {
      const unsigned short* v = &pm.verts[poly[j] * 3];
      // Mesh vertices are stored in cells: with bmin 0 and cell size 0.5, 84 stands for 42.
      const float xz[2] = {pm.bmin[0] + v[0] * pm.cs, pm.bmin[2] + v[2] * pm.cs};
      for (int axis = 0; axis < 2; ++axis) {
        low[axis] = j == 0 ? xz[axis] : std::min(low[axis], xz[axis]);
        high[axis] = j == 0 ? xz[axis] : std::max(high[axis], xz[axis]);
      }
    }
    for (const NavAreaMark& mark : geometry.marks) {
      if (mark.flags == 0 || mark.area != pm.areas[i]) continue;
      float markLow[2];
      float markHigh[2];
      FootprintBounds(mark.corners, markLow, markHigh);
      // Compares bounding rectangles seen from above, so height plays no part and a slanting
      // polygon can count by its rectangle alone. Touching is not enough: a polygon starting at x
      // 96 does not meet a mark ending at x 96.
      if (low[0] < markHigh[0] && high[0] > markLow[0] && low[1] < markHigh[1] && high[1] > markLow[1]) {
        pm.flags[i] = static_cast<unsigned short>(pm.flags[i] | mark.flags);
      }
    }
  }
  // params keeps only pointers to these lists, so they must stay alive and unchanged until
  // dtCreateNavMeshData returns. Each link has six floats in linkVerts, start then end, and one
  // entry in each other list.
  std::vector<float> linkVerts;
  std::vector<float> linkRads;
  std::vector<unsigned char> linkDirs;
  std::vector<unsigned char> linkAreas;
  std::vector<unsigned short> linkFlags;
  std::vector<unsigned int> linkIds;
  for (const NavLinkSource& l : source.links) {
    linkVerts.insert(linkVerts.end(), l.start, l.start + 3);
    linkVerts.insert(linkVerts.end(), l.end, l.end + 3);
    linkRads.push_back(l.radius);
    linkDirs.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    linkAreas.push_back(l.area);
    linkFlags.push_back(l.flags);
    linkIds.push_back(l.userId);
  }
  dtNavMeshCreateParams params{};
  params.verts = pm.verts;
  params.vertCount = pm.nverts;
  params.polys = pm.polys;
  params.polyAreas = pm.areas;
  params.polyFlags = pm.flags;
  params.polyCount = pm.npolys;
  params.nvp = pm.nvp;
  params.detailMeshes = parts.dmesh->meshes;
  params.detailVerts = parts.dmesh->verts;
  params.detailVertsCount = parts.dmesh->nverts;
  params.detailTris = parts.dmesh->tris;
  params.detailTriCount = parts.dmesh->ntris;
  params.offMeshConVerts = linkVerts.data();
  params.offMeshConRad = linkRads.data();
  params.offMeshConDir = linkDirs.data();
  params.offMeshConAreas = linkAreas.data();
  params.offMeshConFlags = linkFlags.data();
  params.offMeshConUserID = linkIds.data();
  params.offMeshConCount = int(source.links.size());
  // World units here, unlike the cell counts in cfg.
  params.walkableHeight = source.agentHeight;
  params.walkableRadius = source.agentRadius;
  params.walkableClimb = source.agentClimb;
  rcVcopy(params.bmin, pm.bmin);
  rcVcopy(params.bmax, pm.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    error = "Detour data creation failed";
    return false;
  }
  // The buffer comes from Detour's allocator, so dtFree releases it whether or not the conversion
  // worked, and only after the conversion has read it.
  const bool ok = NavTileToStored(data, uint32_t(size), tile);
  dtFree(data);
  if (!ok) {
    error = "unexpected Detour data";
  }
  return ok;
}

std::vector<uint8_t> MakeNavMeshBlock(const std::vector<uint8_t>& tile, uint32_t leadingWord) {
  std::vector<uint8_t> block;
  block.reserve(tile.size() + 8);
  // The block's header is the leading word, then the tile's size, both low byte first. A tile of
  // 300 bytes gives 2C 01 00 00.
  const uint32_t words[2] = {leadingWord, uint32_t(tile.size())};
  for (uint32_t word : words) {
    for (int32_t i = 0; i < 4; ++i) {
      block.push_back(uint8_t(word >> (8 * i)));
    }
  }
  block.insert(block.end(), tile.begin(), tile.end());
  return block;
}

// Four floors form a ring round a hole at x 40-60, z 20-80, with area 3 on the ring's east side.
// One floor lies apart behind a gap at x 100-120, and one at height 10 is joined to the ring by
// the ladder link alone.
NavMeshSource NavFixtureSource() {
  NavMeshSource source;
  // Radius 0 switches erosion off in BuildNavTile, so the floors are not narrowed at their edges.
  source.agentRadius = 0.0f;
  source.floors = {
      {0, 0, 100, 20, 0, 1},   {0, 80, 100, 100, 0, 1}, {0, 20, 40, 80, 0, 1},
      {60, 20, 100, 80, 0, 3}, {120, 0, 140, 20, 0, 1}, {0, 110, 20, 130, 10, 1},
  };
  NavLinkSource ladder;
  const float start[3] = {10, 0, 97};
  const float end[3] = {10, 10, 113};
  std::copy(start, start + 3, ladder.start);
  std::copy(end, end + 3, ladder.end);
  ladder.radius = 2.0f;
  ladder.userId = kNavFixtureLadderId;
  source.links.push_back(ladder);
  return source;
}

std::unique_ptr<CNavMeshRECAST> LoadNavBlock(const std::vector<uint8_t>& block) {
  auto mesh = std::make_unique<CNavMeshRECAST>("fixture");
  CBaseMemoryStreamIn stream(block.data(), uint32_t(block.size()), false, false);
  if (!mesh->Load(stream, nullptr)) {
    return nullptr;
  }
  return mesh;
}
