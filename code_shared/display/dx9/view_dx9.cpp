/*
 * Drives one render view on the device, from binding its targets to the work after its last draw.
 * Begin fetches the device, binds the colour target, enters the pass and then binds depth and
 * viewport. SetPass switches fixed states between draws and finishes the pass before it. End drops
 * bindings, then resolves a texture target or runs the post stages on the window, and marks the
 * view inactive. The constructors share FinishConstruction, which makes depth surfaces through the
 * same OnDeviceReset that serves a device reset.
 */
#include "code_shared/display/dx9/view_dx9.h"

#include <new>

#include "code_shared/display/buffer.h"
#include "code_shared/display/dx9/capture_holder.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/post_render.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/texture_hooks.h"
#include "code_shared/display/texture.h"
#include "platform/d3dx9/d3dx9_math.h"

namespace dsp_view_dx9 {

// The capture holder of the texture registry behind the view's seam.
class RegistryCapture final : public CDspViewCaptureDX9 {
 public:
  RegistryCapture(IDirect3DDevice9* device, uint32_t width, uint32_t height) : m_holder(device, width, height) {}
  void SetDevice(IDirect3DDevice9* device) override { m_holder.SetDevice(device); }
  void Resize(uint32_t width, uint32_t height) override { m_holder.Resize(width, height); }
  void Snapshot(IDirect3DSurface9* surface) override { m_holder.Snapshot(surface); }
  void RunPostEffects(const std::vector<CDspPostEffect*>& effects, IDirect3DSurface9* target) override {
    m_holder.RunPostEffects(effects, target);
  }
  CDspTexture* GetTexture() override { return m_holder.GetCapture(); }

 private:
  CDspCaptureHolder m_holder;
};

CDspViewCaptureDX9* MakeRegistryCapture(IDirect3DDevice9* device, uint32_t width, uint32_t height) {
  return new (std::nothrow) RegistryCapture(device, width, height);
}

// The fixed states of one render-pass kind; kinds without setsBlend leave
// blending and alpha test alone.
struct PassRow {
  bool setsBlend;
  int32_t colorMask;
  int32_t depthMode;
  bool stencil;
  int32_t stencilPass;
  int32_t stencilCompare;
  uint32_t stencilReference;
};

// Stencil operation codes: 0 keep, 2 replace; compare codes: 2 equal, 7 always.
const PassRow kPassRows[8] = {
    {false, 14, 3, false, 0, 7, 0},  // 1
    {false, 14, 3, false, 0, 7, 0},  // 2
    {true, 0, 8, true, 2, 7, 1},     // 3
    {false, 14, 9, true, 0, 2, 1},   // 4
    {true, 1, 8, false, 0, 7, 0},    // 5
    {false, 14, 3, true, 0, 2, 1},   // 6
    {false, 14, 9, false, 0, 7, 0},  // 7
    {false, 14, 2, false, 0, 7, 0},  // 8
};

constexpr int32_t kCullCounterClockwise = 2;

// Returns level 0 with a reference that the caller must release, or null when there is no texture
// or the surface hook is not installed.
IDirect3DSurface9* TextureSurface(const CDspTexture* texture) {
  if (texture == nullptr || CDspTextureHooks::Instance.getSurface == nullptr) return nullptr;
  return CDspTextureHooks::Instance.getSurface(texture, 0);
}

bool SurfaceDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC& desc) {
  return surface != nullptr && D3DSucceeded(surface->GetDesc(&desc));
}

// Books an own depth surface as one more texture at four bytes per pixel, so 1024 by 512 adds
// 2097152 bytes. The removal must pass the same size as the addition, or the running total drifts.
void CountDepthSurface(uint32_t width, uint32_t height, bool add) {
  CDspStatistics* s = CDspStatistics::Instance;
  if (s == nullptr) return;
  const uint32_t bytes = width * height * 4;
  if (add) {
    ++s->TextureCount;
    s->TextureBytes += bytes;
  } else {
    --s->TextureCount;
    s->TextureBytes -= bytes;
  }
}

}  // namespace dsp_view_dx9

namespace dvx = dsp_view_dx9;

CDspViewDX9::CaptureMaker CDspViewDX9::CreateCaptureHolder = dvx::MakeRegistryCapture;

