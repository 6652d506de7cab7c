/*
 * Supplies a navigation mesh to the tests, building the tile and wrapping it as a block on first
 * use.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"
#include "tools/navmesh/navmesh_writer.h"

// The writer's fixture mesh, built once and loaded fresh for each test.
inline const std::vector<uint8_t>& NavFixtureBlock() {
  static const std::vector<uint8_t> block = [] {
    std::vector<uint8_t> tile;
    std::string error;
    // A failed build is kept as well: later calls get the same empty block.
    if (!BuildNavTile(NavFixtureSource(), tile, error)) {
      return std::vector<uint8_t>();
    }
    return MakeNavMeshBlock(tile);
  }();
  return block;
}

inline std::unique_ptr<CNavMeshRECAST> LoadNavFixture() { return LoadNavBlock(NavFixtureBlock()); }
