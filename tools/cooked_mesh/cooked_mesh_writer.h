#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physx/cooked_mesh.h"

// Writer of cooked collision meshes (the block format of
// platform/physx/cooked_mesh.h).
namespace Kit::CookedMesh {

// The block of a mesh, with indices at mesh.indexBytes (1, 2 or 4; other
// values write 4) and the per-triangle materials when there are any.
std::vector<uint8_t> Write(const nx::CookedMesh& mesh);

// Reads the "v x y z" and "f a b c ..." lines of an OBJ text (1-based or
// negative indices, "a/t/n" forms; polygons become fans). "usemtl N" with a
// number sets the engine material of the faces that follow. False with a
// reason for malformed lines or indices out of range.
bool ParseObj(std::string_view text, nx::CookedMesh& mesh, std::string* error = nullptr);

// An axis-aligned box as 12 triangles, facing outwards.
nx::CookedMesh Box(const nx::Vec3& min, const nx::Vec3& max);

}  // namespace Kit::CookedMesh
