// The recording device: copies, targets, states, shaders and draws.

#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/level_storage.h"
#include "platform/d3d9/recorder/recorder.h"
#include "platform/d3d9/recorder/recorder_resources.h"
#include "platform/d3d9/recorder/recorder_state.h"

// --- copies -------------------------------------------------------------------

namespace d3d9_recorder {

// Yields null both for a null pointer and for a surface of another class, so callers need a single
// null test before using Desc() or Data().
d3d9_rec::RecSurface* AsSurface(IDirect3DSurface9* surface) { return dynamic_cast<d3d9_rec::RecSurface*>(surface); }

}  // namespace d3d9_recorder

// Copies pixels from a system memory surface to one in the default pool. A refused call is logged
// as well, with its error, so the log shows attempts and not just successes.
HRESULT RecorderDevice9::UpdateSurface(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                                       const D3D9Point* destPoint) {
  // Starts as a failure and turns to D3D_OK only after the copy has succeeded, so a failed check
  // needs no branch of its own.
  HRESULT hr = D3DERR_INVALIDCALL;
  d3d9_rec::RecSurface* from = d3d9_recorder::AsSurface(source);
  d3d9_rec::RecSurface* to = d3d9_recorder::AsSurface(dest);
  // The formats must be equal because the copy moves raw pixel data under one format and converts
  // nothing. The null tests come first, since the later ones dereference both surfaces.
  if (from != nullptr && to != nullptr && from->Desc().Pool == D3DPOOL_SYSTEMMEM &&
      to->Desc().Pool == D3DPOOL_DEFAULT && from->Desc().Format == to->Desc().Format &&
      from->Desc().MultiSampleType == D3DMULTISAMPLE_NONE && to->Desc().MultiSampleType == D3DMULTISAMPLE_NONE) {
    // A null rectangle means the whole source and a null point the top left corner of the
    // destination.
    const D3D9Rect rect = sourceRect ? *sourceRect : d3d9_rules::WholeRect(from->Desc());
    const D3D9Point point = destPoint ? *destPoint : D3D9Point{0, 0};
    D3D9Level* a = from->Data();
    D3D9Level* b = to->Data();
    // D3D9CopyRect has the last word: when it returns false, the call keeps its
    // D3DERR_INVALIDCALL.
    if (a != nullptr && b != nullptr && D3D9CopyRect(*a, rect, *b, point, from->Desc().Format)) hr = D3D_OK;
  }
  d3d9_rec::AddLog(*s_->shared, "UpdateSurface(%s, %s, %s, %s) = %s", d3d9_rec::ObjectName(source).c_str(),
                   sourceRect ? "rect" : "null", d3d9_rec::ObjectName(dest).c_str(), destPoint ? "point" : "null",
                   D3D9ErrorName(hr));
  return hr;
}

