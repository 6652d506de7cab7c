/*
 * Turns a cooked mesh block into a triangle mesh with a Bullet shape, and a grid of packed samples
 * into a height field. TriangleMesh::create keeps the indices twice: as 32-bit values that Bullet
 * reads, and as bytes in the block's own index width for callers of getIndexBase. HeightField
 * stores the samples as given and derives heights, cell materials and Bullet's sample order from
 * them on request. Both classes are built only through create, which returns null on unusable
 * input.
 */
#include "platform/physx/triangle_mesh.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/physx/cooked_mesh.h"

namespace nx {

// Member order matters: the shape holds a pointer to the array, so it is declared after it and
// destroyed before it.
struct TriangleMesh::Parts {
  btTriangleIndexVertexArray array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

TriangleMesh::~TriangleMesh() = default;

std::shared_ptr<TriangleMesh> TriangleMesh::create(const uint8_t* data, size_t size) {
  CookedMesh cooked;
  if (!ReadCookedMesh(data, size, cooked)) return nullptr;
  std::shared_ptr<TriangleMesh> mesh(new TriangleMesh());
  mesh->m_vertices = std::move(cooked.vertices);
  mesh->m_materials = std::move(cooked.materials);
  mesh->m_indices32.assign(cooked.indices.begin(), cooked.indices.end());
  const uint32_t width = cooked.indexBytes;
  mesh->m_indexFormat = width == 1 ? 2 : (width == 2 ? 3 : 4);
  mesh->m_indexStride = 3 * width;
  mesh->m_indexBytes.resize(cooked.indices.size() * width);
  for (size_t i = 0; i < cooked.indices.size(); ++i) {
    const uint32_t value = cooked.indices[i];
    // Lowest byte first, cut to the block's width: with a width of 2, index 0x1234 becomes the
    // bytes 34 12.
    for (uint32_t b = 0; b < width; ++b) mesh->m_indexBytes[i * width + b] = static_cast<uint8_t>(value >> (8 * b));
  }
  Bounds3 box{mesh->m_vertices[0], mesh->m_vertices[0]};
  for (const Vec3& v : mesh->m_vertices) {
    box.min = {std::min(box.min.x, v.x), std::min(box.min.y, v.y), std::min(box.min.z, v.z)};
    box.max = {std::max(box.max.x, v.x), std::max(box.max.y, v.y), std::max(box.max.z, v.z)};
  }
  mesh->m_bounds = box;

  mesh->m_parts = std::make_unique<Parts>();
  // Bullet keeps these pointers and does not copy the data, so m_vertices and m_indices32 must not
  // be resized once the shape exists.
  btIndexedMesh part;
  part.m_numTriangles = static_cast<int>(mesh->getTriangleCount());
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_indices32.data());
  part.m_triangleIndexStride = 3 * sizeof(int32_t);
  part.m_numVertices = static_cast<int>(mesh->m_vertices.size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_vertices.data());
  part.m_vertexStride = sizeof(Vec3);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  mesh->m_parts->array.addIndexedMesh(part, PHY_INTEGER);
  mesh->m_parts->shape = std::make_unique<btBvhTriangleMeshShape>(&mesh->m_parts->array, true, true);
  return mesh;
}

Bounds3 TriangleMesh::getPageBounds(uint32_t page) const {
  if (page >= getPageCount()) return Bounds3{{-1, -1, -1}, {1, 1, 1}};
  return m_bounds;
}

uint16_t TriangleMesh::getTriangleMaterial(uint32_t triangle) const {
  return triangle < m_materials.size() ? m_materials[triangle] : 0;
}

btCollisionShape& TriangleMesh::getCollisionShape() const { return *m_parts->shape; }

std::shared_ptr<HeightField> HeightField::create(const HeightFieldDesc& desc) {
  if (desc.samples == nullptr || desc.nbRows < 2 || desc.nbColumns < 2) return nullptr;
  std::shared_ptr<HeightField> field(new HeightField());
  field->m_rows = desc.nbRows;
  field->m_columns = desc.nbColumns;
  field->m_thickness = desc.thickness;
  field->m_samples.assign(desc.samples, desc.samples + size_t{desc.nbRows} * desc.nbColumns);
  if (desc.materials != nullptr) field->m_materials.assign(desc.materials, desc.materials + field->m_samples.size());
  field->m_min = INT16_MAX;
  field->m_max = INT16_MIN;
  for (uint32_t sample : field->m_samples) {
    const int16_t h = static_cast<int16_t>(sample & 0xFFFFu);
    field->m_min = std::min(field->m_min, h);
    field->m_max = std::max(field->m_max, h);
  }
  return field;
}

float HeightField::getHeight(uint32_t row, uint32_t column) const {
  if (row >= m_rows || column >= m_columns) return 0.0f;
  return static_cast<float>(static_cast<int16_t>(getSample(row, column) & 0xFFFFu));
}

uint16_t HeightField::materialAt(float rowPosition, float columnPosition) const {
  // Written as negated comparisons so that a NaN position returns 0 as well.
  if (!(rowPosition >= 0.0f) || !(columnPosition >= 0.0f)) return 0;
  uint32_t row = static_cast<uint32_t>(std::min(rowPosition, static_cast<float>(m_rows - 1)));
  uint32_t column = static_cast<uint32_t>(std::min(columnPosition, static_cast<float>(m_columns - 1)));
  // A cell is named by its lower corner, so the last row and column belong to the cell before
  // them: with 4 rows, position 3.0 gives row 2 and an fr of 1.0.
  row = std::min(row, m_rows - 2);
  column = std::min(column, m_columns - 2);
  if (!m_materials.empty()) return m_materials[size_t{row} * m_columns + column];
  const uint32_t sample = getSample(row, column);
  const float fr = rowPosition - static_cast<float>(row);
  const float fc = columnPosition - static_cast<float>(column);
  // The tessellation flag picks the diagonal; the first triangle lies on
  // the cell's origin side of it.
  const bool flipped = (sample & 0x800000u) != 0;
  // At fr 0.5 and fc 0.25 a flipped cell gives the second triangle; an unflipped one, with a sum
  // of 0.75, gives the first.
  const bool first = flipped ? (fr < fc) : (fr + fc < 1.0f);
  return static_cast<uint16_t>(first ? ((sample >> 16) & 0x7Fu) : ((sample >> 24) & 0x7Fu));
}

const std::vector<int16_t>& HeightField::bulletHeights(bool mirrorRows, bool mirrorColumns) {
  // Each mirroring has its own cached vector, filled at the first request. The smallest grid
  // allowed is 2 by 2, so an empty vector means not built yet.
  std::vector<int16_t>& out = m_bullet[(mirrorRows ? 1 : 0) + (mirrorColumns ? 2 : 0)];
  if (!out.empty()) return out;
  out.resize(m_samples.size());
  for (uint32_t c = 0; c < m_columns; ++c) {
    for (uint32_t r = 0; r < m_rows; ++r) {
      const uint32_t sr = mirrorRows ? m_rows - 1 - r : r;
      const uint32_t sc = mirrorColumns ? m_columns - 1 - c : c;
      // Rows run fastest; with 3 rows mirrored, out[0] takes row 2.
      out[size_t{c} * m_rows + r] = static_cast<int16_t>(getSample(sr, sc) & 0xFFFFu);
    }
  }
  return out;
}

}  // namespace nx
