// kst-navmesh SOURCE OUTPUT: builds the navigation mesh of a text source (or
// an OBJ file) and writes it as a navigation data block (the layout of
// "worldnavmesh.nav").
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kit_files/kit_files.h"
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
  if (!Kit::WriteOutputFile(argv[2], MakeNavMeshBlock(tile), error)) {
    std::fprintf(stderr, "kst-navmesh: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