// Copies the pixels of a whole texture, with its faces and levels, from system memory to the
// default pool.
HRESULT RecorderDevice9::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  HRESULT hr = D3DERR_INVALIDCALL;
  d3d9_rec::TexCore* a = nullptr;
  d3d9_rec::TexCore* b = nullptr;
  // The three texture classes each hold their own TexCore and share no base that exposes it, so
  // each class is tried in turn. At most one cast matches, and `a` stays null for null or foreign
  // textures.
  if (auto* t = dynamic_cast<d3d9_rec::RecTexture*>(source)) a = &t->core;
  if (auto* t = dynamic_cast<d3d9_rec::RecCubeTexture*>(source)) a = &t->core;
  if (auto* t = dynamic_cast<d3d9_rec::RecVolumeTexture*>(source)) a = &t->core;
  if (auto* t = dynamic_cast<d3d9_rec::RecTexture*>(dest)) b = &t->core;
  if (auto* t = dynamic_cast<d3d9_rec::RecCubeTexture*>(dest)) b = &t->core;
  if (auto* t = dynamic_cast<d3d9_rec::RecVolumeTexture*>(dest)) b = &t->core;
  // GetType is compared as well because a TexCore does not say which class it sits in. The source
  // may have more levels than the destination: with 5 against 3, levels 0 to 2 are copied and the
  // rest ignored.
  if (a != nullptr && b != nullptr && source->GetType() == dest->GetType() && a->pool == D3DPOOL_SYSTEMMEM &&
      b->pool == D3DPOOL_DEFAULT && a->format == b->format && a->faces == b->faces && a->width == b->width &&
      a->height == b->height && a->depth == b->depth && a->levels >= b->levels) {
    hr = D3D_OK;
    // The test of hr ends the outer loop too, because the `break` below leaves just the level
    // loop. Levels copied before the failure keep their new contents.
    for (std::uint32_t f = 0; f < b->faces && hr == D3D_OK; ++f) {
      for (std::uint32_t l = 0; l < b->levels; ++l) {
        // Both levels need their bytes in place before the assignment below reads one and replaces
        // the other.
        if (!a->storage.EnsureBytes(f, l) || !b->storage.EnsureBytes(f, l)) {
          hr = E_OUTOFMEMORY;
          break;
        }
        // Copying the whole vector is enough: format and dimensions were found equal, so a level
        // has the same layout on both sides.
        b->storage.Level(f, l)->bytes = a->storage.Level(f, l)->bytes;
      }
    }
  }
  d3d9_rec::AddLog(*s_->shared, "UpdateTexture(%s, %s) = %s", d3d9_rec::ObjectName(source).c_str(),
                   d3d9_rec::ObjectName(dest).c_str(), D3D9ErrorName(hr));
  return hr;
}

// Reads a render target back into system memory. There are no rectangles to choose, so both
// surfaces must agree in size as well as format, and a multisampled source is refused.
HRESULT RecorderDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  HRESULT hr = D3DERR_INVALIDCALL;
  d3d9_rec::RecSurface* from = d3d9_recorder::AsSurface(renderTarget);
  d3d9_rec::RecSurface* to = d3d9_recorder::AsSurface(dest);
  if (from != nullptr && to != nullptr && (from->Desc().Usage & D3DUSAGE_RENDERTARGET) &&
      from->Desc().MultiSampleType == D3DMULTISAMPLE_NONE && to->Desc().Pool == D3DPOOL_SYSTEMMEM &&
      from->Desc().Format == to->Desc().Format && from->Desc().Width == to->Desc().Width &&
      from->Desc().Height == to->Desc().Height) {
    D3D9Level* a = from->Data();
    D3D9Level* b = to->Data();
    // The full source rectangle goes to the origin of the destination, which fits because the
    // sizes were compared above.
    if (a != nullptr && b != nullptr &&
        D3D9CopyRect(*a, d3d9_rules::WholeRect(from->Desc()), *b, {0, 0}, from->Desc().Format))
      hr = D3D_OK;
  }
  d3d9_rec::AddLog(*s_->shared, "GetRenderTargetData(%s, %s) = %s", d3d9_rec::ObjectName(renderTarget).c_str(),
                   d3d9_rec::ObjectName(dest).c_str(), D3D9ErrorName(hr));
  return hr;
}

