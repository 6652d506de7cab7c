#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/physx/types.h"

// Our cooked triangle-mesh block (".cpx"), little-endian:
//   "KCMH", u32 version 1, u32 vertex count V, u32 triangle count T,
//   u32 flags (bit 0: one u16 engine material index per triangle follows;
//   bits 1-2: index width, 0 = 32-bit, 1 = 16-bit, 2 = 8-bit),
//   V x 3 f32 positions, T x 3 indices of that width, [T x u16 materials].
// Every index lies below V and every position is finite.
namespace nx {

inline constexpr char kCookedMeshMagic[4] = {'K', 'C', 'M', 'H'};
inline constexpr uint32_t kCookedMeshVersion = 1;
inline constexpr uint32_t kCookedMeshHasMaterials = 1;
inline constexpr uint32_t kCookedMeshIndexShift = 1;

struct CookedMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;    // three per triangle
  std::vector<uint16_t> materials;  // empty, or one per triangle
  uint32_t indexBytes = 4;          // 1, 2 or 4 as stored
};

// Reads a block; false with a reason when it is short, damaged or
// inconsistent. Never reads outside [data, data + size).
bool ReadCookedMesh(const uint8_t* data, size_t size, CookedMesh& mesh, std::string* error = nullptr);

}  // namespace nx
