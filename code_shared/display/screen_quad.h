#pragma once
// A full-screen quad in clip space for post effects and copies: two
// triangles of "XYZ" and "Tex1" vertices, texture coordinates (0, 0) at the
// top left. Needs the display and its buffer manager.

#include <cstdint>

#include "code_shared/display/vertices.h"

class CDspScreenQuad {
 public:
  CDspScreenQuad();

  // With bind, sets the quad's vertex stream and declaration first.
  void Draw(bool bind);

  const CDspUVVertices& GetVertices() const { return m_vertices; }
  int32_t GetDeclaration() const { return m_declaration; }

 private:
  CDspUVVertices m_vertices;
  int32_t m_declaration = -1;
};
