// kst-ngrid SOURCE OUTPUT: builds the navigation mesh of a navigation text
// source, generates the AI position grid on it against the source's own
// geometry as collision, and writes the grid as a ".ngrid" file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "tools/kit_files/kit_files.h"
#include "tools/navmesh/navmesh_fixture.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"
#include "tools/ngrid/ngrid_generate.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-ngrid SOURCE OUTPUT\n");
    return 2;
  }
  NavMeshSource source;
  std::vector<uint8_t> tile;
  std::string error;
  if (!ReadNavMeshSourceFile(argv[1], source, error) || !BuildNavTile(source, tile, error)) {
    std::fprintf(stderr, "kst-ngrid: %s\n", error.c_str());
    return 1;
  }
  const std::unique_ptr<CNavMeshRECAST> mesh = LoadNavBlock(MakeNavMeshBlock(tile));
  if (!mesh) {
    std::fprintf(stderr, "kst-ngrid: the navigation mesh of %s cannot be loaded\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (!Kit::GenerateNGrid(source, *mesh, bytes)) {
    std::fprintf(stderr, "kst-ngrid: a point has more sectors than the format holds\n");
    return 1;
  }
  if (!Kit::WriteOutputFile(argv[2], bytes, error)) {
    std::fprintf(stderr, "kst-ngrid: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