// Copies between default pool surfaces with scaling. The filter has no influence on the pixels and
// appears just in the log.
HRESULT RecorderDevice9::StretchRect(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                                     const D3D9Rect* destRect, D3DTEXTUREFILTERTYPE filter) {
  HRESULT hr = D3DERR_INVALIDCALL;
  d3d9_rec::RecSurface* from = d3d9_recorder::AsSurface(source);
  d3d9_rec::RecSurface* to = d3d9_recorder::AsSurface(dest);
  // Fails comes first, so a pending injected failure is used up even if the arguments are invalid
  // too; when none is pending, hr keeps its D3DERR_INVALIDCALL. Source and destination must
  // differ, as an in-place copy could read pixels it has already overwritten. Compressed formats
  // are out because the loop below addresses single pixels.
  if (!s_->Fails("StretchRect", &hr) && from != nullptr && to != nullptr && from != to &&
      from->Desc().Pool == D3DPOOL_DEFAULT && to->Desc().Pool == D3DPOOL_DEFAULT &&
      from->Desc().Format == to->Desc().Format && !D3D9GetFormatInfo(from->Desc().Format).compressed) {
    const D3D9Rect a = sourceRect ? *sourceRect : d3d9_rules::WholeRect(from->Desc());
    const D3D9Rect b = destRect ? *destRect : d3d9_rules::WholeRect(to->Desc());
    D3D9Level* src = from->Data();
    D3D9Level* dst = to->Data();
    // Both rectangles must lie inside their surfaces, because the loops below do no clipping and
    // would run past the pixel data.
    const bool inside = d3d9_rules::RectInside(a, from->Desc()) && d3d9_rules::RectInside(b, to->Desc());
    if (inside && src != nullptr && dst != nullptr) {
      // Nearest-pixel scaling; the recorder does not filter.
      const std::uint32_t bpp = D3D9GetFormatInfo(from->Desc().Format).blockBytes;
      const std::int32_t sw = a.right - a.left, sh = a.bottom - a.top;
      const std::int32_t dw = b.right - b.left, dh = b.bottom - b.top;
      for (std::int32_t y = 0; y < dh; ++y) {
        // Scales the row number and rounds down. Shrinking 4 rows to 2 reads rows 0 and 2; growing
        // 2 to 4 reads 0, 0, 1, 1. As y stays below dh, the result stays below a.top + sh. The
        // 64-bit product cannot overflow, and with dh of 0 the loop never reaches the division.
        const std::int32_t sy = a.top + static_cast<std::int32_t>((static_cast<std::int64_t>(y) * sh) / dh);
        for (std::int32_t x = 0; x < dw; ++x) {
          const std::int32_t sx = a.left + static_cast<std::int32_t>((static_cast<std::int64_t>(x) * sw) / dw);
          // Rows are found by rowPitch and not by width times bpp, since a row may be longer than
          // its visible pixels.
          std::memcpy(
              dst->bytes.data() + static_cast<std::size_t>(b.top + y) * dst->rowPitch +
                  static_cast<std::size_t>(b.left + x) * bpp,
              src->bytes.data() + static_cast<std::size_t>(sy) * src->rowPitch + static_cast<std::size_t>(sx) * bpp,
              bpp);
        }
      }
      hr = D3D_OK;
    }
  }
  d3d9_rec::AddLog(*s_->shared, "StretchRect(%s, %s, %s, %s, %u) = %s", d3d9_rec::ObjectName(source).c_str(),
                   sourceRect ? "rect" : "null", d3d9_rec::ObjectName(dest).c_str(), destRect ? "rect" : "null", filter,
                   D3D9ErrorName(hr));
  return hr;
}

namespace d3d9_recorder {

// Fills a rectangle of a level with one colour; false for formats without a
// colour encoding here.
bool FillLevel(D3D9Level& level, D3DFORMAT format, const D3D9Rect& rect, D3DCOLOR color) {
  const std::uint32_t bpp = D3D9GetFormatInfo(format).blockBytes;
  // Four bytes hold the largest pixel that StoreColor writes; for R5G6B5 just the first two are
  // set and bpp copies no more than that.
  std::uint8_t pixel[4];
  if (!d3d9_recorder::StoreColor(format, color, pixel)) return false;
  // Clips to the level, so callers may pass rectangles that reach outside. {-5, 0, 10, 10} on an 8
  // x 8 level fills columns 0 to 7 and rows 0 to 7. An empty or inverted rectangle fills nothing
  // and still returns true.
  const std::int32_t left = std::max(0, rect.left), top = std::max(0, rect.top);
  const std::int32_t right = std::min<std::int32_t>(rect.right, static_cast<std::int32_t>(level.width));
  const std::int32_t bottom = std::min<std::int32_t>(rect.bottom, static_cast<std::int32_t>(level.height));
  for (std::int32_t y = top; y < bottom; ++y)
    for (std::int32_t x = left; x < right; ++x)
      std::memcpy(level.bytes.data() + static_cast<std::size_t>(y) * level.rowPitch + static_cast<std::size_t>(x) * bpp,
                  pixel, bpp);
  return true;
}

}  // namespace d3d9_recorder

