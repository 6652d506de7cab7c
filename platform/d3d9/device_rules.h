#pragma once
// Direct3D rules that both devices apply the same way: default states,
// primitive and vertex-element sizes, reference holding (internal).

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9_rules {

// Puts `value` into `slot`, taking a reference on the new object and
// dropping the one on the old (the new first, so that setting the same
// object again is safe).
template <class T>
inline void SetRef(T*& slot, T* value) {
  if (value != nullptr) value->AddRef();
  if (slot != nullptr) slot->Release();
  slot = value;
}

// Finishes creating `created` (null when it could not be allocated) with
// its Init(): hands it out through `out` on success, releases it otherwise.
template <class T, class Interface>
inline HRESULT InitAndHandOut(T* created, Interface** out) {
  if (created == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = created->Init();
  if (D3DFailed(hr)) {
    created->Release();
    return hr;
  }
  *out = created;
  return D3D_OK;
}

// The constants [start, start + count) fit in a file of `registers`
// registers and there is data to copy.
inline bool ConstantRangeValid(const float* data, std::uint32_t start, std::uint32_t count, std::uint32_t registers) {
  return data != nullptr && start <= registers && count <= registers - start;
}

// Device loss, as the phase a device is in (0 working, 1 lost, 2 lost and
// ready to reset) and the checks left before a lost device may be reset.
// Loses the device; with no checks left it may be reset at once.
void InjectLoss(int& lossPhase, std::uint32_t& lostChecksLeft, std::uint32_t lostChecks);
// What TestCooperativeLevel reports, counting one check of a lost device.
HRESULT TestCooperation(int& lossPhase, std::uint32_t& lostChecksLeft);

// The whole of a surface, as a rectangle.
inline D3D9Rect WholeRect(const D3DSURFACE_DESC& desc) {
  return D3D9Rect{0, 0, static_cast<std::int32_t>(desc.Width), static_cast<std::int32_t>(desc.Height)};
}

// The rectangle is not empty and lies inside the surface.
inline bool RectInside(const D3D9Rect& r, const D3DSURFACE_DESC& desc) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<std::uint32_t>(r.right) <= desc.Width && static_cast<std::uint32_t>(r.bottom) <= desc.Height;
}

// Hands out what a device slot holds, with a reference taken for the
// caller; D3DERR_NOTFOUND when the slot is empty.
template <class T, class Interface>
inline HRESULT HandOutBound(T* bound, Interface** out) {
  *out = bound;
  if (bound == nullptr) return D3DERR_NOTFOUND;
  bound->AddRef();
  return D3D_OK;
}

// The range a buffer lock covers: offset 0 and size 0 mean the whole
// buffer (`size` becomes its length); false when the range passes the end.
inline bool BufferLockRange(std::uint32_t offset, std::uint32_t& size, std::uint32_t length) {
  if (offset == 0 && size == 0) size = length;
  return static_cast<std::uint64_t>(offset) + size <= length;
}

// Vertices a draw of `primitives` primitives of the type reads.
inline std::uint32_t VertexCount(D3DPRIMITIVETYPE type, std::uint32_t primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
  }
  return 0;
}

// Bytes an element of the declaration type reads from its vertex.
inline std::uint32_t ElementBytes(std::uint8_t type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    default: return 4;
  }
}

// Direct3D's initial render states (those the layer supports).
void DefaultRenderStates(std::uint32_t* states, bool depth);

// Description of a render target or depth-stencil surface (`usage` tells
// which); such surfaces live in the default pool.
D3DSURFACE_DESC TargetDesc(D3DFORMAT format, std::uint32_t usage, D3DMULTISAMPLE_TYPE multiSample,
                           std::uint32_t multiSampleQuality, std::uint32_t width, std::uint32_t height);

// Descriptions of a vertex or index buffer of `size` bytes.
void VertexBufferDesc(std::uint32_t usage, D3DPOOL pool, std::uint32_t size, D3DVERTEXBUFFER_DESC* desc);
void IndexBufferDesc(D3DFORMAT format, std::uint32_t usage, D3DPOOL pool, std::uint32_t size,
                     D3DINDEXBUFFER_DESC* desc);

// Copies a declaration (with its end marker) out as GetDeclaration gives
// it: the count always, the elements when `out` is given.
HRESULT CopyDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, D3DVERTEXELEMENT9* out, std::uint32_t* count);

}  // namespace d3d9_rules
