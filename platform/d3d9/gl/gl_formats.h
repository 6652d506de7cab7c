#pragma once
// How each Direct3D format is held in OpenGL.

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/gl/gl_api.h"

namespace d3d9_gl {

struct GlFormat {
  GLenum internalFormat = 0;
  GLenum format = 0;  // pixel transfer format and type (0 for compressed)
  GLenum type = 0;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool compressed = false;
  bool depth = false;
  bool stencil = false;
  bool renderable = false;
};

// Null for formats the GL device cannot hold.
const GlFormat* GetGlFormat(D3DFORMAT format);

}  // namespace d3d9_gl
