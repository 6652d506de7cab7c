/*
 * Fills an in-memory file source with the demo campaign. The four texts are read from disk at each
 * call, while the navigation mesh is built at the first call and reused.
 */
#include "tools/world_texts/world_demo_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"

namespace WorldMapFixture {

namespace {

// A file that cannot be opened gives an empty string, with no error reported.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

CFiles DemoFiles() {
  const std::string demo = KST_DEMO_DIR;
  CFiles files;
  files.Put("sectors.txt", ReadText(demo + "/packages/configs/main_sectors.txt"));
  files.Put("locations.txt", ReadText(demo + "/packages/configs/main_locations.txt"));
  files.Put("characters.txt", ReadText(demo + "/packages/configs/main_characters.txt"));
  files.Put("quests.txt", ReadText(demo + "/packages/configs/main_quests.txt"));
  // Built once: the mesh takes a moment.
  static const std::string mesh = [&demo] {
    NavMeshSource source;
    std::vector<uint8_t> tile;
    std::string error;
    // When either step fails, the empty string stays in the static, so later calls do not try
    // again.
    if (!ReadNavMeshSourceFile(demo + "/world/main_worldnavmesh.navsrc", source, error) ||
        !BuildNavTile(source, tile, error)) {
      std::fprintf(stderr, "demo world mesh: %s\n", error.c_str());
      return std::string();
    }
    const std::vector<uint8_t> block = MakeNavMeshBlock(tile);
    return std::string(block.begin(), block.end());
  }();
  // Leaving the entry out makes ReadWholeFile return false for the mesh, rather than succeed with
  // an empty text.
  if (!mesh.empty()) files.Put("worldnavmesh.nav", mesh);
  return files;
}

}  // namespace WorldMapFixture
