/*
 * Builds seed inputs for a navigation mesh reader: a block from the fixture source, one from a
 * single floor, and the latter again cut to half its length.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/navmesh/navmesh_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> tile;
  std::string error;
  if (BuildNavTile(NavFixtureSource(), tile, error)) {
    seeds.push_back(MakeNavMeshBlock(tile));
  }
  NavMeshSource plane;
  plane.floors = {{0, 0, 30, 30, 0, 2}};
  if (BuildNavTile(plane, tile, error)) {
    seeds.push_back(MakeNavMeshBlock(tile));
    std::vector<uint8_t> cut = MakeNavMeshBlock(tile);
    cut.resize(cut.size() / 2);
    seeds.push_back(cut);
  }
  return seeds;
}
