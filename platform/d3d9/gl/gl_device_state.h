/*
 * Translates Direct3D 9 enum values to OpenGL ones and defines the state record that GlDevice
 * keeps behind s_. Setters store the Direct3D values in State and mark what changed: a Dirty bit
 * for a group of states, targetsDirty for the framebuffer attachments. GL is brought up to date
 * later from those marks, so several changes in a row can cost one update. GlShadow and the
 * attached serials record what GL already holds, so code that calls GL directly must update them
 * or mark the matching group dirty.
 */
#pragma once
// What the GL device's source files share: its state and small helpers
// (internal).

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/gl/gl_api.h"
#include "platform/d3d9/gl/gl_context.h"
#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_resources.h"

namespace d3d9_gl {

// ===========================================================================
// Device state

namespace gl_device {

// Inline gives the program one shared variable, whichever source files include this header.
inline GlContext* g_currentContext = nullptr;

// The most anisotropy the device hands the renderer named (GL_RENDERER) on
// the current context, 1 to 16.
float MaxAnisotropy(const char* renderer);

// One bit per group of state that is refreshed together, so marks are combined with |=. No render
// state maps to kViewport: the viewport and render target setters mark it themselves.
enum Dirty : std::uint32_t {
  kBlend = 1u << 0,
  kDepth = 1u << 1,
  kStencil = 1u << 2,
  kRaster = 1u << 3,
  kBias = 1u << 4,
  kColorMask = 1u << 5,
  kScissor = 1u << 6,
  kViewport = 1u << 7,
  kClip = 1u << 8,
  kAlpha = 1u << 9,
  kAll = 0xFFFFFFFFu,
};

// Returns the Dirty bit to mark when a render state changes, for example kStencil (4) for
// D3DRS_STENCILREF. States outside the groups give 0, which changes nothing when ORed into a dirty
// mask. A state newly added to a group needs a case here, or changing it marks nothing.
inline std::uint32_t GroupOf(D3DRENDERSTATETYPE state) {
  switch (state) {
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA: return gl_device::kBlend;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: return gl_device::kDepth;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC: return gl_device::kStencil;
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE: return gl_device::kRaster;
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS: return gl_device::kBias;
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3: return gl_device::kColorMask;
    case D3DRS_SCISSORTESTENABLE: return gl_device::kScissor;
    case D3DRS_CLIPPLANEENABLE: return gl_device::kClip;
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC: return gl_device::kAlpha;
    default: return 0;
  }
}

// The two blend factor cases read GL's constant colour, so they depend on glBlendColor holding the
// D3DRS_BLENDFACTOR value. Values not listed become GL_ONE.
inline GLenum BlendFactor(std::uint32_t blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

inline GLenum BlendOp(std::uint32_t op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// D3DCMP_ALWAYS has no case of its own and is served by the default, as are values out of range.
inline GLenum Compare(std::uint32_t cmp) {
  switch (cmp) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The names cross over: Direct3D's INCRSAT clamps as GL_INCR does, while its INCR wraps as
// GL_INCR_WRAP does. With an 8-bit value of 255, INCRSAT stays at 255 and INCR goes to 0.
// D3DSTENCILOP_KEEP falls to the default.
inline GLenum StencilOp(std::uint32_t op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Triangle lists take the default, together with values not listed.
inline GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Gives null both for a null argument and for a surface of another class, so callers that accept
// null must test the original pointer to tell the two apart.
inline GlSurface* AsSurface(IDirect3DSurface9* surface) { return dynamic_cast<GlSurface*>(surface); }

// Picks the concrete class from GetType and steps down through the matching interface. The casts
// are not checked, so the reported type must match the object. The result points into the texture,
// adds no reference and must not outlive it.
inline GlTexCore* CoreOf(IDirect3DBaseTexture9* texture) {
  if (texture == nullptr) return nullptr;
  switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: return &static_cast<GlTexture*>(static_cast<IDirect3DTexture9*>(texture))->core;
    case D3DRTYPE_CUBETEXTURE: return &static_cast<GlCubeTexture*>(static_cast<IDirect3DCubeTexture9*>(texture))->core;
    case D3DRTYPE_VOLUMETEXTURE:
      return &static_cast<GlVolumeTexture*>(static_cast<IDirect3DVolumeTexture9*>(texture))->core;
    default: return nullptr;
  }
}

// Switches a GL capability when `on` differs from what `shadow` knows.
inline void SetCapability(GLenum capability, int& shadow, bool on) {
  // A shadow of -1 equals neither 0 nor 1, so the first call reaches GL whichever way it switches.
  if (shadow == static_cast<int>(on)) return;
  shadow = on;
  if (on) glEnable(capability);
  else glDisable(capability);
}

}  // namespace gl_device

// The texture, surface, shader and buffer members are raw pointers; the target and depth setters
// replace theirs through d3d9_rules::SetRef, and other code should not assign those two directly.
struct GlDevice::State {
  IDirect3D9* parent = nullptr;
  std::unique_ptr<GlContext> context;
  std::uint32_t refs = 1;
  std::uint32_t creationFlags = 0;
  D3DPRESENT_PARAMETERS parameters;
  GlSurface* backBuffer = nullptr;
  GlSurface* autoDepth = nullptr;

  int lossPhase = 0;
  std::uint32_t lostChecksLeft = 0;
  bool inScene = false;
  bool cursorVisible = false;
  bool cursorShown = true;  // what the window shows now
  SDL_Cursor* cursor = nullptr;
  D3DGAMMARAMP gamma;

  std::uint32_t rs[D3DRS_COUNT];
  std::uint32_t samp[D3D9_MAX_SAMPLERS][D3DSAMP_COUNT];
  IDirect3DBaseTexture9* textures[D3D9_MAX_SAMPLERS] = {};
  GlSurface* targets[D3D9_MAX_RENDER_TARGETS] = {};
  GlSurface* depth = nullptr;
  GlDeclaration* decl = nullptr;
  GlVertexShader* vs = nullptr;
  GlPixelShader* ps = nullptr;
  GlIndexBuffer* indices = nullptr;
  GlVertexBuffer* streams[D3D9_MAX_STREAMS] = {};
  std::uint32_t offsets[D3D9_MAX_STREAMS] = {};
  std::uint32_t strides[D3D9_MAX_STREAMS] = {};

  // Register files and, per register, the serial of its last change.
  float vsc[D3D9_VS_CONSTANT_COUNT * 4] = {};
  float psc[D3D9_PS_CONSTANT_COUNT * 4] = {};
  std::uint64_t vsSerial[D3D9_VS_CONSTANT_COUNT] = {};
  std::uint64_t psSerial[D3D9_PS_CONSTANT_COUNT] = {};
  std::uint64_t vsLatest = 1, psLatest = 1;
  std::uint64_t serialCounter = 1;
  float clipPlane[4] = {};
  float pixelOffset[4] = {};
  float alphaTest[4] = {};
  std::uint64_t fixedSerial = 1;

  D3DVIEWPORT9 viewport;
  D3D9Rect scissor;

  // GL objects and what they hold now.
  GLuint fbo = 0;
  GLuint pipeline = 0;
  GLuint samplers[D3D9_MAX_SAMPLERS] = {};
  // The most anisotropy a sampler is given (Init sets it from the renderer).
  float maxAnisotropy = 1.0f;
  // Serial of the surface on each colour attachment of fbo, with the depth surface in the last
  // slot. 0 means nothing is attached, which matches a new framebuffer.
  std::uint64_t attached[D3D9_MAX_RENDER_TARGETS + 1] = {};
  bool targetsDirty = true;
  // Starts with every group marked, so nothing relies on GL's own defaults.
  std::uint32_t dirty = gl_device::kAll;
  GLuint boundVao = 0;
  std::uint32_t streamsDirty = 0xF;
  bool indicesDirty = true;
  GLuint stagedVs = 0, stagedPs = 0;
  // Refreshed by ApplyTargets when a new depth surface is attached; unbinding the depth surface
  // keeps the last value.
  std::uint32_t depthBits = 24;

  // GL state as last set by ApplyStates, so that unchanged values cost no
  // call (-1 / 0: not known, set on next use).
  struct GlShadow {
    int blend = -1, depthTest = -1, depthMask = -1, cull = -1, stencilTest = -1, scissorTest = -1;
    GLenum blendFunc[4] = {}, blendEquation[2] = {}, depthFunc = 0, cullFace = 0, polygonMode = 0;
    std::uint64_t blendColor = ~0ull;
  } gl;
};

}  // namespace d3d9_gl
