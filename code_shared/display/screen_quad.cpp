/*
 * Fills a six-vertex buffer once, at construction, and draws it as two separate triangles; the
 * constructor also fetches the declaration that matches the buffer's format, which Draw sets on
 * request.
 */
#include "code_shared/display/screen_quad.h"

#include <cstring>

#include "code_shared/display/buffer.h"
#include "code_shared/display/main.h"

namespace dsp_screen_quad {

struct UVVertex {
  float x, y, z, u, v;
};

const UVVertex kQuad[6] = {
    {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1},
};

}  // namespace dsp_screen_quad

CDspScreenQuad::CDspScreenQuad() : m_vertices(6, 0) {
  static_assert(sizeof dsp_screen_quad::kQuad == 6 * 20);
  void* data = nullptr;
  if (m_vertices.LockAll(data)) {
    std::memcpy(data, dsp_screen_quad::kQuad, sizeof dsp_screen_quad::kQuad);
    m_vertices.Unlock();
  }
  if (CDspMain::Instance != nullptr) CDspMain::Instance->GetVertexDeclaration(m_vertices.GetFormat(), m_declaration);
}

// Without bind the stream and declaration already in force are used, so they must still be the
// quad's own, for example from an earlier Draw(true).
void CDspScreenQuad::Draw(bool bind) {
  if (CDspMain::Instance == nullptr) return;
  if (bind) {
    if (CDspBuffer::Instance != nullptr && m_vertices.GetBufferHandle() >= 0)
      CDspBuffer::Instance->SetVertexStream(static_cast<uint32_t>(m_vertices.GetBufferHandle()), 0, 0, 0);
    CDspMain::Instance->SetVertexDeclaration(m_declaration);
  }
  CDspMain::Instance->Draw(2, 0, DspTriangleList);
}
