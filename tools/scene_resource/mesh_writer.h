#pragma once
// Writer of stored static meshes: vertex count, triangle count, the indices
// (16-bit below 65536 vertices, else 32-bit), the stream count as a byte,
// each stream's format mask and vertex block (stride, then the raw vertices,
// then for custom formats the element list), and the bounding box.

#include <array>
#include <cstdint>
#include <vector>

class CBaseStreamOut;

namespace Kit::SceneResource {

struct StoredStream {
  uint32_t format = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> data;  // vertex count x stride bytes
  // Custom formats (0) only: the element count and the raw element records.
  std::vector<uint8_t> elements;
  uint32_t elementCount = 0;
};

struct StoredMesh {
  uint32_t vertexCount = 0;
  std::vector<uint32_t> indices;  // three per triangle
  std::vector<StoredStream> streams;
  std::array<float, 6> box{};  // min x, y, z, max x, y, z
};

void WriteStoredMesh(CBaseStreamOut& out, const StoredMesh& mesh);

}  // namespace Kit::SceneResource
