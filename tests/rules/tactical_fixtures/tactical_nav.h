#pragma once

// The navigation mesh of the tactical tests, behind one helper so that the
// source it is built from can change without touching the tests.
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh_recast.h"
#include "tools/navmesh/navmesh_writer.h"

namespace tactical_fixtures {

inline const std::vector<uint8_t>& TacticalNavBlock() {
  static const std::vector<uint8_t> block = [] {
    std::vector<uint8_t> tile;
    std::string error;
    if (!BuildNavTile(NavFixtureSource(), tile, error)) return std::vector<uint8_t>();
    return MakeNavMeshBlock(tile);
  }();
  return block;
}

// A fresh mesh, or null when it could not be built.
inline std::unique_ptr<CNavMesh> LoadTacticalNavMesh() {
  auto mesh = std::make_unique<CNavMeshRECAST>("tactical");
  const std::vector<uint8_t>& block = TacticalNavBlock();
  CBaseMemoryStreamIn stream(block.data(), static_cast<uint32_t>(block.size()), false, false);
  if (block.empty() || !mesh->Load(stream, nullptr)) return nullptr;
  return mesh;
}

}  // namespace tactical_fixtures
