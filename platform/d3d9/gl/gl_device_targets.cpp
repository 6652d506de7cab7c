// The GL device: copies between resources, render targets and clears.

#include <algorithm>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_device_state.h"
#include "platform/d3d9/gl/gl_formats.h"
#include "platform/d3d9/gl/gl_resources.h"

namespace d3d9_gl {

// ===========================================================================
// Copies

bool GlDevice::AttachForCopy(GLuint fbo, GlSurface* surface) {
  // Prepares one of the two copy framebuffers for a single surface, and returns true only if GL
  // reports it complete. The framebuffers are reused, so both the colour and the depth-stencil
  // attachment are emptied first; a leftover from the previous copy could otherwise take part in
  // this one. A null surface therefore just detaches and returns false.
  const GLenum colour = GL_COLOR_ATTACHMENT0;
  glNamedFramebufferTexture(fbo, colour, 0, 0);
  glNamedFramebufferRenderbuffer(fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  if (surface == nullptr) return false;
  const bool depth = surface->Gl() != nullptr && surface->Gl()->depth;
  // A depth format without stencil must use the depth-only point, since attaching it as
  // depth-stencil leaves the framebuffer incomplete.
  const GLenum attachment =
      depth ? (surface->Gl()->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : colour;
  if (surface->Renderbuffer() != 0) {
    glNamedFramebufferRenderbuffer(fbo, attachment, GL_RENDERBUFFER, surface->Renderbuffer());
  } else if (surface->Texture() != 0) {
    // A layer of 0 or more selects one slice or cube face; a negative layer means the texture is
    // attached as a plain level.
    if (surface->Layer() >= 0)
      glNamedFramebufferTextureLayer(fbo, attachment, surface->Texture(), surface->Level(), surface->Layer());
    else glNamedFramebufferTexture(fbo, attachment, surface->Texture(), surface->Level());
  } else {
    return false;
  }
  // Depth copies have no colour image, so the colour buffer selection is switched to GL_NONE, and
  // back again for the next colour copy.
  if (fbo == copyReadFbo) glNamedFramebufferReadBuffer(fbo, depth ? GL_NONE : colour);
  else glNamedFramebufferDrawBuffer(fbo, depth ? GL_NONE : colour);
  return glCheckNamedFramebufferStatus(fbo, fbo == copyReadFbo ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER) ==
         GL_FRAMEBUFFER_COMPLETE;
}

namespace gl_device {

// Sends a rectangle of CPU data into the GL side of a surface at `point`.
bool UploadRect(GlSurface* dest, const D3D9Level& source, const D3D9Rect& rect, D3D9Point point, D3DFORMAT format) {
  // Cuts the rectangle out into a tightly packed staging level, then uploads that, so GL never has
  // to know the row pitch of the source. Only texture-backed surfaces can be written this way;
  // renderbuffers give false. The caller checks beforehand that both rectangles fit.
  const GLuint texture = dest->Texture();
  if (texture == 0 || dest->Renderbuffer() != 0) return false;
  D3D9LevelStorage staging;
  // The staging level is just the size of the rectangle: (16,8)-(48,24) gives 32 by 16.
  const std::uint32_t w = static_cast<std::uint32_t>(rect.right - rect.left);
  const std::uint32_t h = static_cast<std::uint32_t>(rect.bottom - rect.top);
  if (D3DFailed(staging.Allocate(format, w, h, 1, 1, 1))) return false;
  D3D9Level& tight = *staging.Level(0, 0);
  if (!D3D9CopyRect(source, rect, tight, {0, 0}, format)) return false;
  const GlFormat* gl = dest->Gl();
  const GLint layer = dest->Layer();
  // Block-compressed data has its own upload calls, which take the byte count and the internal
  // format in place of a format and type pair.
  if (gl->compressed) {
    const GLsizei size = static_cast<GLsizei>(tight.bytes.size());
    if (layer >= 0)
      glCompressedTextureSubImage3D(texture, dest->Level(), point.x, point.y, layer, static_cast<GLsizei>(w),
                                    static_cast<GLsizei>(h), 1, gl->internalFormat, size, tight.bytes.data());
    else
      glCompressedTextureSubImage2D(texture, dest->Level(), point.x, point.y, static_cast<GLsizei>(w),
                                    static_cast<GLsizei>(h), gl->internalFormat, size, tight.bytes.data());
  } else if (layer >= 0) {
    glTextureSubImage3D(texture, dest->Level(), point.x, point.y, layer, static_cast<GLsizei>(w),
                        static_cast<GLsizei>(h), 1, gl->format, gl->type, tight.bytes.data());
  } else {
    glTextureSubImage2D(texture, dest->Level(), point.x, point.y, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                        gl->format, gl->type, tight.bytes.data());
  }
  return true;
}

}  // namespace gl_device

HRESULT GlDevice::UpdateSurface(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                                const D3D9Point* destPoint) {
  // Makes this device's context current before the GL calls below; the other methods that issue GL
  // work open the same way.
  Activate();
  GlSurface* from = gl_device::AsSurface(source);
  GlSurface* to = gl_device::AsSurface(dest);
  // Copies go from system memory to default pool surfaces of the same format, without scaling or
  // multisampling.
  if (from == nullptr || to == nullptr || from->Desc().Pool != D3DPOOL_SYSTEMMEM ||
      to->Desc().Pool != D3DPOOL_DEFAULT || from->Desc().Format != to->Desc().Format ||
      to->Desc().MultiSampleType != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  const D3D9Rect rect = sourceRect ? *sourceRect : d3d9_rules::WholeRect(from->Desc());
  const D3D9Point point = destPoint ? *destPoint : D3D9Point{0, 0};
  D3D9Level* data = from->CpuData();
  if (data == nullptr || !d3d9_rules::RectInside(rect, from->Desc())) return D3DERR_INVALIDCALL;
  // The copy keeps its size, so the target follows from the point: (16,8)-(48,24) sent to (100,50)
  // covers (100,50)-(132,66).
  const D3D9Rect target{point.x, point.y, point.x + rect.right - rect.left, point.y + rect.bottom - rect.top};
  if (!d3d9_rules::RectInside(target, to->Desc())) return D3DERR_INVALIDCALL;
  // A destination that also keeps its pixels on the CPU gets the same rectangle there, so the two
  // copies agree.
  if (D3D9Level* mirror = to->CpuData()) D3D9CopyRect(*data, rect, *mirror, point, from->Desc().Format);
  if (!gl_device::UploadRect(to, *data, rect, point, from->Desc().Format)) return D3DERR_INVALIDCALL;
  // More GL levels than Direct3D levels means the texture has a chain the application cannot fill
  // itself, so it is rebuilt from the new pixels.
  if (to->Core() != nullptr && to->Core()->glLevels > to->Core()->levels) to->Core()->GenerateMips();
  return D3D_OK;
}

HRESULT GlDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  Activate();
  GlTexCore* a = gl_device::CoreOf(source);
  GlTexCore* b = gl_device::CoreOf(dest);
  // The top levels must match in size, so equal level numbers match too. The source may have more
  // levels than the destination, and the extra ones are ignored: with 5 against 3, levels 0 to 2
  // are copied.
  if (a == nullptr || b == nullptr || source->GetType() != dest->GetType() || a->pool != D3DPOOL_SYSTEMMEM ||
      b->pool != D3DPOOL_DEFAULT || a->format != b->format || a->width != b->width || a->height != b->height ||
      a->depth != b->depth || a->levels < b->levels)
    return D3DERR_INVALIDCALL;
  for (std::uint32_t f = 0; f < b->faces; ++f) {
    for (std::uint32_t l = 0; l < b->levels; ++l) {
      // Makes sure the source level has its bytes before they are read. On failure the levels
      // already handled stay updated.
      if (!a->cpu.EnsureBytes(f, l)) return E_OUTOFMEMORY;
      const D3D9Level& level = *a->cpu.Level(f, l);
      // The CPU copy is refreshed only if the destination keeps one and its storage can be had;
      // the GL upload goes ahead in either case.
      if (b->hasCpu && b->cpu.EnsureBytes(f, l)) b->cpu.Level(f, l)->bytes = level.bytes;
      b->Upload(f, l, level);
    }
  }
  if (b->glLevels > b->levels) b->GenerateMips();
  return D3D_OK;
}

HRESULT GlDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  Activate();
  GlSurface* from = gl_device::AsSurface(renderTarget);
  GlSurface* to = gl_device::AsSurface(dest);
  // The read below does not resolve, convert or scale, so multisampled sources and differing
  // formats or sizes are refused.
  if (from == nullptr || to == nullptr || !(from->Desc().Usage & D3DUSAGE_RENDERTARGET) ||
      from->Desc().MultiSampleType != D3DMULTISAMPLE_NONE || to->Desc().Pool != D3DPOOL_SYSTEMMEM ||
      from->Desc().Format != to->Desc().Format || from->Desc().Width != to->Desc().Width ||
      from->Desc().Height != to->Desc().Height || from->Texture() == 0)
    return D3DERR_INVALIDCALL;
  D3D9Level* data = to->CpuData();
  if (data == nullptr) return D3DERR_INVALIDCALL;
  const GlFormat* gl = from->Gl();
  const GLint layer = from->Layer();
  // Reads the texture directly, without a framebuffer. A surface with no layer uses z offset 0,
  // and the depth of 1 limits the read to one slice. The buffer size is passed so that GL raises
  // an error instead of writing past the end. The call returns once the pixels are in client
  // memory, so it waits for earlier rendering to that texture.
  glGetTextureSubImage(from->Texture(), from->Level(), 0, 0, layer >= 0 ? layer : 0,
                       static_cast<GLsizei>(from->Desc().Width), static_cast<GLsizei>(from->Desc().Height), 1,
                       gl->format, gl->type, static_cast<GLsizei>(data->bytes.size()), data->bytes.data());
  return D3D_OK;
}

HRESULT GlDevice::StretchRect(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                              const D3D9Rect* destRect, D3DTEXTUREFILTERTYPE filter) {
  Activate();
  GlSurface* from = gl_device::AsSurface(source);
  GlSurface* to = gl_device::AsSurface(dest);
  // Colour copies only to colour and depth only to depth, between two different surfaces.
  // Compressed formats are refused because they cannot be framebuffer attachments.
  if (from == nullptr || to == nullptr || from == to || from->Desc().Pool != D3DPOOL_DEFAULT ||
      to->Desc().Pool != D3DPOOL_DEFAULT || from->Gl() == nullptr || to->Gl() == nullptr || from->Gl()->compressed ||
      to->Gl()->compressed || from->Gl()->depth != to->Gl()->depth || to->Desc().MultiSampleType != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  const D3D9Rect a = sourceRect ? *sourceRect : d3d9_rules::WholeRect(from->Desc());
  const D3D9Rect b = destRect ? *destRect : d3d9_rules::WholeRect(to->Desc());
  if (!d3d9_rules::RectInside(a, from->Desc()) || !d3d9_rules::RectInside(b, to->Desc())) return D3DERR_INVALIDCALL;
  const bool depth = from->Gl()->depth;
  // Multisampled sources resolve only at their own size.
  if (from->Desc().MultiSampleType != D3DMULTISAMPLE_NONE &&
      (a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top))
    return D3DERR_INVALIDCALL;
  // Tested after validation, so a bad call still fails while drawing to the window is being
  // discarded.
  if (IsWindowPixelWorkDiscarded() && to == s_->backBuffer) return D3D_OK;
  if (!AttachForCopy(copyReadFbo, from) || !AttachForCopy(copyDrawFbo, to)) return D3DERR_INVALIDCALL;
  // A blit obeys the scissor test, so a rectangle left over from drawing would clip the copy. The
  // group is marked so that the application's setting is put back later.
  gl_device::SetCapability(GL_SCISSOR_TEST, s_->gl.scissorTest, false);
  s_->dirty |= gl_device::kScissor;
  const bool scaled = a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top;
  // Stencil is copied along with depth only when both surfaces have it.
  const GLbitfield mask =
      depth ? (GL_DEPTH_BUFFER_BIT | (from->Gl()->stencil && to->Gl()->stencil ? GL_STENCIL_BUFFER_BIT : 0))
            : GL_COLOR_BUFFER_BIT;
  // GL accepts only GL_NEAREST for depth and stencil blits, and filtering has no use at equal
  // size. A 64 by 64 colour source with D3DTEXF_LINEAR is therefore filtered into 32 by 32, but
  // copied with GL_NEAREST into 64 by 64.
  glBlitNamedFramebuffer(
      copyReadFbo, copyDrawFbo, a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom, mask,
      (!depth && scaled && filter != D3DTEXF_POINT && filter != D3DTEXF_NONE) ? GL_LINEAR : GL_NEAREST);
  if (to->Core() != nullptr && to->Core()->glLevels > to->Core()->levels) to->Core()->GenerateMips();
  return D3D_OK;
}

HRESULT GlDevice::ColorFill(IDirect3DSurface9* surface, const D3D9Rect* rect, D3DCOLOR color) {
  Activate();
  GlSurface* to = gl_device::AsSurface(surface);
  // Depth and compressed surfaces are refused, as the fill is done with a colour clear of a
  // framebuffer.
  if (to == nullptr || to->Desc().Pool != D3DPOOL_DEFAULT || to->Gl() == nullptr || to->Gl()->depth ||
      to->Gl()->compressed)
    return D3DERR_INVALIDCALL;
  const D3D9Rect r = rect ? *rect : d3d9_rules::WholeRect(to->Desc());
  if (!d3d9_rules::RectInside(r, to->Desc())) return D3DERR_INVALIDCALL;
  if (IsWindowPixelWorkDiscarded() && to == s_->backBuffer) return D3D_OK;
  // D3DCOLOR is packed as alpha, red, green, blue from the top byte down. 0x80FF4000 gives red
  // 1.0, green 64/255 (about 0.25), blue 0 and alpha 128/255 (about 0.5).
  const float rgba[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         ((color >> 24) & 0xFF) / 255.0f};
  if (to->Renderbuffer() != 0 || to->Texture() != 0) {
    if (!AttachForCopy(copyDrawFbo, to)) return D3DERR_INVALIDCALL;
    // The clear takes no rectangle, so the scissor limits it to r. It also obeys the colour mask
    // of draw buffer 0, which is opened for the same reason that the scissor is set.
    gl_device::SetCapability(GL_SCISSOR_TEST, s_->gl.scissorTest, true);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearNamedFramebufferfv(copyDrawFbo, GL_COLOR, 0, rgba);
    // The scissor rectangle and colour mask now differ from the application's, and neither has a
    // shadow value, so both groups must be marked.
    s_->dirty |= gl_device::kScissor | gl_device::kColorMask;
  } else {
    return D3DERR_INVALIDCALL;
  }
  if (to->Core() != nullptr && to->Core()->glLevels > to->Core()->levels) to->Core()->GenerateMips();
  return D3D_OK;
}

// ===========================================================================
// Targets

HRESULT GlDevice::SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface) {
  Activate();
  GlSurface* rec = gl_device::AsSurface(surface);
  // Slot 0 must hold a target, while the others may be emptied with null. The rec test refuses a
  // surface of another class, which the cast has turned into null.
  if (index >= D3D9_MAX_RENDER_TARGETS || (index == 0 && surface == nullptr) ||
      (surface != nullptr && (rec == nullptr || !(rec->Desc().Usage & D3DUSAGE_RENDERTARGET))))
    return D3DERR_INVALIDCALL;
  GlSurface* previous = s_->targets[index];
  if (previous != rec) {
    // Leaving a target with an automatic chain: its rendering is complete.
    if (previous != nullptr && previous->Core() != nullptr && previous->Core()->glLevels > previous->Core()->levels)
      previous->Core()->GenerateMips();
    // Comes after the mipmap step, because replacing the reference may be what ends the life of
    // the previous surface.
    d3d9_rules::SetRef(s_->targets[index], rec);
    s_->targetsDirty = true;
  }
  if (index == 0) {
    // Direct3D resets the viewport and scissor rectangle to the new target.
    s_->viewport = D3DVIEWPORT9{0, 0, rec->Desc().Width, rec->Desc().Height, 0.0f, 1.0f};
    // This runs even when the same surface is set again, so a custom viewport or scissor rectangle
    // is lost then too.
    s_->scissor = d3d9_rules::WholeRect(rec->Desc());
    s_->dirty |= gl_device::kViewport | gl_device::kScissor;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface) {
  if (surface == nullptr || index >= D3D9_MAX_RENDER_TARGETS) return D3DERR_INVALIDCALL;
  return d3d9_rules::HandOutBound(s_->targets[index], surface);
}

HRESULT GlDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  GlSurface* rec = gl_device::AsSurface(surface);
  // Null is allowed and unbinds the depth surface.
  if (surface != nullptr && (rec == nullptr || !(rec->Desc().Usage & D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
  if (s_->depth == rec) return D3D_OK;
  d3d9_rules::SetRef(s_->depth, rec);
  s_->targetsDirty = true;
  // ApplyTargets may change depthBits for the new surface, so the depth bias is marked as well.
  s_->dirty |= gl_device::kBias;
  return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  return d3d9_rules::HandOutBound(s_->depth, surface);
}

HRESULT GlDevice::BeginScene() {
  // Scenes do not nest: a second BeginScene without EndScene fails and leaves the first one open.
  if (s_->inScene) return D3DERR_INVALIDCALL;
  s_->inScene = true;
  return D3D_OK;
}

HRESULT GlDevice::EndScene() {
  if (!s_->inScene) return D3DERR_INVALIDCALL;
  s_->inScene = false;
  return D3D_OK;
}

// Brings the drawing framebuffer in line with the bound surfaces, touching only attachments whose
// serial differs from the recorded one. Serial 0 stands for an empty slot.
void GlDevice::ApplyTargets() {
  State& s = *s_;
  s.targetsDirty = false;
  GLenum buffers[D3D9_MAX_RENDER_TARGETS];
  bool buffersChanged = false;
  for (std::uint32_t i = 0; i < D3D9_MAX_RENDER_TARGETS; ++i) {
    GlSurface* target = s.targets[i];
    const std::uint64_t serial = target != nullptr ? target->serial : 0;
    // Empty slots get GL_NONE and keep their place, so output i still goes to target i. With slots
    // 0 and 2 bound, the list begins GL_COLOR_ATTACHMENT0, GL_NONE, GL_COLOR_ATTACHMENT2.
    buffers[i] = target != nullptr ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    if (s.attached[i] == serial) continue;
    buffersChanged = true;
    s.attached[i] = serial;
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
    if (target == nullptr) {
      glNamedFramebufferTexture(s.fbo, attachment, 0, 0);
    } else if (target->Renderbuffer() != 0) {
      glNamedFramebufferRenderbuffer(s.fbo, attachment, GL_RENDERBUFFER, target->Renderbuffer());
    } else if (target->Layer() >= 0) {
      glNamedFramebufferTextureLayer(s.fbo, attachment, target->Texture(), target->Level(), target->Layer());
    } else {
      glNamedFramebufferTexture(s.fbo, attachment, target->Texture(), target->Level());
    }
  }
  // An entry changes only when a slot is filled or emptied, which also changes its serial, so an
  // unchanged set needs no call.
  if (buffersChanged) glNamedFramebufferDrawBuffers(s.fbo, D3D9_MAX_RENDER_TARGETS, buffers);
  const std::uint64_t depthSerial = s.depth != nullptr ? s.depth->serial : 0;
  if (s.attached[D3D9_MAX_RENDER_TARGETS] != depthSerial) {
    s.attached[D3D9_MAX_RENDER_TARGETS] = depthSerial;
    // Both depth and stencil are detached first. Going from a depth-stencil surface to a
    // depth-only one would otherwise leave the old stencil attached.
    glNamedFramebufferRenderbuffer(s.fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (s.depth != nullptr) {
      const GLenum attachment = s.depth->Gl()->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
      if (s.depth->Renderbuffer() != 0)
        glNamedFramebufferRenderbuffer(s.fbo, attachment, GL_RENDERBUFFER, s.depth->Renderbuffer());
      else glNamedFramebufferTexture(s.fbo, attachment, s.depth->Texture(), s.depth->Level());
      s.depthBits = s.depth->Desc().Format == D3DFMT_D16 || s.depth->Desc().Format == D3DFMT_D16_LOCKABLE ? 16 : 24;
    }
  }
}

HRESULT GlDevice::Clear(std::uint32_t rectCount, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR color, float z,
                        std::uint32_t stencil) {
  Activate();
  State& s = *s_;
  // Clearing depth or stencil that is not there fails the whole call before any target is touched.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && s.depth == nullptr) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !s.depth->Gl()->stencil) return D3DERR_INVALIDCALL;
  // The clears below write to the drawing framebuffer, so pending target changes have to reach it
  // first.
  if (s.targetsDirty) ApplyTargets();
  if (WindowWorkDiscarded()) return D3D_OK;
  // Clears honour the viewport and, when enabled, the scissor rectangle.
  D3D9Rect area{static_cast<std::int32_t>(s.viewport.X), static_cast<std::int32_t>(s.viewport.Y),
                static_cast<std::int32_t>(s.viewport.X + s.viewport.Width),
                static_cast<std::int32_t>(s.viewport.Y + s.viewport.Height)};
  // The viewport does not limit GL clears, so it is intersected with the scissor rectangle here
  // and applied through glScissor. Viewport (0,0)-(800,600) and scissor (100,50)-(400,300) leave
  // (100,50)-(400,300).
  if (s.rs[D3DRS_SCISSORTESTENABLE]) {
    area.left = std::max(area.left, s.scissor.left);
    area.top = std::max(area.top, s.scissor.top);
    area.right = std::min(area.right, s.scissor.right);
    area.bottom = std::min(area.bottom, s.scissor.bottom);
  }
  const float rgba[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         ((color >> 24) & 0xFF) / 255.0f};
  gl_device::SetCapability(GL_SCISSOR_TEST, s.gl.scissorTest, true);
  // GL clears obey the colour, depth and stencil write masks, so all are opened, or a mask left
  // from drawing would hold back part of the clear.
  for (std::uint32_t i = 0; i < D3D9_MAX_RENDER_TARGETS; ++i) glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (s.gl.depthMask != 1) {
    // The depth mask has a shadow value, which must follow the direct GL call, or a later
    // comparison would take the old mask as still in place.
    s.gl.depthMask = 1;
    glDepthMask(GL_TRUE);
  }
  glStencilMask(0xFF);
  s.dirty |= gl_device::kScissor | gl_device::kColorMask | gl_device::kDepth | gl_device::kStencil;
  // Without rectangles, or with a null list, the loop runs once over the whole area.
  const std::uint32_t count = (rectCount == 0 || rects == nullptr) ? 1 : rectCount;
  for (std::uint32_t r = 0; r < count; ++r) {
    D3D9Rect box = area;
    if (rectCount != 0 && rects != nullptr) {
      // Continuing the example above, a rectangle of (300,200)-(900,700) is cut to
      // (300,200)-(400,300), which is 100 by 100.
      box.left = std::max(box.left, rects[r].x1);
      box.top = std::max(box.top, rects[r].y1);
      box.right = std::min(box.right, rects[r].x2);
      box.bottom = std::min(box.bottom, rects[r].y2);
    }
    // An empty intersection must be skipped: glScissor rejects a negative size and would keep the
    // previous rectangle for the clear.
    if (box.right <= box.left || box.bottom <= box.top) continue;
    glScissor(box.left, box.top, box.right - box.left, box.bottom - box.top);
    if (flags & D3DCLEAR_TARGET) {
      // The index is a draw buffer number, which ApplyTargets has tied to the colour attachment of
      // the same number.
      for (std::uint32_t i = 0; i < D3D9_MAX_RENDER_TARGETS; ++i)
        if (s.targets[i] != nullptr) glClearNamedFramebufferfv(s.fbo, GL_COLOR, static_cast<GLint>(i), rgba);
    }
    // Only the low eight bits count, so 0x1FF clears to 255.
    const GLint stencilValue = static_cast<GLint>(stencil & 0xFF);
    if ((flags & D3DCLEAR_ZBUFFER) && (flags & D3DCLEAR_STENCIL)) {
      // Clears both parts in one call, which suits packed depth-stencil storage better than two
      // separate clears.
      glClearNamedFramebufferfi(s.fbo, GL_DEPTH_STENCIL, 0, z, stencilValue);
    } else if (flags & D3DCLEAR_ZBUFFER) {
      glClearNamedFramebufferfv(s.fbo, GL_DEPTH, 0, &z);
    } else if (flags & D3DCLEAR_STENCIL) {
      glClearNamedFramebufferiv(s.fbo, GL_STENCIL, 0, &stencilValue);
    }
  }
  return D3D_OK;
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  // Stored as given, without clamping to the target; GL sees it only when the kViewport mark is
  // acted on, though Clear reads the stored value at once.
  s_->viewport = *viewport;
  s_->dirty |= gl_device::kViewport;
  return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = s_->viewport;
  return D3D_OK;
}

HRESULT GlDevice::SetScissorRect(const D3D9Rect* rect) {
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  // Setting the rectangle does not switch the test on. That depends on D3DRS_SCISSORTESTENABLE,
  // which shares the kScissor mark.
  s_->scissor = *rect;
  s_->dirty |= gl_device::kScissor;
  return D3D_OK;
}

HRESULT GlDevice::GetScissorRect(D3D9Rect* rect) {
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  *rect = s_->scissor;
  return D3D_OK;
}

}  // namespace d3d9_gl