// Fills part or all of a default pool surface. A rectangle that sticks out is clipped by FillLevel
// and not refused, unlike in StretchRect. A format that StoreColor cannot encode gives
// D3DERR_INVALIDCALL.
HRESULT RecorderDevice9::ColorFill(IDirect3DSurface9* surface, const D3D9Rect* rect, D3DCOLOR color) {
  HRESULT hr = D3DERR_INVALIDCALL;
  d3d9_rec::RecSurface* to = d3d9_recorder::AsSurface(surface);
  if (to != nullptr && to->Desc().Pool == D3DPOOL_DEFAULT) {
    D3D9Level* level = to->Data();
    if (level != nullptr &&
        d3d9_recorder::FillLevel(*level, to->Desc().Format, rect ? *rect : d3d9_rules::WholeRect(to->Desc()), color))
      hr = D3D_OK;
  }
  d3d9_rec::AddLog(*s_->shared, "ColorFill(%s, %s, 0x%08x) = %s", d3d9_rec::ObjectName(surface).c_str(),
                   rect ? "rect" : "null", color, D3D9ErrorName(hr));
  return hr;
}

// --- targets --------------------------------------------------------------------

HRESULT RecorderDevice9::SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecSurface* rec = d3d9_recorder::AsSurface(surface);
  // Target 0 must always have a surface, so null is accepted for the other slots alone. The cast
  // result is tested before Desc() because a foreign surface gives null. The index test also
  // guards the array access below.
  if (index >= D3D9_MAX_RENDER_TARGETS || (index == 0 && surface == nullptr) ||
      (surface != nullptr && (rec == nullptr || !(rec->Desc().Usage & D3DUSAGE_RENDERTARGET)))) {
    hr = D3DERR_INVALIDCALL;
  } else {
    d3d9_rules::SetRef(s_->targets[index], surface);
    if (index == 0) {
      // Direct3D resets the viewport and scissor to the new target.
      s_->viewport = D3DVIEWPORT9{0, 0, rec->Desc().Width, rec->Desc().Height, 0.0f, 1.0f};
      s_->scissor = d3d9_rules::WholeRect(rec->Desc());
    }
  }
  d3d9_rec::AddLog(*s_->shared, "SetRenderTarget(%u, %s) = %s", index, d3d9_rec::ObjectName(surface).c_str(),
                   D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface) {
  // The index is checked before the array is read. Unlike the setter, this call leaves no line in
  // the log.
  if (surface == nullptr || index >= D3D9_MAX_RENDER_TARGETS) return D3DERR_INVALIDCALL;
  return d3d9_rules::HandOutBound(s_->targets[index], surface);
}

HRESULT RecorderDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecSurface* rec = d3d9_recorder::AsSurface(surface);
  // Null is valid and detaches the depth surface. A refused surface leaves the previous binding as
  // it was.
  if (surface != nullptr && (rec == nullptr || !(rec->Desc().Usage & D3DUSAGE_DEPTHSTENCIL))) hr = D3DERR_INVALIDCALL;
  else d3d9_rules::SetRef(s_->depth, surface);
  d3d9_rec::AddLog(*s_->shared, "SetDepthStencilSurface(%s) = %s", d3d9_rec::ObjectName(surface).c_str(),
                   D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  // Logged before the argument check, so a call with a null pointer shows up too, though without
  // its result.
  d3d9_rec::AddLog(*s_->shared, "GetDepthStencilSurface()");
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  return d3d9_rules::HandOutBound(s_->depth, surface);
}

