#pragma once

#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/navigation/mesh_recast.h"
#include "tools/navmesh/navmesh_writer.h"

// The writer's fixture mesh, built once and loaded fresh for each test.
inline const std::vector<uint8_t>& NavFixtureBlock() {
  static const std::vector<uint8_t> block = [] {
    std::vector<uint8_t> tile;
    std::string error;
    if (!BuildNavTile(NavFixtureSource(), tile, error)) {
      return std::vector<uint8_t>();
    }
    return MakeNavMeshBlock(tile);
  }();
  return block;
}

inline std::unique_ptr<CNavMeshRECAST> LoadNavBlock(const std::vector<uint8_t>& block) {
  auto mesh = std::make_unique<CNavMeshRECAST>("fixture");
  CBaseMemoryStreamIn stream(block.data(), uint32_t(block.size()), false, false);
  if (!mesh->Load(stream, nullptr)) {
    return nullptr;
  }
  return mesh;
}

inline std::unique_ptr<CNavMeshRECAST> LoadNavFixture() { return LoadNavBlock(NavFixtureBlock()); }