// The given rectangle counts y from the top, while m_viewport counts it from the bottom, so both
// edges are flipped against the target height. With a height of 720, top 100 and bottom 300 become
// top 620 and bottom 420.
CDspViewDX9::CDspViewDX9(IDirect3DDevice9* device, const CDspRect* rect, uint32_t flags, uint32_t passMask)
    : CDspView(flags, passMask), m_rectView(rect != nullptr), m_device(device) {
  if (CDspMainDX9::Self != nullptr) {
    const D3DPRESENT_PARAMETERS& pp = CDspMainDX9::Self->GetPresentParameters();
    m_targetWidth = pp.BackBufferWidth;
    m_targetHeight = pp.BackBufferHeight;
  }
  const auto height = static_cast<int32_t>(m_targetHeight);
  if (rect != nullptr) {
    m_viewport = CDspViewRect{rect->left, height - rect->bottom, rect->right, height - rect->top};
  } else {
    m_viewport = CDspViewRect{0, 0, static_cast<int32_t>(m_targetWidth), height};
  }
  FinishConstruction();
}

// A given depth texture wins over the own-depth flag. Neither texture is owned, so both must
// outlive the view.
CDspViewDX9::CDspViewDX9(IDirect3DDevice9* device, CDspTexture* color, uint32_t flags, CDspTexture* depth,
                         uint32_t passMask)
    : CDspView(flags, passMask), m_color(color), m_wantsOwnDepth((flags & DspViewOwnDepth) != 0 && depth == nullptr),
      m_depthTexture(depth), m_device(device) {
  FinishConstruction();
}

// Stores no depth surface: Begin asks the source view each time, so a surface the source
// re-created after a reset is picked up without further work.
CDspViewDX9::CDspViewDX9(IDirect3DDevice9* device, CDspTexture* color, CDspViewDX9* depthSource, uint32_t flags,
                         uint32_t passMask)
    : CDspView(flags, passMask), m_color(color), m_depthSource(depthSource), m_device(device) {
  FinishConstruction();
}

void CDspViewDX9::FinishConstruction() {
  if (m_color != nullptr) {
    m_targetWidth = m_color->GetInfo().width;
    m_targetHeight = m_color->GetInfo().height;
    m_viewport = CDspViewRect{0, 0, static_cast<int32_t>(m_targetWidth), static_cast<int32_t>(m_targetHeight)};
  }
  const float aspect =
      m_targetHeight != 0 ? static_cast<float>(m_targetWidth) / static_cast<float>(m_targetHeight) : 1.0f;
  m_projection.SetPerspectiveScale(1.0f, aspect, 0.06f, 500.0f);
  m_matrices.SetViewportSize(static_cast<float>(m_viewport.right - m_viewport.left),
                             static_cast<float>(m_viewport.top - m_viewport.bottom));
  m_matrices.SetProjection(m_projection);
  m_matrices.SetPosition(kMatIdentityTransform);
  UpdateFrustum();
  m_minZ = 0.0f;
  m_maxZ = 1.0f;
  // Also makes the first depth surface, so creation and re-creation share one path.
  OnDeviceReset();
}

CDspViewDX9::~CDspViewDX9() {
  ReleaseDepthSurface();
  delete m_capture;
  m_capture = nullptr;
}

bool CDspViewDX9::Register() {
  if (CDspMainDX9::Self == nullptr) return false;
  m_index = CDspMainDX9::Self->RegisterView(this);
  return m_index >= 0;
}

// Ends the object's life, so the view must come from new. The index is given back first, while the
// view still exists.
void CDspViewDX9::Release() {
  if (m_index >= 0 && CDspMainDX9::Self != nullptr) CDspMainDX9::Self->ReleaseViewHandle(m_index);
  m_index = -1;
  delete this;
}

// Drops the one reference the view holds, created here or taken from a depth texture. Just a
// created surface was counted, so just that one is taken out of the statistics.
void CDspViewDX9::ReleaseDepthSurface() {
  if (m_depthSurface == nullptr) return;
  if (m_ownsDepthSurface) dvx::CountDepthSurface(m_targetWidth, m_targetHeight, false);
  m_depthSurface->Release();
  m_depthSurface = nullptr;
  m_ownsDepthSurface = false;
}

// Direct3D 9 refuses to reset a device while default-pool surfaces are alive, so the reference
// must be gone before the reset.
void CDspViewDX9::OnDeviceLost() { ReleaseDepthSurface(); }

