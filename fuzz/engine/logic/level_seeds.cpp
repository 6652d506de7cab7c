/*
 * Builds starting inputs for the level logic reader, each a choice byte followed by a written
 * logic part. Versions 1 to 4 are crossed with both byte orders and with or without a small mesh
 * blob, which gives 16 seeds; two more carry a real tile if it can be built. The choice byte must
 * agree with the way the part was written, or the reader would take the numbers in the wrong
 * order.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"
#include "tools/navmesh/navmesh_writer.h"

namespace {

// The sphere starts as a copy of the door, so it shares layer 2 and lists[0], and its group
// differs just in letter case. The same path goes in twice to give a duplicate name.
Kit::LevelStream::LogicPart LevelSeedPart(uint32_t version) {
  using namespace Kit::LevelStream;
  LogicPart part;
  part.version = version;
  ObjectRecord door;
  door.id = 1;
  door.name = "door_1";
  door.group = "Door";
  door.layer = 2;
  door.type = 1;
  door.lists[0] = {5, 7};
  ObjectRecord sphere = door;
  sphere.id = 2;
  sphere.shape = 1;
  sphere.group = "DOOR";
  sphere.lists[3] = {1, 2, 3};
  ObjectRecord old;
  old.version = 6;
  part.objects = {door, sphere, old};
  PathRecord path;
  path.name = "patrol";
  path.secondName = "back";
  path.points = {{0, 0, 0}, {10, 0, 5}};
  path.namedValues = {{"speed", 2}};
  part.paths = {path, path};
  return part;
}

}  // namespace

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t version = 1; version <= 4; ++version) {
    for (bool bigEndian : {false, true}) {
      for (bool mesh : {false, true}) {
        auto part = LevelSeedPart(version);
        part.hasNavMesh = mesh;
        if (mesh) part.navMeshData = Kit::LevelStream::MakeNavMeshBlob({1, 2, 3, 4}, bigEndian);
        std::vector<uint8_t> seed{static_cast<uint8_t>(bigEndian ? 0x80 : 0x00)};
        const auto bytes = Kit::LevelStream::WriteLogicPart(part, bigEndian);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(std::move(seed));
      }
    }
  }
  // The same parts over a real Detour tile, for the program's mesh.
  std::vector<uint8_t> tile;
  std::string error;
  // If the tile cannot be built, these two seeds are left out and the other 16 still stand.
  if (BuildNavTile(NavFixtureSource(), tile, error)) {
    for (bool bigEndian : {false, true}) {
      auto part = LevelSeedPart(4);
      part.hasNavMesh = true;
      part.navMeshData = Kit::LevelStream::MakeNavMeshBlob(tile, bigEndian);
      // 0x40 selects the Detour mesh, and 0xC0 adds 0x80 for the swapped byte order.
      std::vector<uint8_t> seed{static_cast<uint8_t>(bigEndian ? 0xC0 : 0x40)};
      const auto bytes = Kit::LevelStream::WriteLogicPart(part, bigEndian);
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      seeds.push_back(std::move(seed));
    }
  }
  return seeds;
}