HRESULT RecorderDevice9::BeginScene() {
  // The result is taken from the flag before it is set. A second BeginScene without EndScene
  // therefore reports an error, yet the scene stays open and one EndScene closes it.
  const HRESULT hr = s_->inScene ? D3DERR_INVALIDCALL : D3D_OK;
  s_->inScene = true;
  d3d9_rec::AddLog(*s_->shared, "BeginScene() = %s", D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::EndScene() {
  // As in BeginScene, the old flag decides the result; an EndScene without an open scene fails and
  // changes nothing.
  const HRESULT hr = s_->inScene ? D3D_OK : D3DERR_INVALIDCALL;
  s_->inScene = false;
  d3d9_rec::AddLog(*s_->shared, "EndScene() = %s", D3D9ErrorName(hr));
  return hr;
}

// Checks the request against the bound surfaces, then writes the colour into the pixels of the
// bound targets. Depth and stencil values are checked for a fitting surface and logged, but no
// depth pixels are written.
HRESULT RecorderDevice9::Clear(std::uint32_t rectCount, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR color,
                               float z, std::uint32_t stencil) {
  HRESULT hr = D3D_OK;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && s_->depth == nullptr) hr = D3DERR_INVALIDCALL;
  // Clearing stencil needs a depth format with stencil bits. The null test avoids calling into a
  // missing surface, a case that the line above has already turned into an error.
  if ((flags & D3DCLEAR_STENCIL) && s_->depth != nullptr) {
    D3DSURFACE_DESC desc;
    s_->depth->GetDesc(&desc);
    if (!D3D9GetFormatInfo(desc.Format).stencil) hr = D3DERR_INVALIDCALL;
  }
  // Colour is written only if the checks passed, so a refused combination of flags leaves the
  // targets untouched.
  if (hr == D3D_OK && (flags & D3DCLEAR_TARGET)) {
    // Clears honour the viewport, as in Direct3D.
    const D3D9Rect view{static_cast<std::int32_t>(s_->viewport.X), static_cast<std::int32_t>(s_->viewport.Y),
                        static_cast<std::int32_t>(s_->viewport.X + s_->viewport.Width),
                        static_cast<std::int32_t>(s_->viewport.Y + s_->viewport.Height)};
    // Walks the slots and skips the empty ones, so several bound targets are cleared by one call.
    for (IDirect3DSurface9* target : s_->targets) {
      d3d9_rec::RecSurface* rec = d3d9_recorder::AsSurface(target);
      if (rec == nullptr) continue;
      D3D9Level* level = rec->Data();
      if (level == nullptr) continue;
      // Without rectangles the whole viewport is cleared, whether the count is zero or the pointer
      // is null.
      if (rectCount == 0 || rects == nullptr) {
        d3d9_recorder::FillLevel(*level, rec->Desc().Format, view, color);
      } else {
        for (std::uint32_t i = 0; i < rectCount; ++i) {
          // Intersects the rectangle with the viewport: {50, 50, 200, 80} in a view of {0, 0, 100,
          // 100} becomes {50, 50, 100, 80}. If they do not meet, right ends up at or below left,
          // or bottom at or below top, and FillLevel writes nothing.
          const D3D9Rect r{std::max(rects[i].x1, view.left), std::max(rects[i].y1, view.top),
                           std::min(rects[i].x2, view.right), std::min(rects[i].y2, view.bottom)};
          d3d9_recorder::FillLevel(*level, rec->Desc().Format, r, color);
        }
      }
    }
  }
  d3d9_rec::AddLog(*s_->shared, "Clear(%u, 0x%x, 0x%08x, %g, %u) = %s", rectCount, flags, color, double(z), stencil,
                   D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  // Stored as given, without comparison with the target's size; it later limits the area that
  // Clear fills, where FillLevel clips it to the level.
  s_->viewport = *viewport;
  d3d9_rec::AddLog(*s_->shared, "SetViewport(%u, %u, %u, %u, %g, %g)", viewport->X, viewport->Y, viewport->Width,
                   viewport->Height, double(viewport->MinZ), double(viewport->MaxZ));
  return D3D_OK;
}

HRESULT RecorderDevice9::GetViewport(D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = s_->viewport;
  return D3D_OK;
}

HRESULT RecorderDevice9::SetScissorRect(const D3D9Rect* rect) {
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  // Lasts until the next successful SetRenderTarget for index 0, which resets it to the full
  // surface.
  s_->scissor = *rect;
  d3d9_rec::AddLog(*s_->shared, "SetScissorRect(%d, %d, %d, %d)", rect->left, rect->top, rect->right, rect->bottom);
  return D3D_OK;
}

HRESULT RecorderDevice9::GetScissorRect(D3D9Rect* rect) {
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  *rect = s_->scissor;
  return D3D_OK;
}

// --- states ---------------------------------------------------------------------

HRESULT RecorderDevice9::SetClipPlane(std::uint32_t index, const float* plane) {
  // There is storage for one plane, so index 0 is the only one accepted.
  if (index != 0 || plane == nullptr) return D3DERR_INVALIDCALL;
  // sizeof applies to the array member, so four floats are copied and `plane` must point to at
  // least that many.
  std::memcpy(s_->clipPlane, plane, sizeof s_->clipPlane);
  d3d9_rec::AddLog(*s_->shared, "SetClipPlane(0, %g, %g, %g, %g)", double(plane[0]), double(plane[1]), double(plane[2]),
                   double(plane[3]));
  return D3D_OK;
}

HRESULT RecorderDevice9::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
  // Guards the array access. An invalid state returns before logging, so the log holds just the
  // calls that took effect.
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  // Values are stored as raw 32 bits. States that carry a float arrive as its bit pattern, so 1.0f
  // is logged as 1065353216.
  s_->renderStates[state] = value;
  d3d9_rec::AddLog(*s_->shared, "SetRenderState(%u, %u)", state, value);
  return D3D_OK;
}

HRESULT RecorderDevice9::GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) {
  if (state >= D3DRS_COUNT || value == nullptr) return D3DERR_INVALIDCALL;
  *value = s_->renderStates[state];
  return D3D_OK;
}

