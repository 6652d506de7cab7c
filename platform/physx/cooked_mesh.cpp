/*
 * Parses a cooked mesh block into vertex, index and material arrays. The header is read and
 * checked first, then the size of everything after it is compared once with the bytes left, which
 * is why the later reads ignore their results. The mesh is built in a local object and moved to
 * the caller at the end, so a failure leaves the caller's mesh as it was.
 */
#include "platform/physx/cooked_mesh.h"

#include <cmath>
#include <cstring>

namespace nx {
namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Bytes(void* out, size_t count) {
    // The position never passes the size, so this subtraction cannot wrap, while adding count to
    // the position could.
    if (count > m_size - m_pos) return false;
    std::memcpy(out, m_data + m_pos, count);
    m_pos += count;
    return true;
  }
  template <typename T>
  bool Value(T& out) {
    // Puts the bytes together lowest first, whatever the host's byte order: 01 02 gives 513.
    uint8_t raw[sizeof(T)];
    if (!Bytes(raw, sizeof(T))) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(raw[i]) << (8 * i);
    // A float needs its bits copied; a cast would turn the integer's value into a float instead.
    if constexpr (sizeof(T) == 4 && std::is_floating_point_v<T>) {
      const uint32_t narrow = static_cast<uint32_t>(bits);
      std::memcpy(&out, &narrow, 4);
    } else {
      out = static_cast<T>(bits);
    }
    return true;
  }
  size_t Remaining() const { return m_size - m_pos; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

bool Fail(std::string* error, const char* reason) {
  if (error != nullptr) *error = reason;
  return false;
}

}  // namespace

bool ReadCookedMesh(const uint8_t* data, size_t size, CookedMesh& mesh, std::string* error) {
  if (data == nullptr) return Fail(error, "no cooked mesh data");
  Reader in(data, size);
  char magic[4];
  uint32_t version = 0, vertexCount = 0, triangleCount = 0, flags = 0;
  if (!in.Bytes(magic, 4) || !in.Value(version) || !in.Value(vertexCount) || !in.Value(triangleCount) ||
      !in.Value(flags))
    return Fail(error, "cooked mesh header is truncated");
  if (std::memcmp(magic, kCookedMeshMagic, 4) != 0) return Fail(error, "not a cooked mesh");
  if (version != kCookedMeshVersion) return Fail(error, "unknown cooked mesh version");
  if ((flags & ~7u) != 0) return Fail(error, "unknown cooked mesh flags");
  // Flags of 5 mean materials are present and width code 2, so one byte per index.
  const uint32_t widthCode = (flags >> kCookedMeshIndexShift) & 3u;
  if (widthCode == 3) return Fail(error, "unknown index width");
  const uint32_t indexBytes = widthCode == 0 ? 4 : (widthCode == 1 ? 2 : 1);
  const bool hasMaterials = (flags & kCookedMeshHasMaterials) != 0;
  if (vertexCount == 0 || triangleCount == 0) return Fail(error, "cooked mesh is empty");
  // Summed in 64 bits so that large counts cannot wrap. Four vertices and two triangles with
  // 16-bit indices and materials need 48 + 12 + 4 = 64 bytes. The check comes before the arrays
  // are sized, so a damaged count cannot ask for huge memory. Extra bytes at the end are accepted.
  const uint64_t needed = uint64_t{vertexCount} * 12u + uint64_t{triangleCount} * 3u * indexBytes +
                          (hasMaterials ? uint64_t{triangleCount} * 2u : 0u);
  if (needed > in.Remaining()) return Fail(error, "cooked mesh is truncated");

  CookedMesh result;
  result.indexBytes = indexBytes;
  result.vertices.resize(vertexCount);
  for (Vec3& v : result.vertices) {
    in.Value(v.x);
    in.Value(v.y);
    in.Value(v.z);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      return Fail(error, "cooked mesh has a non-finite position");
  }
  result.indices.resize(size_t{triangleCount} * 3u);
  for (uint32_t& index : result.indices) {
    if (indexBytes == 4) {
      in.Value(index);
    } else if (indexBytes == 2) {
      uint16_t narrow = 0;
      in.Value(narrow);
      index = narrow;
    } else {
      uint8_t narrow = 0;
      in.Value(narrow);
      index = narrow;
    }
    if (index >= vertexCount) return Fail(error, "cooked mesh index out of range");
  }
  if (hasMaterials) {
    result.materials.resize(triangleCount);
    for (uint16_t& material : result.materials) in.Value(material);
  }
  mesh = std::move(result);
  return true;
}

}  // namespace nx
