/*
 * Writes cooked meshes as seeds: a box in two index and material forms, a quad parsed from OBJ
 * text, and half of the quad's bytes.
 */
#include <cstdint>
#include <vector>

#include "tools/cooked_mesh/cooked_mesh_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  nx::CookedMesh box = Kit::CookedMesh::Box(nx::Vec3{-1, -1, -1}, nx::Vec3{1, 1, 1});
  seeds.push_back(Kit::CookedMesh::Write(box));
  box.indexBytes = 1;
  box.materials.assign(12, 3);
  seeds.push_back(Kit::CookedMesh::Write(box));
  nx::CookedMesh quad;
  std::string error;
  // The face names four corners, so the parser gets a polygon, not a triangle.
  Kit::CookedMesh::ParseObj("v 0 0 0\nv 4 0 0\nv 4 0 4\nv 0 0 4\nusemtl 1\nf 1 2 3 4\n", quad, &error);
  quad.indexBytes = 2;
  seeds.push_back(Kit::CookedMesh::Write(quad));
  std::vector<uint8_t> cut = seeds.back();
  cut.resize(cut.size() / 2);
  seeds.push_back(cut);
  return seeds;
}
