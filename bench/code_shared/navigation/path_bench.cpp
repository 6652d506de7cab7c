// A path around the fixture's block through the mesh's FindPath (snapping,
// preset filter, result rules, corner list) against the bare Detour calls it
// wraps: the ratio is the wrapper's cost.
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

const CMatVector3 kFrom(30, 0, 50);
const CMatVector3 kTo(70, 0, 50);

void OursFindPath(benchmark::State& state) {
  CNavMeshRECAST& mesh = FixtureMesh();
  for (auto _ : state) {
    CNavPath path(kFrom, kTo);
    benchmark::DoNotOptimize(mesh.FindPath(path, 0));
    benchmark::DoNotOptimize(path.GetPoints().data());
  }
}

void BaseFindPath(benchmark::State& state) {
  CNavMeshRECAST& mesh = FixtureMesh();
  dtNavMeshQuery* query = mesh.GetDetourQuery();
  dtQueryFilter filter;
  ToDetourFilter(filter, NavFilterPresetTable(0));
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
    dtPolyRef polys[512];
    int count = 0;
    query->findPath(startRef, endRef, start, end, &filter, polys, &count, 512);
    float corners[512 * 3];
    unsigned char flags[512];
    dtPolyRef refs[512];
    int cornerCount = 0;
    query->findStraightPath(start, end, polys, count, corners, flags, refs, &cornerCount, 512, 0);
    benchmark::DoNotOptimize(corners);
    benchmark::DoNotOptimize(cornerCount);
  }
}

BENCHMARK(OursFindPath)->Name("ours/find_path");
BENCHMARK(BaseFindPath)->Name("base/find_path");

}  // namespace path_bench
