/*
 * Reports the sizes, page boxes, indices and vertices of a cooked mesh by asking the engine object
 * and converting its vectors with PskFromEngine. Every method tests m_engine first, so without an
 * engine object the counts are 0 and the two append methods add nothing.
 */
#include "code_shared/physics/main_nx.h"

uint32_t CPskTriangleMeshNX::GetTriangleCount() { return m_engine != nullptr ? m_engine->getTriangleCount() : 0; }

uint32_t CPskTriangleMeshNX::GetVertexCount() { return m_engine != nullptr ? m_engine->getVertexCount() : 0; }

uint32_t CPskTriangleMeshNX::GetPageCount() { return m_engine != nullptr ? m_engine->getPageCount() : 0; }

CPskBounds CPskTriangleMeshNX::GetPageBounds(uint32_t page) {
  if (m_engine == nullptr || page >= m_engine->getPageCount())
    return CPskBounds{CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)};
  const nx::Bounds3 box = m_engine->getPageBounds(page);
  return CPskBounds{PskFromEngine(box.min), PskFromEngine(box.max)};
}

void CPskTriangleMeshNX::GetIndices(std::vector<uint32_t>& indices) {
  if (m_engine == nullptr) return;
  const uint32_t format = m_engine->getIndexFormat();
  // Bytes per index: format 2 gives 1, format 3 gives 2 and format 4 gives 4. Any other format
  // gives 0, and nothing is appended.
  const uint32_t width = format == 2 ? 1 : (format == 3 ? 2 : (format == 4 ? 4 : 0));
  if (width == 0) return;
  const uint8_t* element = m_engine->getIndexBase();
  const uint32_t count = GetTriangleCount();
  for (uint32_t t = 0; t < count; ++t, element += m_engine->getIndexStride()) {
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t value = 0;
      // Joins the bytes lowest first: with width 2, the bytes 0x34 0x12 become 0x1234.
      for (uint32_t b = 0; b < width; ++b) value |= uint32_t{element[k * width + b]} << (8 * b);
      indices.push_back(value);
    }
  }
}

void CPskTriangleMeshNX::GetVertices(std::vector<CMatVector3>& vertices) {
  if (m_engine == nullptr) return;
  const nx::Vec3* vertex = m_engine->getVertexBase();
  for (uint32_t i = 0; i < GetVertexCount(); ++i) vertices.push_back(PskFromEngine(vertex[i]));
}
