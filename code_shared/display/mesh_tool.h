#pragma once
// Reduces the triangle count of an indexed mesh. The tool keeps working
// copies of the caller's vertex and index arrays; after a successful
// Simplify the caller reads the reduced geometry from them. Display thread.

#include <cstdint>

class CDspIndices;
class CDspVertices;

class CDspMeshTool {
 public:
  CDspMeshTool(CDspIndices* indices, CDspVertices* vertices);
  virtual ~CDspMeshTool();
  CDspMeshTool(const CDspMeshTool&) = delete;
  CDspMeshTool& operator=(const CDspMeshTool&) = delete;

  // Keeps about `ratio` of the vertices; false leaves the working arrays.
  virtual bool Simplify(float ratio) = 0;

  CDspIndices* GetSourceIndices() const { return m_sourceIndices; }
  CDspVertices* GetSourceVertices() const { return m_sourceVertices; }
  CDspVertices* GetVertices() const { return m_vertices; }
  CDspIndices* GetIndices() const { return m_indices; }

 protected:
  // A new array of the source's class: a copy, or `count` empty vertices.
  // Null for a format mask that names no class.
  static CDspVertices* CopyVertices(const CDspVertices& source);
  static CDspVertices* NewVertices(uint32_t format, uint32_t count);

  CDspIndices* m_sourceIndices;
  CDspVertices* m_sourceVertices;
  CDspVertices* m_vertices = nullptr;
  CDspIndices* m_indices = nullptr;
};
