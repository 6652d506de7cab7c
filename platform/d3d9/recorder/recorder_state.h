/*
 * Holds the complete state of a recording device, namely its bindings, render and sampler states,
 * shader constants, viewport and injected failures, plus small helpers for defaults and colours.
 * The device's setters write into State, and its copy, clear and draw methods read from it.
 * BuildSwapChain brings it to the state of a fresh device, so it has to run before the states are
 * read. Bound objects are held through d3d9_rules::SetRef, and ReleaseBindings lets go of them.
 */
#pragma once
// What the recorder's source files share: the device state and small
// helpers (internal).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/level_storage.h"
#include "platform/d3d9/recorder/recorder.h"
#include "platform/d3d9/recorder/recorder_resources.h"

namespace d3d9_recorder {

// `inline` gives the source files that include this header one common variable instead of a copy
// in each.
inline RecorderDirect3D9* g_lastRecorder = nullptr;
inline RecorderSetup g_factorySetup;

inline bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
  return std::find(list.begin(), list.end(), format) != list.end();
}

// The parameter points to whole rows, so sizeof(samplers[s]) is the size of a full row and not of
// a pointer. The caller must supply D3D9_MAX_SAMPLERS rows.
inline void DefaultSamplerStates(std::uint32_t (*samplers)[D3DSAMP_COUNT]) {
  for (std::uint32_t s = 0; s < D3D9_MAX_SAMPLERS; ++s) {
    std::memset(samplers[s], 0, sizeof(samplers[s]));
    samplers[s][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    samplers[s][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    samplers[s][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    samplers[s][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    samplers[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    samplers[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    samplers[s][D3DSAMP_MAXANISOTROPY] = 1;
  }
}

// Writes `color` into one pixel of a 32-bit or 16-bit colour format.
inline bool StoreColor(D3DFORMAT format, D3DCOLOR color, std::uint8_t* to) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    // D3DCOLOR already has the bit layout of these formats, so its four bytes are copied as they
    // are; for X8R8G8B8 the alpha lands in the unused byte.
    case D3DFMT_X8R8G8B8: std::memcpy(to, &color, 4); return true;
    case D3DFMT_R5G6B5: {
      // Keeps the top 5, 6 and 5 bits of red, green and blue. For 0xFF8040C0 that gives 0x8000 |
      // 0x0200 | 0x0018 = 0x8218; alpha is dropped.
      const std::uint16_t v =
          static_cast<std::uint16_t>(((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) | ((color >> 3) & 0x001F));
      std::memcpy(to, &v, 2);
      return true;
    }
    // `to` is left unwritten, so a caller must not use the pixel after false.
    default: return false;
  }
}

}  // namespace d3d9_recorder

struct RecorderDevice9::State {
  RecorderDirect3D9* parent = nullptr;
  std::shared_ptr<d3d9_rec::Shared> shared;
  std::uint32_t refs = 1;
  std::uint32_t creationFlags = 0;
  D3DPRESENT_PARAMETERS parameters;
  // State's own references, separate from those that targets[0] and depth take. The surfaces
  // therefore survive when the application binds others.
  d3d9_rec::RecSurface* backBuffer = nullptr;
  d3d9_rec::RecSurface* autoDepth = nullptr;

  // Loss: 0 working, 1 lost, 2 lost and ready to reset.
  int lossPhase = 0;
  std::uint32_t lostChecksLeft = 0;
  // Method name to the result to return and the number of calls that are still to fail.
  std::map<std::string, std::pair<HRESULT, std::uint32_t>> failures;

  bool inScene = false;
  bool cursorVisible = false;
  D3DGAMMARAMP gamma;
  std::uint32_t renderStates[D3DRS_COUNT];
  std::uint32_t samplers[D3D9_MAX_SAMPLERS][D3DSAMP_COUNT];
  IDirect3DBaseTexture9* textures[D3D9_MAX_SAMPLERS] = {};
  IDirect3DSurface9* targets[D3D9_MAX_RENDER_TARGETS] = {};
  IDirect3DSurface9* depth = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DVertexBuffer9* streams[D3D9_MAX_STREAMS] = {};
  std::uint32_t streamOffsets[D3D9_MAX_STREAMS] = {};
  std::uint32_t streamStrides[D3D9_MAX_STREAMS] = {};
  // Four floats per register, so register r starts at index r * 4.
  float vsConstants[D3D9_VS_CONSTANT_COUNT * 4] = {};
  float psConstants[D3D9_PS_CONSTANT_COUNT * 4] = {};
  float clipPlane[4] = {};
  D3DVIEWPORT9 viewport;
  D3D9Rect scissor;

  // Takes a pending injected failure of `method`.
  bool Fails(const char* method, HRESULT* result) {
    // With {E_OUTOFMEMORY, 2} stored for a method, its next two calls fail and the second erases
    // the entry, so the third runs normally. `*result` is written only when true is returned, so
    // callers can preset it.
    auto it = failures.find(method);
    if (it == failures.end() || it->second.second == 0) return false;
    *result = it->second.first;
    if (--it->second.second == 0) failures.erase(it);
    return true;
  }

  // The loops take references to the pointers, because SetRef must change the slot itself. Stream
  // offsets and strides stay, but the next SetStreamSource overwrites them together with the
  // buffer.
  void ReleaseBindings() {
    for (auto*& t : textures) d3d9_rules::SetRef<IDirect3DBaseTexture9>(t, nullptr);
    for (auto*& t : targets) d3d9_rules::SetRef<IDirect3DSurface9>(t, nullptr);
    for (auto*& s : streams) d3d9_rules::SetRef<IDirect3DVertexBuffer9>(s, nullptr);
    d3d9_rules::SetRef<IDirect3DSurface9>(depth, nullptr);
    d3d9_rules::SetRef<IDirect3DVertexDeclaration9>(declaration, nullptr);
    d3d9_rules::SetRef<IDirect3DVertexShader9>(vertexShader, nullptr);
    d3d9_rules::SetRef<IDirect3DPixelShader9>(pixelShader, nullptr);
    d3d9_rules::SetRef<IDirect3DIndexBuffer9>(indices, nullptr);
  }

  // Builds the back buffer and automatic depth surface and the default
  // state, as a new or reset device has them.
  HRESULT BuildSwapChain() {
    if (backBuffer != nullptr) backBuffer->Release();
    if (autoDepth != nullptr) autoDepth->Release();
    // Cleared before allocating, so that an early return leaves no released pointer for the next
    // call to release again.
    backBuffer = autoDepth = nullptr;
    D3DSURFACE_DESC desc;
    desc.Format = parameters.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : parameters.BackBufferFormat;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = parameters.MultiSampleType;
    // A size of zero becomes 1 and is written back, so 0 x 480 is reported in the parameters as 1
    // x 480.
    desc.Width = parameters.BackBufferWidth == 0 ? 1 : parameters.BackBufferWidth;
    desc.Height = parameters.BackBufferHeight == 0 ? 1 : parameters.BackBufferHeight;
    parameters.BackBufferWidth = desc.Width;
    parameters.BackBufferHeight = desc.Height;
    backBuffer =
        new (std::nothrow) d3d9_rec::RecSurface(shared, d3d9_rec::SurfaceKind::BackBuffer, desc,
                                                (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, false);
    if (backBuffer == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = backBuffer->Init();
    if (D3DFailed(hr)) return hr;
    if (parameters.EnableAutoDepthStencil) {
      // `desc` is reused: size, pool and multisampling must match the back buffer, so just format
      // and usage change.
      desc.Format = parameters.AutoDepthStencilFormat;
      desc.Usage = D3DUSAGE_DEPTHSTENCIL;
      autoDepth =
          new (std::nothrow) d3d9_rec::RecSurface(shared, d3d9_rec::SurfaceKind::DepthStencil, desc, false, false);
      if (autoDepth == nullptr) return E_OUTOFMEMORY;
      hr = autoDepth->Init();
      if (D3DFailed(hr)) return hr;
    }
    // Runs after both surfaces exist, so a failure above leaves the old bindings in place.
    ReleaseBindings();
    d3d9_rules::SetRef<IDirect3DSurface9>(targets[0], backBuffer);
    d3d9_rules::SetRef<IDirect3DSurface9>(depth, autoDepth);
    // The second argument matters because Direct3D enables depth testing by default when there is
    // an automatic depth surface.
    d3d9_rules::DefaultRenderStates(renderStates, autoDepth != nullptr);
    d3d9_recorder::DefaultSamplerStates(samplers);
    std::memset(vsConstants, 0, sizeof vsConstants);
    std::memset(psConstants, 0, sizeof psConstants);
    std::memset(clipPlane, 0, sizeof clipPlane);
    viewport = D3DVIEWPORT9{0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    scissor = D3D9Rect{0, 0, static_cast<std::int32_t>(desc.Width), static_cast<std::int32_t>(desc.Height)};
    return D3D_OK;
  }
};
