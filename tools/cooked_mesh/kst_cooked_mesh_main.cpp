// kst-cooked-mesh IN.obj OUT.cpx [index-bytes]: writes the OBJ file's
// triangles as a cooked collision mesh.
#include <cstdio>
#include <string>

#include "tools/cooked_mesh/cooked_mesh_writer.h"
#include "tools/kit_files/kit_files.h"

// Usage errors exit with 2 and failures of the work itself with 1. The output is opened for
// writing only once the mesh has been parsed and its block built.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kst-cooked-mesh IN.obj OUT.cpx [1|2|4]\n");
    return 2;
  }
  std::string text;
  std::string error;
  if (!Kit::ReadInputFile(argv[1], text, error)) {
    std::fprintf(stderr, "kst-cooked-mesh: %s\n", error.c_str());
    return 1;
  }
  nx::CookedMesh mesh;
  if (!Kit::CookedMesh::ParseObj(text, mesh, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Set after ParseObj, so the argument overrides whatever width the mesh then holds. A value of 3
  // gives 4-byte indices, as Write falls back to 4.
  if (argc > 3) mesh.indexBytes = static_cast<uint32_t>(std::stoul(argv[3]));
  const std::vector<uint8_t> block = Kit::CookedMesh::Write(mesh);
  if (!Kit::WriteOutputFile(argv[2], block, error)) {
    std::fprintf(stderr, "kst-cooked-mesh: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
