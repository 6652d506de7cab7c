#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physx/types.h"

class btCollisionShape;

namespace nx {

struct CookedMesh;

// A triangle mesh read from a cooked block, shared by the shapes that use it.
class TriangleMesh {
 public:
  // Null when the block cannot be read.
  static std::shared_ptr<TriangleMesh> create(const uint8_t* data, size_t size);
  ~TriangleMesh();
  TriangleMesh(const TriangleMesh&) = delete;
  TriangleMesh& operator=(const TriangleMesh&) = delete;

  uint32_t getTriangleCount() const { return static_cast<uint32_t>(m_indices32.size() / 3); }
  uint32_t getVertexCount() const { return static_cast<uint32_t>(m_vertices.size()); }
  // Index element format of the triangle array: 2 = three 8-bit, 3 = three
  // 16-bit, 4 = three 32-bit indices; the base and stride of that array.
  uint32_t getIndexFormat() const { return m_indexFormat; }
  const uint8_t* getIndexBase() const { return m_indexBytes.data(); }
  uint32_t getIndexStride() const { return m_indexStride; }
  const Vec3* getVertexBase() const { return m_vertices.data(); }
  uint32_t getVertexStride() const { return sizeof(Vec3); }
  // The mesh is one page whose bounds are the mesh's.
  uint32_t getPageCount() const { return 1; }
  Bounds3 getPageBounds(uint32_t page) const;
  // The engine material of a triangle; 0 when the mesh carries none.
  uint16_t getTriangleMaterial(uint32_t triangle) const;
  bool hasMaterials() const { return !m_materials.empty(); }

  btCollisionShape& getCollisionShape() const;

 private:
  TriangleMesh() = default;
  struct Parts;
  std::vector<Vec3> m_vertices;
  std::vector<int32_t> m_indices32;
  std::vector<uint8_t> m_indexBytes;
  std::vector<uint16_t> m_materials;
  uint32_t m_indexFormat = 4;
  uint32_t m_indexStride = 12;
  Bounds3 m_bounds;
  std::unique_ptr<Parts> m_parts;
};

struct HeightFieldDesc {
  uint32_t nbRows = 0;
  uint32_t nbColumns = 0;
  // nbRows x nbColumns samples of 4 bytes, sample (row, column) at
  // row x nbColumns + column: i16 height; byte 2 the first triangle's
  // 7-bit material and the tessellation flag in bit 7; byte 3 the second
  // triangle's 7-bit material.
  const uint32_t* samples = nullptr;
  // Optional, in the samples' order: the whole engine material index of
  // each sample's cell, for material indices that do not fit in 7 bits.
  const uint16_t* materials = nullptr;
  float thickness = 0.0f;
};

// A grid of heights: rows along X, columns along Z, heights along Y.
class HeightField {
 public:
  // Null for an empty or too small grid.
  static std::shared_ptr<HeightField> create(const HeightFieldDesc& desc);
  uint32_t getNbRows() const { return m_rows; }
  uint32_t getNbColumns() const { return m_columns; }
  float getThickness() const { return m_thickness; }
  float getHeight(uint32_t row, uint32_t column) const;
  uint32_t getSample(uint32_t row, uint32_t column) const { return m_samples[size_t{row} * m_columns + column]; }
  // Material of the triangle under (row position, column position) in cells.
  uint16_t materialAt(float rowPosition, float columnPosition) const;
  int16_t getMinHeight() const { return m_min; }
  int16_t getMaxHeight() const { return m_max; }
  // The samples in the order a Bullet height field wants them for the
  // given scales (X fastest, a negative scale mirrored).
  const std::vector<int16_t>& bulletHeights(bool mirrorRows, bool mirrorColumns);

 private:
  HeightField() = default;
  uint32_t m_rows = 0;
  uint32_t m_columns = 0;
  float m_thickness = 0.0f;
  int16_t m_min = 0;
  int16_t m_max = 0;
  std::vector<uint32_t> m_samples;
  std::vector<uint16_t> m_materials;
  std::vector<int16_t> m_bullet[4];  // by mirroring
};

}  // namespace nx
