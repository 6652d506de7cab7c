/*
 * Builds the pieces that flat grids share and lets each grid find its own at draw time. The
 * constructor fills the index stream once, Prepare adds triangle lists as new shapes appear, and
 * Find picks one by column count and minimum rows. A grid calls Prepare when it is made and then
 * looks its list up again on each GetIndices call, so it owns neither the stream nor the list.
 */
#include "code_shared/display/mesh_grid.h"

#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/vertices.h"

CDspMeshGrids::CDspMeshGrids(uint32_t vertexCount, uint8_t rowStep) : m_vertexCount(vertexCount), m_rowStep(rowStep) {
  m_stream = new CDspSingleScalarVertices(vertexCount, 0);
  void* data = nullptr;
  if (vertexCount != 0 && m_stream->LockAll(data)) {
    auto* values = static_cast<float*>(data);
    float value = 0.05f;
    for (uint32_t i = 0; i < vertexCount; ++i, value += 1.0f) values[i] = value;
    m_stream->Unlock();
  }
  if (CDspMain::Instance != nullptr) CDspMain::Instance->GetVertexDeclaration(0x00200000u, m_declaration);
}

CDspMeshGrids::~CDspMeshGrids() {
  delete m_stream;
  for (auto& [columns, entries] : m_lists)
    for (Entry& entry : entries) delete entry.indices;
  m_lists.clear();
}

CDspStdIndices* CDspMeshGrids::Find(uint8_t columns, uint8_t rows) const {
  const auto found = m_lists.find(columns);
  if (found == m_lists.end()) return nullptr;
  // A longer list also serves a shorter grid: cells are written row by row, so its first 2 *
  // columns * rows triangles are exactly that grid. The column count must match exactly, because
  // it sets the distance between rows in the indices.
  for (const Entry& entry : found->second)
    if (entry.rows >= rows) return entry.indices;
  return nullptr;
}

bool CDspMeshGrids::Prepare(uint8_t columns, uint8_t rows) {
  // The rounding runs in full width: in 8 bits a row count above the last
  // multiple of the step would never be reached.
  const uint32_t step = m_rowStep != 0 ? m_rowStep : 1;
  // Rounding up lets grids of similar height share a list: with a step of 8, 10 rows give 16. With
  // the same step 250 rows give 256, which Entry's 8-bit row count cannot hold, so the shape is
  // refused.
  uint32_t rounded = step;
  while (rounded < rows) rounded += step;
  if (rounded > 255) return false;
  if ((static_cast<uint32_t>(columns) + 1) * (static_cast<uint32_t>(rows) + 1) > m_vertexCount) return false;
  if (Find(columns, rows) != nullptr) return true;
  const uint32_t c = columns;
  const uint32_t count = c * rounded * 6;
  auto* indices = new CDspStdIndices(count, 0);
  void* data = nullptr;
  if (count != 0) {
    if (!indices->LockAll(data)) {
      delete indices;
      return false;
    }
    auto* out = static_cast<uint16_t*>(data);
    for (uint32_t k = 0; k < rounded; ++k) {
      for (uint32_t j = 0; j < c; ++j) {
        // The largest shape, 255 by 255, has 256 * 256 vertices, so its last index is 65535 and
        // still fits 16 bits.
        const auto v = static_cast<uint16_t>(k * (c + 1) + j);
        const auto b = static_cast<uint16_t>(v + c + 1);
        // The diagonal changes direction from cell to cell like a checkerboard. With c = 2, cell 0
        // of row 0 gives 0,1,3 and 1,4,3; cell 1 gives 1,2,5 and 1,5,4.
        if (((j + k) & 1) == 0) {
          const uint16_t cell[6] = {
              v, static_cast<uint16_t>(v + 1), b, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(b + 1), b};
          for (uint16_t index : cell) *out++ = index;
        } else {
          const uint16_t cell[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(b + 1),
                                    v, static_cast<uint16_t>(b + 1), b};
          for (uint16_t index : cell) *out++ = index;
        }
      }
    }
    indices->Unlock();
  }
  m_lists[columns].push_back(Entry{columns, static_cast<uint8_t>(rounded), indices});
  return true;
}

CDspMeshGrid::CDspMeshGrid(CDspMeshGrids& grids, uint8_t columns, uint8_t rows, float cellSize)
    : CDspMesh((static_cast<uint32_t>(columns) + 1) * (static_cast<uint32_t>(rows) + 1), 2u * columns * rows, 1, 0),
      m_grids(&grids), m_columns(columns), m_rows(rows), m_cellSize(cellSize) {
  // The grid lies in the y = 0 plane and extends towards negative z: 4 columns and 3 rows of size
  // 2 span x 0 to 8 and z -6 to 0.
  m_box = CMatBoundingBox(CMatVector3(0.0f, 0.0f, -static_cast<float>(rows) * cellSize),
                          CMatVector3(static_cast<float>(columns) * cellSize, 0.0f, 0.0f));
  grids.Prepare(columns, rows);
}

CDspVertices* CDspMeshGrid::GetVertices(uint32_t /*stream*/) { return m_grids->GetStream(); }

CDspIndices* CDspMeshGrid::GetIndices() { return m_grids->Find(m_columns, m_rows); }