void CDspViewDX9::OnDeviceReset() {
  if (CDspMainDX9::Self != nullptr && CDspMainDX9::Self->GetDeviceObject() != nullptr)
    m_device = CDspMainDX9::Self->GetDeviceObject();
  if (m_color == nullptr) {
    if (CDspMainDX9::Self != nullptr) {
      const D3DPRESENT_PARAMETERS& pp = CDspMainDX9::Self->GetPresentParameters();
      m_targetWidth = pp.BackBufferWidth;
      m_targetHeight = pp.BackBufferHeight;
    }
    const float aspect =
        m_targetHeight != 0 ? static_cast<float>(m_targetWidth) / static_cast<float>(m_targetHeight) : 1.0f;
    m_projection.SetPerspectiveScale(1.0f, aspect, 0.06f, 500.0f);
    // A rectangle view keeps its rectangle's size; a screen view covers the
    // whole new target.
    if (m_rectView) {
      m_matrices.SetViewportSize(static_cast<float>(m_viewport.right - m_viewport.left),
                                 static_cast<float>(m_viewport.top - m_viewport.bottom));
    } else {
      m_matrices.SetViewportSize(static_cast<float>(m_targetWidth), static_cast<float>(m_targetHeight));
    }
    m_matrices.SetProjection(m_projection);
  } else if (m_depthSource == nullptr) {
    ReleaseDepthSurface();
    if (m_wantsOwnDepth && m_device != nullptr && CDspMainDX9::Self != nullptr) {
      // A depth surface must have the multisampling of its colour target. The zeroed description
      // stands for no multisampling if the surface cannot be described.
      D3DSURFACE_DESC desc{};
      IDirect3DSurface9* colorSurface = dvx::TextureSurface(m_color);
      dvx::SurfaceDesc(colorSurface, desc);
      if (colorSurface != nullptr) colorSurface->Release();
      const D3DFORMAT format = CDspMainDX9::Self->GetPresentParameters().AutoDepthStencilFormat;
      IDirect3DSurface9* depth = nullptr;
      if (D3DSucceeded(m_device->CreateDepthStencilSurface(m_targetWidth, m_targetHeight, format, desc.MultiSampleType,
                                                           desc.MultiSampleQuality, true, &depth, nullptr)) &&
          depth != nullptr) {
        m_depthSurface = depth;
        m_ownsDepthSurface = true;
        dvx::CountDepthSurface(m_targetWidth, m_targetHeight, true);
      }
    } else if (m_depthTexture != nullptr) {
      m_depthSurface = dvx::TextureSurface(m_depthTexture);
      m_ownsDepthSurface = false;
    }
  }
  if (m_capture != nullptr) m_capture->SetDevice(m_device);
}

bool CDspViewDX9::SetVertexStream(uint32_t stream, uint32_t handle, uint32_t offset, uint32_t stride) {
  return CDspBuffer::Instance != nullptr && CDspBuffer::Instance->SetVertexStream(handle, stream, offset, stride);
}

void CDspViewDX9::ClearStreams() {
  if (m_device == nullptr) return;
  for (uint32_t i = 0; i < 4; ++i) m_device->SetStreamSource(i, nullptr, 0, 0);
  m_device->SetIndices(nullptr);
}

void CDspViewDX9::SetVertexDeclaration(int32_t handle) {
  if (CDspMain::Instance != nullptr) CDspMain::Instance->SetVertexDeclaration(handle);
}

bool CDspViewDX9::SetIndexBuffer(uint32_t handle) {
  return CDspBuffer::Instance != nullptr && CDspBuffer::Instance->SetIndexBuffer(handle);
}

// Direct3D counts y from the top, so the stored rectangle is flipped back: with a target height of
// 720 and a top of 620, Y is 100. The rectangle has to lie inside the target, since the casts to
// unsigned would turn negative values into huge ones.
void CDspViewDX9::ApplyViewport() {
  if (m_device == nullptr) return;
  D3DVIEWPORT9 viewport;
  viewport.X = static_cast<uint32_t>(m_viewport.left);
  viewport.Y = static_cast<uint32_t>(static_cast<int32_t>(m_targetHeight) - m_viewport.top);
  viewport.Width = static_cast<uint32_t>(m_viewport.right - m_viewport.left);
  viewport.Height = static_cast<uint32_t>(m_viewport.top - m_viewport.bottom);
  viewport.MinZ = m_minZ;
  viewport.MaxZ = m_maxZ;
  m_device->SetViewport(&viewport);
}

