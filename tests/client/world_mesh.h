#pragma once
// The demo campaign's world mesh, built once from its source as the demo
// build builds it: squads on the world map stand and travel on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/client/interface_fixture.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"

namespace ui_fixture {

inline const std::vector<uint8_t>& DemoWorldMesh() {
  static const std::vector<uint8_t> mesh = [] {
    NavMeshSource source;
    std::vector<uint8_t> tile;
    std::string error;
    if (!ReadNavMeshSourceFile((kDemo / "world" / "main_worldnavmesh.navsrc").string(), source, error) ||
        !BuildNavTile(source, tile, error)) {
      ADD_FAILURE() << error;
      return std::vector<uint8_t>();
    }
    return MakeNavMeshBlock(tile);
  }();
  return mesh;
}

// The mesh where the game reads it, below the data root under `root`.
inline void WriteDemoWorldMesh(const std::filesystem::path& root) {
  WriteBytes(root / "bin_win32" / "configs" / "main_worldnavmesh.nav", DemoWorldMesh());
}

}  // namespace ui_fixture
