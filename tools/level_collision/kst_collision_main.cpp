// kst-collision SOURCE OUTPUT: writes the level's collision file (the walls,
// solids and raised floors that shots and sight meet) from the navigation
// mesh source the level's mesh is built from.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kit_files/kit_files.h"
#include "tools/level_collision/level_collision_writer.h"
#include "tools/navmesh/navmesh_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kst-collision SOURCE OUTPUT\n");
    return 2;
  }
  NavMeshSource source;
  std::string error;
  if (!ReadNavMeshSourceFile(argv[1], source, error)) {
    std::fprintf(stderr, "kst-collision: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes =
      Kit::LevelCollision::WriteLevelCollision(Kit::LevelCollision::CollisionOfNavSource(source));
  if (!Kit::WriteOutputFile(argv[2], bytes, error)) {
    std::fprintf(stderr, "kst-collision: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