// An inactive view just stores the rectangle for a later Begin, but there a view of the whole back
// buffer replaces it with the full target.
void CDspViewDX9::SetViewport(const CDspViewRect& rect) {
  m_viewport = rect;
  if (m_active) ApplyViewport();
}

// Maps -1 to 1 onto the target, with y -1 at the top edge. On a target 1280 wide, x0 -0.5 and x1
// 0.5 give left 320 and a width of 640, so right is 960. The size is truncated on its own and
// added to the truncated corner.
void CDspViewDX9::SetScissorNormalized(float x0, float y0, float x1, float y1) {
  const auto width = static_cast<float>(m_targetWidth);
  const auto height = static_cast<float>(m_targetHeight);
  const float left = width * (x0 + 1.0f) * 0.5f;
  const float top = height * (y0 + 1.0f) * 0.5f;
  CDspRect rect;
  rect.left = static_cast<int32_t>(left);
  rect.top = static_cast<int32_t>(top);
  rect.right = rect.left + static_cast<int32_t>(width * (x1 + 1.0f) * 0.5f - left);
  rect.bottom = rect.top + static_cast<int32_t>(height * (y1 + 1.0f) * 0.5f - top);
  SetScissor(rect);
}

void CDspViewDX9::SetScissor(const CDspRect& rect) {
  if (m_device == nullptr) return;
  m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  const D3D9Rect pixels{rect.left, rect.top, rect.right, rect.bottom};
  m_device->SetScissorRect(&pixels);
}

void CDspViewDX9::DisableScissor() {
  if (m_device != nullptr) m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
}

// The fourth coefficient is the negative dot product of point and normal: point (0, 0, 5) and
// normal (0, 0, 1) give (0, 0, 1, -5).
void CDspViewDX9::SetClipPlane(const CMatVector3& point, const CMatVector3& normal) {
  D3DXPLANE plane;
  const D3DXVECTOR3 p{point.x, point.y, point.z};
  const D3DXVECTOR3 n{normal.x, normal.y, normal.z};
  D3DXPlaneFromPointNormal(&plane, &p, &n);
  m_clipPlane[0] = plane.a;
  m_clipPlane[1] = plane.b;
  m_clipPlane[2] = plane.c;
  m_clipPlane[3] = plane.d;
  m_flags |= DspViewClipPlane;
  if (m_active) UpdateShaderMatrices();
}