HRESULT RecorderDevice9::SetTexture(std::uint32_t stage, IDirect3DBaseTexture9* texture) {
  if (stage >= D3D9_MAX_SAMPLERS) return D3DERR_INVALIDCALL;
  // SetRef replaces the texture in the slot; a null texture leaves the slot empty.
  d3d9_rules::SetRef(s_->textures[stage], texture);
  d3d9_rec::AddLog(*s_->shared, "SetTexture(%u, %s)", stage, d3d9_rec::ObjectName(texture).c_str());
  return D3D_OK;
}

HRESULT RecorderDevice9::SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value) {
  // Both indexes are checked because together they address the two-dimensional sampler table.
  if (stage >= D3D9_MAX_SAMPLERS || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  s_->samplers[stage][type] = value;
  d3d9_rec::AddLog(*s_->shared, "SetSamplerState(%u, %u, %u)", stage, type, value);
  return D3D_OK;
}

HRESULT RecorderDevice9::GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t* value) {
  if (stage >= D3D9_MAX_SAMPLERS || type >= D3DSAMP_COUNT || value == nullptr) return D3DERR_INVALIDCALL;
  *value = s_->samplers[stage][type];
  return D3D_OK;
}

// --- vertex input and shaders -------------------------------------------------

HRESULT RecorderDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  // Null is accepted here, but draws then fail, because StreamsHold needs a declaration to know
  // what is read.
  d3d9_rules::SetRef(s_->declaration, decl);
  d3d9_rec::AddLog(*s_->shared, "SetVertexDeclaration(%s)", d3d9_rec::ObjectName(decl).c_str());
  return D3D_OK;
}

