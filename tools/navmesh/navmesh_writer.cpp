#include "tools/navmesh/navmesh_writer.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "code_shared/navigation/tile_data.h"

namespace navmesh_writer {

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

bool BuildNavTile(const NavMeshSource& source, std::vector<uint8_t>& tile, std::string& error) {
  if (source.floors.empty()) {
    error = "no floor";
    return false;
  }
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const NavFloorRect& r : source.floors) {
    const int base = int(verts.size() / 3);
    const float corners[4][3] = {{r.x0, r.y, r.z0}, {r.x0, r.y, r.z1}, {r.x1, r.y, r.z1}, {r.x1, r.y, r.z0}};
    for (const auto& c : corners) {
      verts.insert(verts.end(), c, c + 3);
    }
    // Counter-clockwise seen from above, as Recast wants walkable faces.
    const int quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    tris.insert(tris.end(), quad, quad + 6);
    areas.push_back(r.area);
    areas.push_back(r.area);
  }
  rcCalcBounds(verts.data(), int(verts.size() / 3), bmin, bmax);
  bmax[1] += source.agentHeight;

  rcConfig cfg{};
  cfg.cs = source.cellSize;
  cfg.ch = source.cellHeight;
  cfg.walkableSlopeAngle = 45.0f;
  cfg.walkableHeight = int(source.agentHeight / cfg.ch + 0.5f);
  cfg.walkableClimb = int(source.agentClimb / cfg.ch);
  cfg.walkableRadius = 0;
  cfg.maxEdgeLen = int(40.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 1;
  cfg.mergeRegionArea = 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = 1.0f;
  rcVcopy(cfg.bmin, bmin);
  rcVcopy(cfg.bmax, bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  navmesh_writer::RecastParts parts;
  parts.hf = rcAllocHeightfield();
  parts.chf = rcAllocCompactHeightfield();
  parts.cset = rcAllocContourSet();
  parts.pmesh = rcAllocPolyMesh();
  parts.dmesh = rcAllocPolyMeshDetail();
  if (!parts.hf || !parts.chf || !parts.cset || !parts.pmesh || !parts.dmesh ||
      !rcCreateHeightfield(&ctx, *parts.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
      !rcRasterizeTriangles(&ctx, verts.data(), int(verts.size() / 3), tris.data(), areas.data(),
                            int(tris.size() / 3), *parts.hf, cfg.walkableClimb)) {
    error = "rasterisation failed";
    return false;
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *parts.hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *parts.hf);
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.hf, *parts.chf) ||
      !rcBuildDistanceField(&ctx, *parts.chf) ||
      !rcBuildRegions(&ctx, *parts.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
      !rcBuildContours(&ctx, *parts.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *parts.cset) ||
      !rcBuildPolyMesh(&ctx, *parts.cset, cfg.maxVertsPerPoly, *parts.pmesh) ||
      !rcBuildPolyMeshDetail(&ctx, *parts.pmesh, *parts.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *parts.dmesh)) {
    error = "mesh build failed";
    return false;
  }
  rcPolyMesh& pm = *parts.pmesh;
  for (int i = 0; i < pm.npolys; ++i) {
    pm.flags[i] = source.polyFlags;
  }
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
  params.walkableHeight = source.agentHeight;
  params.walkableRadius = 0.0f;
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
  const uint32_t words[2] = {leadingWord, uint32_t(tile.size())};
  for (uint32_t word : words) {
    for (int32_t i = 0; i < 4; ++i) {
      block.push_back(uint8_t(word >> (8 * i)));
    }
  }
  block.insert(block.end(), tile.begin(), tile.end());
  return block;
}

NavMeshSource NavFixtureSource() {
  NavMeshSource source;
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