bool CDspViewDX9::Begin(int32_t passKind, bool passFlag, bool applyViewport) {
  IDirect3DDevice9* device = nullptr;
  const bool ready = CDspMainDX9::Self != nullptr && CDspMainDX9::Self->GetDevice(device);
  m_active = ready ? 1 : 0;
  if (!ready || device == nullptr) {
    m_active = 0;
    return false;
  }
  m_device = device;

  // Set before SetPass so that its leave actions do not fire for the pass in which the last use of
  // the view ended: a stale 5 would snapshot the target and a stale 6 would clear the stencil.
  m_passKind = passKind;
  if (m_color != nullptr) {
    m_color->SetAsRenderTarget();
  } else {
    IDirect3DSurface9* back = nullptr;
    if (D3DFailed(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || back == nullptr) {
      // Not drawable: End must not act on a view that never began.
      m_active = 0;
      return false;
    }
    m_device->SetRenderTarget(0, back);
    D3DSURFACE_DESC desc;
    if (dvx::SurfaceDesc(back, desc)) {
      m_targetWidth = desc.Width;
      m_targetHeight = desc.Height;
    }
    back->Release();
  }

  if (m_capture != nullptr) m_capture->Resize(m_targetWidth, m_targetHeight);
  SetPass(passKind, passFlag);

  IDirect3DSurface9* depth = nullptr;
  IDirect3DSurface9* deviceDepth = CDspMainDX9::Self->GetDepthStencilSurface();
  if (m_color != nullptr) {
    // The source's own surface may be null, and then this view also draws without depth. A
    // back-buffer source has no surface of its own, so the device's depth buffer serves.
    if (m_depthSource != nullptr) depth = m_depthSource->IsTextureView() ? m_depthSource->m_depthSurface : deviceDepth;
    else depth = m_depthSurface;
  } else {
    depth = deviceDepth;
    if (!m_rectView)
      m_viewport = CDspViewRect{0, 0, static_cast<int32_t>(m_targetWidth), static_cast<int32_t>(m_targetHeight)};
  }
  m_device->SetDepthStencilSurface(depth);

  // Binding a render target makes Direct3D 9 reset the viewport to the whole surface, so the
  // view's rectangle has to be applied after the bind.
  if (applyViewport) {
    ApplyViewport();
    DisableScissor();
    ApplyFillMode();
  }
  return m_active != 0;
}

void CDspViewDX9::End(CDspPostRender* postRender, bool resetState) {
  if (!m_active) return;
  // Shader and textures are unbound through the cache, so that its record of what is bound stays
  // in step with the device.
  if ((m_flags & DspViewKeepBindings) == 0 && resetState) {
    ClearStreams();
    if (CDspRenderStateCache* cache = CDspRenderStateCache::Instance) {
      cache->ClearPixelShader();
      for (uint32_t stage = 0; stage < 8; ++stage) cache->ClearTexture(stage);
    }
  }
  if (m_color != nullptr) {
    m_color->ResolveRenderTarget();
    if (m_device != nullptr && CDspMainDX9::Self != nullptr)
      m_device->SetDepthStencilSurface(CDspMainDX9::Self->GetDepthStencilSurface());
  } else if (postRender != nullptr) {
    // The effects go first, so what RenderWithoutDepth draws lies over their result and is not
    // altered by them.
    RunPostEffects(postRender);
    RenderWithoutDepth(postRender);
  }
  m_active = 0;
}

// Kinds 0 and 3 clear colour, 1 to 3 clear stencil to 128, and 1 and 3 also clear depth to 1;
// other kinds do nothing. Direct3D 9 fails the call when depth or stencil is asked for without a
// depth buffer, and a null rectangle list clears just the current viewport.
void CDspViewDX9::Clear(int32_t kind, uint32_t color) {
  uint32_t flags = 0;
  switch (kind) {
    case 0: flags = D3DCLEAR_TARGET; break;
    case 1: flags = D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL; break;
    case 2: flags = D3DCLEAR_STENCIL; break;
    case 3: flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL; break;
    default: return;
  }
  const uint32_t used = kind == 0 || kind == 3 ? color : 0;
  if (m_device != nullptr) m_device->Clear(0, nullptr, flags, used, 1.0f, 128);
}

// Enters the pass given by kind and finishes the one before. The table is applied when on is set,
// and for kind 5 also when it is not. A kind outside 1 to 8 sets no fixed states but still ends
// the previous pass.
void CDspViewDX9::SetPass(int32_t kind, bool on) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  const bool known = kind >= 1 && kind <= 8;
  if (known && (on || kind == 5) && cache != nullptr) {
    // Kind 3 replaces the stencil with 1 under an always-true compare, and kinds 4 and 6 draw just
    // where it equals 1. The clear value 128 differs from 1, so unmarked pixels fail that test.
    const dvx::PassRow& row = dvx::kPassRows[kind - 1];
    if (kind == 8) ApplyViewport();
    if (row.setsBlend) cache->SetBlendAndAlphaTest(0, 0, 0.5f);
    cache->SetColorWriteMask(row.colorMask);
    cache->SetDepthMode(row.depthMode);
    cache->SetCullMode(dvx::kCullCounterClockwise);
    cache->SetStencilEnable(row.stencil);
    cache->SetStencilOps(row.stencilPass, 0, 0);
    cache->SetStencilFunc(row.stencilCompare, row.stencilReference);
  }
  if (on) UpdateShaderMatrices();
  // Leaving kind 5 copies the target for later reads, and leaving kind 6 wipes the stencil marks.
  // Both compare against the old m_passKind, so it must be updated last.
  if (m_passKind == 5 && kind != 5) SnapshotTarget();
  if (m_passKind == 6 && kind != 6) Clear(2, 0);
  m_passKind = kind;
}

void CDspViewDX9::DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int32_t baseVertex, uint32_t minIndex,
                              uint32_t startIndex, int32_t kind) {
  if (CDspMain::Instance != nullptr)
    CDspMain::Instance->DrawIndexed(vertexCount, primitiveCount, baseVertex, minIndex, startIndex, kind);
}

