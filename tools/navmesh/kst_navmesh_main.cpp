// kst-navmesh OUTPUT: writes the fixture navigation mesh as a navigation
// data block (the layout of "worldnavmesh.nav").
#include <cstdio>
#include <string>
#include <vector>

#include "tools/navmesh/navmesh_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kst-navmesh OUTPUT\n");
    return 2;
  }
  std::vector<uint8_t> tile;
  std::string error;
  if (!BuildNavTile(NavFixtureSource(), tile, error)) {
    std::fprintf(stderr, "kst-navmesh: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> block = MakeNavMeshBlock(tile);
  FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(block.data(), 1, block.size(), file) != block.size()) {
    std::fprintf(stderr, "kst-navmesh: cannot write %s\n", argv[1]);
    if (file != nullptr) {
      std::fclose(file);
    }
    return 1;
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
