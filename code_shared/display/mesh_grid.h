#pragma once
// Flat regular grids drawn without per-grid vertex data: one shared stream
// holds each vertex's own index (as a float, + 0.05 so truncation is safe)
// and the vertex shader turns it into a grid position. CDspMeshGrids owns
// that stream and one triangle index list per grid shape, built on demand;
// CDspMeshGrid is a mesh of a given size drawn with those shared pieces.
// Display thread only; grids must go before the grids object they use.

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/display/mesh.h"

class CDspSingleScalarVertices;
class CDspStdIndices;

class CDspMeshGrids {
 public:
  CDspMeshGrids(uint32_t vertexCount, uint8_t rowStep);
  virtual ~CDspMeshGrids();
  CDspMeshGrids(const CDspMeshGrids&) = delete;
  CDspMeshGrids& operator=(const CDspMeshGrids&) = delete;

  // Makes sure a list covers a grid of this shape. False when the shape
  // cannot be drawn from the shared pieces: rows that round above 255, more
  // vertices than the shared stream holds, or no memory.
  bool Prepare(uint8_t columns, uint8_t rows);
  // The first list for `columns` (in creation order) with at least `rows`.
  CDspStdIndices* Find(uint8_t columns, uint8_t rows) const;

  CDspSingleScalarVertices* GetStream() const { return m_stream; }
  uint32_t GetVertexCount() const { return m_vertexCount; }
  int32_t GetDeclaration() const { return m_declaration; }

 private:
  struct Entry {
    uint8_t columns;
    uint8_t rows;
    CDspStdIndices* indices;
  };

  uint32_t m_vertexCount;
  uint8_t m_rowStep;
  CDspSingleScalarVertices* m_stream = nullptr;
  int32_t m_declaration = -1;
  std::map<uint8_t, std::vector<Entry>> m_lists;
};

class CDspMeshGrid : public CDspMesh {
 public:
  CDspMeshGrid(CDspMeshGrids& grids, uint8_t columns, uint8_t rows, float cellSize);

  CDspVertices* GetVertices(uint32_t stream) override;
  CDspIndices* GetIndices() override;

  uint8_t GetColumns() const { return m_columns; }
  uint8_t GetRows() const { return m_rows; }
  float GetCellSize() const { return m_cellSize; }

 private:
  CDspMeshGrids* m_grids;
  uint8_t m_columns;
  uint8_t m_rows;
  float m_cellSize;
};