void CDspViewDX9::Draw(uint32_t primitiveCount, uint32_t startVertex, int32_t kind) {
  if (CDspMain::Instance != nullptr) CDspMain::Instance->Draw(primitiveCount, startVertex, kind);
}

IDirect3DSurface9* CDspViewDX9::GetTargetSurface() {
  if (m_color != nullptr) return dvx::TextureSurface(m_color);
  IDirect3DSurface9* back = nullptr;
  if (m_device == nullptr || D3DFailed(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return nullptr;
  return back;
}

// The cast is unchecked: the instance must be the Direct3D 9 registry. The copy stretches, so the
// sizes may differ.
bool CDspViewDX9::CopyTargetTo(CDspTexture* texture) {
  auto* registry = static_cast<CDspTexturesDX9*>(CDspTextures::Instance);
  if (registry == nullptr || texture == nullptr) return false;
  IDirect3DSurface9* source = GetTargetSurface();
  if (source == nullptr) return false;
  const bool copied = registry->StretchSurfaceToTexture(source, texture->GetHandle());
  source->Release();
  return copied;
}

bool CDspViewDX9::SaveTarget(const std::string& fileName, int32_t imageFormat) {
  auto* registry = static_cast<CDspTexturesDX9*>(CDspTextures::Instance);
  if (registry == nullptr) return false;
  IDirect3DSurface9* source = GetTargetSurface();
  if (source == nullptr) return false;
  // A copy of the view size first: the target itself may be multisampled.
  bool saved = false;
  if (auto* copy = new (std::nothrow) CDspRendertargetTexture(m_targetWidth, m_targetHeight, 0, false, false)) {
    if (copy->GetHandle() >= 0 && registry->StretchSurfaceToTexture(source, copy->GetHandle())) {
      saved = copy->SaveToFile(fileName, imageFormat, false, kDspTextureFormatNone, false, 0);
    }
    delete copy;
  }
  source->Release();
  return saved;
}

// Makes the holder on first use with the target size of that moment; Begin resizes it later.
bool CDspViewDX9::MakeCaptureHolder() {
  if (m_capture == nullptr && CreateCaptureHolder != nullptr)
    m_capture = CreateCaptureHolder(m_device, m_targetWidth, m_targetHeight);
  return m_capture != nullptr;
}

CDspTexture* CDspViewDX9::GetCaptureTexture() { return m_capture != nullptr ? m_capture->GetTexture() : nullptr; }

void CDspViewDX9::SnapshotTarget() {
  // A copy of a window whose pixels this frame are discarded is read only
  // by this frame's draws into that window: the next drawn frame takes its
  // own before anything samples it.
  if (WindowDrawsDiscarded()) return;
  if (!MakeCaptureHolder()) return;
  IDirect3DSurface9* target = GetTargetSurface();
  if (target == nullptr) return;
  m_capture->Snapshot(target);
  target->Release();
}

bool CDspViewDX9::WindowDrawsDiscarded() const { return m_color == nullptr && CDspMain::AreWindowDrawsDiscarded(); }

void CDspViewDX9::RunPostEffects(CDspPostRender* postRender) {
  if (postRender == nullptr || m_device == nullptr) return;
  // The effects' own targets are filled from the window's picture and read
  // only by the effects' draws into the window, all anew in each frame.
  if (WindowDrawsDiscarded()) return;
  std::vector<CDspPostEffect*> effects;
  postRender->CollectPostEffects(effects);
  if (!MakeCaptureHolder()) return;
  // The depth buffer is taken off while the effects draw, because Direct3D 9 wants one that fits
  // the bound target and the effects have targets of their own. If none was bound, null is put
  // back.
  IDirect3DSurface9* depth = nullptr;
  m_device->GetDepthStencilSurface(&depth);
  m_device->SetDepthStencilSurface(nullptr);
  if (IDirect3DSurface9* target = GetTargetSurface()) {
    m_capture->RunPostEffects(effects, target);
    target->Release();
  }
  m_device->SetDepthStencilSurface(depth);
  if (depth != nullptr) depth->Release();
}

// Leaves depth unbound when it returns; the next Begin binds the depth that its view needs.
void CDspViewDX9::RenderWithoutDepth(CDspPostRender* postRender) {
  if (postRender == nullptr) return;
  if (m_device != nullptr) m_device->SetDepthStencilSurface(nullptr);
  postRender->Render(m_matrices.ViewportWidth, m_matrices.ViewportHeight);
}