HRESULT RecorderDevice9::SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t offset,
                                         std::uint32_t stride) {
  if (stream >= D3D9_MAX_STREAMS) return D3DERR_INVALIDCALL;
  d3d9_rules::SetRef(s_->streams[stream], buffer);
  // Offset and stride are stored without being compared with the buffer; whether the vertices fit
  // is decided at draw time, when their number is known.
  s_->streamOffsets[stream] = offset;
  s_->streamStrides[stream] = stride;
  d3d9_rec::AddLog(*s_->shared, "SetStreamSource(%u, %s, %u, %u)", stream, d3d9_rec::ObjectName(buffer).c_str(), offset,
                   stride);
  return D3D_OK;
}

HRESULT RecorderDevice9::SetIndices(IDirect3DIndexBuffer9* buffer) {
  // The index size is not logged or kept here; DrawIndexedPrimitive takes it from the buffer's own
  // format.
  d3d9_rules::SetRef(s_->indices, buffer);
  d3d9_rec::AddLog(*s_->shared, "SetIndices(%s)", d3d9_rec::ObjectName(buffer).c_str());
  return D3D_OK;
}

HRESULT RecorderDevice9::SetVertexShader(IDirect3DVertexShader9* shader) {
  HRESULT hr = D3D_OK;
  // An injected failure puts its code into hr and skips the binding, so the earlier shader stays
  // in place, as a caller would expect after an error.
  if (!s_->Fails("SetVertexShader", &hr)) d3d9_rules::SetRef(s_->vertexShader, shader);
  d3d9_rec::AddLog(*s_->shared, "SetVertexShader(%s) = %s", d3d9_rec::ObjectName(shader).c_str(), D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
  HRESULT hr = D3D_OK;
  // Uses its own key in the failure table, so pixel and vertex shader failures can be injected
  // independently.
  if (!s_->Fails("SetPixelShader", &hr)) d3d9_rules::SetRef(s_->pixelShader, shader);
  d3d9_rec::AddLog(*s_->shared, "SetPixelShader(%s) = %s", d3d9_rec::ObjectName(shader).c_str(), D3D9ErrorName(hr));
  return hr;
}

namespace d3d9_recorder {

// Writes constants into a register file and logs the call under `method`.
HRESULT StoreConstants(RecorderDevice9::State& s, const char* method, float* file, std::uint32_t registers,
                       std::uint32_t start, const float* data, std::uint32_t count) {
  // Has to come before the copy, which does no checking of its own. Failed calls are logged with
  // the error, successful ones without a result.
  if (!d3d9_rules::ConstantRangeValid(data, start, count, registers)) {
    d3d9_rec::AddLog(*s.shared, "%s(%u, %u) = D3DERR_INVALIDCALL", method, start, count);
    return D3DERR_INVALIDCALL;
  }
  // A register is four floats. With start 2 and count 3, 48 bytes go to floats 8 to 19 of the
  // file.
  std::memcpy(file + start * 4, data, sizeof(float) * 4 * count);
  d3d9_rec::AddLog(*s.shared, "%s(%u, %u)", method, start, count);
  return D3D_OK;
}

}  // namespace d3d9_recorder

HRESULT RecorderDevice9::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
  // The log name, register file and its size must belong together, as the size is the limit for
  // the range check.
  return d3d9_recorder::StoreConstants(*s_, "SetVertexShaderConstantF", s_->vsConstants, D3D9_VS_CONSTANT_COUNT, start,
                                       data, count);
}

HRESULT RecorderDevice9::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
  return d3d9_recorder::StoreConstants(*s_, "SetPixelShaderConstantF", s_->psConstants, D3D9_PS_CONSTANT_COUNT, start,
                                       data, count);
}

