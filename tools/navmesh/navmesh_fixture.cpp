/*
 * Builds the tactical navigation block once from its text source and loads meshes from it. The
 * block is shared by all callers, while each load makes a mesh of its own that the caller owns.
 */
#include "tools/navmesh/navmesh_fixture.h"

#include <cstdio>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh_recast.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"

std::string NavTacticalFixturePath() { return std::string(KST_NAV_FIXTURE_DIR) + "/tactical.navsrc"; }

const std::vector<uint8_t>& NavTacticalFixtureBlock() {
  // The builder runs on the first call only. A failed build is kept too: it prints the reason, and
  // later calls get the same empty block without another try.
  static const std::vector<uint8_t> block = [] {
    NavMeshSource source;
    std::vector<uint8_t> tile;
    std::string error;
    if (!ReadNavMeshSourceFile(NavTacticalFixturePath(), source, error) || !BuildNavTile(source, tile, error)) {
      std::fprintf(stderr, "tactical navigation fixture: %s\n", error.c_str());
      return std::vector<uint8_t>();
    }
    return MakeNavMeshBlock(tile);
  }();
  return block;
}

std::unique_ptr<CNavMeshRECAST> LoadNavBlock(const std::vector<uint8_t>& block) {
  auto mesh = std::make_unique<CNavMeshRECAST>("fixture");
  CBaseMemoryStreamIn stream(block.data(), uint32_t(block.size()), false, false);
  if (!mesh->Load(stream, nullptr)) {
    return nullptr;
  }
  return mesh;
}

std::unique_ptr<CNavMeshRECAST> LoadNavTacticalFixture() { return LoadNavBlock(NavTacticalFixtureBlock()); }
