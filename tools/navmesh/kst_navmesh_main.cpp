// kst-navmesh SOURCE OUTPUT: builds the navigation mesh of a text source (or
// an OBJ file) and writes it as a navigation data block (the layout of
// "worldnavmesh.nav").
#include <cstdio>
#include <string>
#include <vector>

#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-navmesh SOURCE OUTPUT\n");
    return 2;
  }
  NavMeshSource source;
  std::vector<uint8_t> tile;
  std::string error;
  if (!ReadNavMeshSourceFile(argv[1], source, error) || !BuildNavTile(source, tile, error)) {
    std::fprintf(stderr, "kst-navmesh: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> block = MakeNavMeshBlock(tile);
  FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr || std::fwrite(block.data(), 1, block.size(), file) != block.size()) {
    std::fprintf(stderr, "kst-navmesh: cannot write %s\n", argv[2]);
    if (file != nullptr) {
      std::fclose(file);
    }
    return 1;
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