// --- drawing ----------------------------------------------------------------------

namespace d3d9_recorder {

// The vertices [first, first + count) must lie inside every stream the
// declaration reads, up to the last byte of each element.
bool StreamsHold(const RecorderDevice9::State& s, std::int64_t first, std::int64_t count) {
  auto* decl = dynamic_cast<d3d9_rec::RecDeclaration*>(s.declaration);
  // Without a declaration it is unknown which streams are read, so the draw is refused.
  if (decl == nullptr) return false;
  for (const D3DVERTEXELEMENT9& e : decl->elements) {
    // Stream 0xFF is the end marker of a declaration. The loop must stop before using it, as it is
    // no index into the stream table.
    if (e.Stream == 0xFF) break;
    auto* buffer = dynamic_cast<d3d9_rec::RecBuffer*>(s.streams[e.Stream]);
    // A declared stream needs a bound buffer that is not locked, and this holds even for a draw
    // without vertices.
    if (buffer == nullptr || buffer->locked) return false;
    if (count == 0) continue;
    // End of this element in the last vertex. Three vertices from 0 with stride 20 and an 8-byte
    // element at offset 12 need 2 * 20 + 12 + 8 = 60 bytes. The full stride is not required of the
    // last vertex: a 12-byte element at offset 0 needs just 52.
    const std::int64_t end = (first + count - 1) * s.streamStrides[e.Stream] + s.streamOffsets[e.Stream] + e.Offset +
                             d3d9_rules::ElementBytes(e.Type);
    if (first < 0 || end > static_cast<std::int64_t>(buffer->bytes.size())) return false;
  }
  return true;
}

}  // namespace d3d9_recorder

// Draws no pixels: it checks that the bound streams hold the vertices and logs the call.
// VertexCount turns the primitive count into the number of vertices for the given type.
HRESULT RecorderDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  HRESULT hr = D3D_OK;
  if (!d3d9_recorder::StreamsHold(*s_, startVertex, d3d9_rules::VertexCount(type, primitiveCount)))
    hr = D3DERR_INVALIDCALL;
  d3d9_rec::AddLog(*s_->shared, "DrawPrimitive(%u, %u, %u) = %s", type, startVertex, primitiveCount, D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t minIndex,
                                              std::uint32_t vertexCount, std::uint32_t startIndex,
                                              std::uint32_t primitiveCount) {
  HRESULT hr = D3D_OK;
  auto* indices = dynamic_cast<d3d9_rec::RecBuffer*>(s_->indices);
  // Indices take 4 bytes in D3DFMT_INDEX32 and otherwise 2. The null test is needed because the
  // check for a missing buffer comes later.
  const std::uint64_t indexBytes = indices && indices->format == D3DFMT_INDEX32 ? 4 : 2;
  // The null test must stay first, as the other operands use the buffer. The index range is
  // computed in 64 bits so that a large startIndex cannot wrap: 12 indices of 2 bytes from index 6
  // need (6 + 12) * 2 = 36 bytes. The index values are not read; the vertex range comes from the
  // arguments, so base -4 with minIndex 4 starts at vertex 0.
  if (indices == nullptr || indices->locked ||
      (static_cast<std::uint64_t>(startIndex) + d3d9_rules::VertexCount(type, primitiveCount)) * indexBytes >
          indices->bytes.size() ||
      !d3d9_recorder::StreamsHold(*s_, static_cast<std::int64_t>(baseVertex) + minIndex, vertexCount))
    hr = D3DERR_INVALIDCALL;
  d3d9_rec::AddLog(*s_->shared, "DrawIndexedPrimitive(%u, %d, %u, %u, %u, %u) = %s", type, baseVertex, minIndex,
                   vertexCount, startIndex, primitiveCount, D3D9ErrorName(hr));
  return hr;
}
