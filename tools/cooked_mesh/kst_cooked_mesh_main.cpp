// kst-cooked-mesh IN.obj OUT.cpx [index-bytes]: writes the OBJ file's
// triangles as a cooked collision mesh.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cooked_mesh/cooked_mesh_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kst-cooked-mesh IN.obj OUT.cpx [1|2|4]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  nx::CookedMesh mesh;
  std::string error;
  if (!Kit::CookedMesh::ParseObj(text.str(), mesh, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (argc > 3) mesh.indexBytes = static_cast<uint32_t>(std::stoul(argv[3]));
  const std::vector<uint8_t> block = Kit::CookedMesh::Write(mesh);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
