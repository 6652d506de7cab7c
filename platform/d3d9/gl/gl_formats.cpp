/*
 * Maps Direct3D 9 pixel formats to the OpenGL storage format, transfer format and channel swizzle
 * that hold them. Three small builders fill constant records at start-up, for plain colour,
 * block-compressed and depth formats, and GetGlFormat picks a record by switch. Callers get a
 * pointer into this shared table, so they must not free it, and must expect null for a format with
 * no counterpart. The flags in a record decide what resource creation allows, so changing one
 * changes which textures and targets can be made.
 */
#include "platform/d3d9/gl/gl_formats.h"

namespace d3d9_gl {

namespace gl_formats {

// The compressed, depth and stencil flags keep their false defaults; renderable is passed in
// because some formats can be sampled but not drawn to.
GlFormat Make(GLenum internalFormat, GLenum format, GLenum type, GLint r, GLint g, GLint b, GLint a, bool renderable) {
  GlFormat f;
  f.internalFormat = internalFormat;
  f.format = format;
  f.type = type;
  f.swizzle[0] = r;
  f.swizzle[1] = g;
  f.swizzle[2] = b;
  f.swizzle[3] = a;
  f.renderable = renderable;
  return f;
}

// The transfer format and type stay 0, since compressed uploads pass internalFormat instead, and
// renderable stays false, which bars these formats as render targets.
GlFormat Compressed(GLenum internalFormat) {
  GlFormat f;
  f.internalFormat = internalFormat;
  f.compressed = true;
  return f;
}

// Renderable here means usable as an attachment, so code looking for colour targets must test the
// depth flag as well.
GlFormat Depth(GLenum internalFormat, GLenum format, GLenum type, bool stencil) {
  GlFormat f;
  f.internalFormat = internalFormat;
  f.format = format;
  f.type = type;
  f.depth = true;
  f.stencil = stencil;
  f.renderable = true;
  return f;
}

constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, O = GL_ONE, Z = GL_ZERO;

// The swizzles give what Direct3D 9 samples from each format: missing
// colour channels read 1 (luminance repeats), missing alpha reads 1, A8
// reads (0, 0, 0, a).
const GlFormat kA8R8G8B8 = Make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, R, G, B, A, true);
// The unused byte is stored but sampled as 1: the pixel 0x00112233 uploads as red 0x11, green 0x22
// and blue 0x33, and a shader reads alpha 1, not 0.
const GlFormat kX8R8G8B8 = Make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, R, G, B, O, true);
const GlFormat kA8B8G8R8 = Make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, R, G, B, A, true);
const GlFormat kX8B8G8R8 = Make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, R, G, B, O, true);
const GlFormat kR8G8B8 = Make(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, R, G, B, O, false);
const GlFormat kR5G6B5 = Make(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, R, G, B, O, true);
const GlFormat kA1R5G5B5 = Make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, R, G, B, A, true);
const GlFormat kX1R5G5B5 = Make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, R, G, B, O, true);
const GlFormat kA4R4G4B4 = Make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, R, G, B, A, true);
const GlFormat kX4R4G4B4 = Make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, R, G, B, O, true);
const GlFormat kA2B10G10R10 = Make(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, R, G, B, A, true);
const GlFormat kA16B16G16R16 = Make(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, R, G, B, A, true);
// Components are signed: the byte 127 samples as 1.0 and -127 as -1.0.
const GlFormat kV8U8 = Make(GL_RG8_SNORM, GL_RG, GL_BYTE, R, G, O, O, false);
const GlFormat kL8 = Make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, R, R, R, O, true);
// A8 and A8L8 cannot be render targets: a GL target cannot move the shader's
// alpha into its red or green channel.
const GlFormat kA8 = Make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, Z, Z, Z, R, false);
const GlFormat kL16 = Make(GL_R16, GL_RED, GL_UNSIGNED_SHORT, R, R, R, O, true);
// The low byte is luminance and lands in red, the high byte is alpha and lands in green; the
// swizzle puts both where shaders look.
const GlFormat kA8L8 = Make(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, R, R, R, G, false);
const GlFormat kG16R16 = Make(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, R, G, O, O, true);
const GlFormat kR32F = Make(GL_R32F, GL_RED, GL_FLOAT, R, O, O, O, true);
const GlFormat kR16F = Make(GL_R16F, GL_RED, GL_HALF_FLOAT, R, O, O, O, true);
const GlFormat kG16R16F = Make(GL_RG16F, GL_RG, GL_HALF_FLOAT, R, G, O, O, true);
const GlFormat kA16B16G16R16F = Make(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, R, G, B, A, true);
const GlFormat kA32B32G32R32F = Make(GL_RGBA32F, GL_RGBA, GL_FLOAT, R, G, B, A, true);
const GlFormat kG32R32F = Make(GL_RG32F, GL_RG, GL_FLOAT, R, G, O, O, true);
const GlFormat kDXT1 = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
const GlFormat kDXT3 = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
const GlFormat kDXT5 = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
const GlFormat kD16 = Depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
const GlFormat kD24X8 = Depth(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
const GlFormat kD24S8 = Depth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true);

}  // namespace gl_formats

const GlFormat* GetGlFormat(D3DFORMAT format) {
  using namespace gl_formats;
  switch (format) {
    case D3DFMT_A8R8G8B8: return &kA8R8G8B8;
    case D3DFMT_X8R8G8B8: return &kX8R8G8B8;
    case D3DFMT_A8B8G8R8: return &kA8B8G8R8;
    case D3DFMT_X8B8G8R8: return &kX8B8G8R8;
    case D3DFMT_R8G8B8: return &kR8G8B8;
    case D3DFMT_R5G6B5: return &kR5G6B5;
    case D3DFMT_A1R5G5B5: return &kA1R5G5B5;
    case D3DFMT_X1R5G5B5: return &kX1R5G5B5;
    case D3DFMT_A4R4G4B4: return &kA4R4G4B4;
    case D3DFMT_X4R4G4B4: return &kX4R4G4B4;
    case D3DFMT_A2B10G10R10: return &kA2B10G10R10;
    case D3DFMT_A16B16G16R16: return &kA16B16G16R16;
    case D3DFMT_V8U8: return &kV8U8;
    case D3DFMT_L8: return &kL8;
    case D3DFMT_A8: return &kA8;
    case D3DFMT_L16: return &kL16;
    case D3DFMT_A8L8: return &kA8L8;
    case D3DFMT_G16R16: return &kG16R16;
    case D3DFMT_R32F: return &kR32F;
    case D3DFMT_R16F: return &kR16F;
    case D3DFMT_G16R16F: return &kG16R16F;
    case D3DFMT_A16B16G16R16F: return &kA16B16G16R16F;
    case D3DFMT_A32B32G32R32F: return &kA32B32G32R32F;
    case D3DFMT_G32R32F: return &kG32R32F;
    case D3DFMT_DXT1: return &kDXT1;
    // The block layout is the same for both; DXT2 differs in having colours premultiplied by
    // alpha, which the storage does not see.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return &kDXT3;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return &kDXT5;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return &kD16;
    case D3DFMT_D24X8: return &kD24X8;
    case D3DFMT_D24S8:
    // The 4 stencil bits are held in an 8-bit stencil, so values are not cut to 4 bits here.
    case D3DFMT_D24X4S4: return &kD24S8;
    default: return nullptr;
  }
}

}  // namespace d3d9_gl
