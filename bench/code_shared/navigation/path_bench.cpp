// Paths through the mesh's FindPath (snapping, preset filter, result rules,
// corner list) against the bare Detour calls it wraps: the ratio is the
// wrapper's cost. One path goes round the small fixture's block, one crosses
// a level-sized town of 400 x 400 with blocks of houses, built for the
// crowd's agent.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/filter_preset.h"
#include "code_shared/navigation/mesh_recast.h"
#include "code_shared/navigation/path.h"
#include "tools/navmesh/navmesh_writer.h"

namespace path_bench {

// Two path searches are timed on the same routes: one through the mesh's FindPath, one through
// Detour's query calls. The meshes are built in memory: a source is turned into a tile, the tile
// into a block, and the block is loaded through a stream. The static flag in each mesh function
// makes this happen once, on the first call. kRoutes joins a mesh function to two end points, and
// the benchmark argument picks the entry. Both sides fetch the mesh before their timed loops, so
// building it is not part of the result.
CNavMeshRECAST& FixtureMesh() {
  static CNavMeshRECAST mesh("bench");
  static const bool loaded = [] {
    std::vector<uint8_t> tile;
    std::string error;
    if (!BuildNavTile(NavFixtureSource(), tile, error)) {
      return false;
    }
    const std::vector<uint8_t> block = MakeNavMeshBlock(tile);
    CBaseMemoryStreamIn stream(block.data(), uint32_t(block.size()), false, false);
    return mesh.Load(stream, nullptr);
  }();
  (void)loaded;
  return mesh;
}

CNavMeshRECAST& LevelMesh() {
  static CNavMeshRECAST mesh("level");
  // The lambda runs once, when the function is first called. The mesh is declared before it, so it
  // already exists when the lambda loads into it.
  static const bool loaded = [] {
    NavMeshSource source;
    source.floors.push_back({0, 0, 400, 400, 0, 1});
    for (int32_t row = 0; row < 8; ++row) {
      for (int32_t column = 0; column < 8; ++column) {
        // The houses stand 48 units apart, shifted by row and column so that the streets are not
        // straight. Row 1, column 1 gives x = 20 + 48 + 4 = 72 and z = 20 + 48 + 6 = 74, so the
        // house reaches to 98 and 96 and is 12 + 2 * 4 = 20 high. The furthest ends are x = 390
        // and z = 384, still on the floor.
        const float x = 20.0f + float(column) * 48.0f + float(row % 3) * 4.0f;
        const float z = 20.0f + float(row) * 48.0f + float(column % 2) * 6.0f;
        source.AddBox(x, 0, z, x + 26.0f, 12.0f + float((row + column) % 4) * 4.0f, z + 22.0f, 1);
      }
      // One wall per row, each 20 units longer than the last: the first ends at x = 200, the last
      // at x = 340, all short of the floor's edge at 400.
      source.AddWall(10.0f, 44.0f + float(row) * 48.0f, 200.0f + float(row) * 20.0f, 44.0f + float(row) * 48.0f, 1.0f,
                     0.0f, 6.0f);
    }
    std::vector<uint8_t> tile;
    std::string error;
    if (!BuildNavTile(source, tile, error)) {
      return false;
    }
    const std::vector<uint8_t> block = MakeNavMeshBlock(tile);
    CBaseMemoryStreamIn stream(block.data(), uint32_t(block.size()), false, false);
    return mesh.Load(stream, nullptr);
  }();
  (void)loaded;
  return mesh;
}

// The mesh is held as a function, not a reference, so setting up kRoutes at program start builds
// nothing; a mesh is built when a benchmark first asks for it.
struct Route {
  CNavMeshRECAST& (*mesh)();
  CMatVector3 from;
  CMatVector3 to;
};
const Route kRoutes[] = {
    {&FixtureMesh, CMatVector3(30, 0, 50), CMatVector3(70, 0, 50)},
    {&LevelMesh, CMatVector3(8, 0, 8), CMatVector3(392, 0, 392)},
};

void OursFindPath(benchmark::State& state) {
  const Route& route = kRoutes[state.range(0)];
  CNavMeshRECAST& mesh = route.mesh();
  const CMatVector3 kFrom = route.from;
  const CMatVector3 kTo = route.to;
  // An untimed trial run. A straight line needs just two points, so asking for three makes sure
  // that the route really bends before anything is measured.
  CNavPath check(kFrom, kTo);
  if (!mesh.FindPath(check, 0) || check.GetPoints().size() < 3) {
    state.SkipWithError("no path round the obstacles");
    return;
  }
  state.counters["corners"] = double(check.GetPoints().size());
  for (auto _ : state) {
    // A new path for each pass, so a search never starts from an earlier result; making and
    // freeing it is part of the time.
    CNavPath path(kFrom, kTo);
    benchmark::DoNotOptimize(mesh.FindPath(path, 0));
    benchmark::DoNotOptimize(path.GetPoints().data());
  }
}

void BaseFindPath(benchmark::State& state) {
  const Route& route = kRoutes[state.range(0)];
  CNavMeshRECAST& mesh = route.mesh();
  const CMatVector3 kFrom = route.from;
  const CMatVector3 kTo = route.to;
  dtNavMeshQuery* query = mesh.GetDetourQuery();
  dtQueryFilter filter;
  ToDetourFilter(filter, NavFilterPresetTable(0));
  // These are half sizes: the search goes 10 units up and down but not sideways, so the end points
  // must lie right above or below the mesh.
  const float extents[3] = {0, 10, 0};
  const float from[3] = {kFrom.x, kFrom.y, kFrom.z};
  const float to[3] = {kTo.x, kTo.y, kTo.z};
  for (auto _ : state) {
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float start[3];
    float end[3];
    query->findNearestPoly(from, extents, &filter, &startRef, start);
    query->findNearestPoly(to, extents, &filter, &endRef, end);
    // The results go into fixed arrays of 512 entries on the stack, so this side allocates no
    // result list; a longer path would be cut off at that size.
    dtPolyRef polys[512];
    int count = 0;
    query->findPath(startRef, endRef, start, end, &filter, polys, &count, 512);
    float corners[512 * 3];
    unsigned char flags[512];
    dtPolyRef refs[512];
    int cornerCount = 0;
    // Pulls the polygon corridor tight into corners. With options 0 Detour gives the turns and the
    // ends, without extra points where polygon edges are crossed.
    query->findStraightPath(start, end, polys, count, corners, flags, refs, &cornerCount, 512, 0);
    benchmark::DoNotOptimize(corners);
    benchmark::DoNotOptimize(cornerCount);
  }
}

// The argument is the index into kRoutes: 0 for the fixture, 1 for the level.
BENCHMARK(OursFindPath)->Name("ours/find_path")->Arg(0);
BENCHMARK(BaseFindPath)->Name("base/find_path")->Arg(0);
BENCHMARK(OursFindPath)->Name("ours/find_path_level")->Arg(1);
BENCHMARK(BaseFindPath)->Name("base/find_path_level")->Arg(1);

}  // namespace path_bench
