// The recording device: lifetime, test controls, presentation and resource
// creation.

#include "platform/d3d9/recorder/recorder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/level_storage.h"
#include "platform/d3d9/recorder/recorder_resources.h"
#include "platform/d3d9/recorder/recorder_state.h"

// ===========================================================================
// RecorderDevice9

RecorderDevice9::RecorderDevice9(RecorderDirect3D9* parent, const D3DPRESENT_PARAMETERS& parameters,
                                 std::uint32_t flags)
    : s_(std::make_unique<State>()) {
  s_->parent = parent;
  // The device holds a reference on its parent for its whole life, since methods such as
  // GetAvailableTextureMem read the parent's setup. The destructor gives it back.
  parent->AddRef();
  // Every resource made below is handed this shared block, which carries the log, the live counts
  // and the device pointer. It can therefore outlast the device while a resource still holds it.
  s_->shared = std::make_shared<d3d9_rec::Shared>();
  s_->shared->device = this;
  s_->creationFlags = flags;
  // Only copies the parameters; the constructor does not call BuildSwapChain, as Reset does, so
  // the back buffer is not made here.
  s_->parameters = parameters;
  d3d9_rules::DefaultRenderStates(s_->renderStates, false);
  d3d9_recorder::DefaultSamplerStates(s_->samplers);
}

// The order matters. Bindings and the device's own surfaces are released while `shared->device`
// still points here, then that pointer is cleared for whoever still holds the shared block. The
// parent is released last because this may be its final reference, and `lastDevice_` must be
// written before that.
RecorderDevice9::~RecorderDevice9() {
  s_->ReleaseBindings();
  if (s_->backBuffer != nullptr) s_->backBuffer->Release();
  if (s_->autoDepth != nullptr) s_->autoDepth->Release();
  s_->shared->device = nullptr;
  // Another device may have been created since, so the parent's pointer is cleared only if it
  // still names this one.
  if (s_->parent->lastDevice_ == this) s_->parent->lastDevice_ = nullptr;
  s_->parent->Release();
}

// --- test controls ----------------------------------------------------------

const std::vector<std::string>& RecorderDevice9::Log() const { return s_->shared->log; }
void RecorderDevice9::ClearLog() { s_->shared->log.clear(); }
void RecorderDevice9::SetLogging(bool on) { s_->shared->logging = on; }

// Returns copies, in log order, so they survive ClearLog. A line shorter than the prefix does not
// match, and an empty prefix matches every line.
std::vector<std::string> RecorderDevice9::LogEntries(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : s_->shared->log)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

void RecorderDevice9::InjectDeviceLoss(std::uint32_t lostChecks) {
  d3d9_rules::InjectLoss(s_->lossPhase, s_->lostChecksLeft, lostChecks);
  // A lost device has no open scene, so the caller need not end the old one before Present can
  // work again after a Reset.
  s_->inScene = false;
}

// The key must be the exact name a method passes to Fails, such as "CreateTexture". A second call
// for the same method replaces the earlier result and count instead of adding to them.
void RecorderDevice9::FailNext(const std::string& method, HRESULT result, std::uint32_t times) {
  s_->failures[method] = {result, times};
}

std::uint32_t RecorderDevice9::LiveDefaultPoolResources() const { return s_->shared->liveDefault; }
std::uint32_t RecorderDevice9::LiveResources() const { return s_->shared->live; }

// Casts across from the interface to the recorder's own base class, so an object that is not one
// of the recorder's gives 0, as null does.
std::uint32_t RecorderDevice9::ObjectId(IDirect3DUnknown9* object) {
  if (object == nullptr) return 0;
  auto* rec = dynamic_cast<d3d9_rec::RecObject*>(object);
  return rec == nullptr ? 0 : rec->id;
}

// The Bound getters return the device's own pointers without AddRef, so the caller must not
// release them, unlike the surface from GetBackBuffer.
IDirect3DBaseTexture9* RecorderDevice9::BoundTexture(std::uint32_t stage) const {
  return stage < D3D9_MAX_SAMPLERS ? s_->textures[stage] : nullptr;
}
IDirect3DVertexShader9* RecorderDevice9::BoundVertexShader() const { return s_->vertexShader; }
IDirect3DPixelShader9* RecorderDevice9::BoundPixelShader() const { return s_->pixelShader; }
IDirect3DVertexDeclaration9* RecorderDevice9::BoundDeclaration() const { return s_->declaration; }
// Points into the live state: later changes to the constants show through, and the pointer dies
// with the device.
const float* RecorderDevice9::VertexConstants() const { return s_->vsConstants; }
const float* RecorderDevice9::PixelConstants() const { return s_->psConstants; }
const D3DPRESENT_PARAMETERS& RecorderDevice9::PresentParameters() const { return s_->parameters; }
const D3DGAMMARAMP& RecorderDevice9::GammaRamp() const { return s_->gamma; }
bool RecorderDevice9::CursorVisible() const { return s_->cursorVisible; }
bool RecorderDevice9::InScene() const { return s_->inScene; }
std::uint32_t RecorderDevice9::CreationFlags() const { return s_->creationFlags; }

// --- IDirect3DDevice9 -----------------------------------------------------

std::uint32_t RecorderDevice9::AddRef() { return ++s_->refs; }

std::uint32_t RecorderDevice9::Release() {
  // Kept in a local because `delete this` destroys the state that holds the count.
  const std::uint32_t left = --s_->refs;
  if (left == 0) delete this;
  return left;
}

// Does not consult Fails, so FailNext has no effect here; the result depends on the loss phase and
// the remaining lost checks set by InjectDeviceLoss.
HRESULT RecorderDevice9::TestCooperativeLevel() {
  const HRESULT hr = d3d9_rules::TestCooperation(s_->lossPhase, s_->lostChecksLeft);
  d3d9_rec::AddLog(*s_->shared, "TestCooperativeLevel() = %s", D3D9ErrorName(hr));
  return hr;
}

std::uint32_t RecorderDevice9::GetAvailableTextureMem() {
  d3d9_rec::AddLog(*s_->shared, "GetAvailableTextureMem()");
  // A figure from the parent's setup, not a tally, so creating textures through this device does
  // not lower it here.
  return s_->parent->setup_.availableTextureMemory;
}

HRESULT RecorderDevice9::GetDeviceCaps(D3DCAPS9* caps) { return s_->parent->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps); }

// The tests run in order, and the first that matches decides the result. A null argument, an
// injected failure or phase 1 leaves the bindings alone, because ReleaseBindings sits in the
// condition of the next test. Once that test is reached the bindings are gone, even if Reset is
// then refused for live default-pool resources. The phases seen here are 0 for usable, 1 for lost
// and not yet resettable, and 2 for waiting for a Reset.
HRESULT RecorderDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
  HRESULT hr = D3D_OK;
  if (parameters == nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else if (s_->Fails("Reset", &hr)) {
  } else if (s_->lossPhase == 1) {
    hr = D3DERR_DEVICELOST;
  } else if (s_->ReleaseBindings(), s_->shared->liveDefault != 0) {
    // Direct3D refuses while default-pool resources are alive (the device's
    // own bindings are dropped first); the device
    // then stays waiting for a reset.
    hr = D3DERR_INVALIDCALL;
    s_->lossPhase = 2;
  } else {
    // Stored first because BuildSwapChain takes no arguments and works from the state. On success
    // the stored values are copied back, so the caller sees whatever it changed in them.
    s_->parameters = *parameters;
    hr = s_->BuildSwapChain();
    if (D3DSucceeded(hr)) {
      *parameters = s_->parameters;
      s_->lossPhase = 0;
      s_->inScene = false;
    } else {
      // A failed rebuild leaves the device waiting, so Present keeps returning D3DERR_DEVICELOST
      // until a later Reset succeeds.
      s_->lossPhase = 2;
    }
  }
  // Runs on every path, including a null argument, hence the fallbacks. After a success it shows
  // the values copied back, which may differ from those passed in.
  d3d9_rec::AddLog(*s_->shared, "Reset(%ux%u, %s, windowed %d) = %s", parameters ? parameters->BackBufferWidth : 0,
                   parameters ? parameters->BackBufferHeight : 0,
                   parameters ? D3D9FormatName(parameters->BackBufferFormat) : "-",
                   parameters ? int(parameters->Windowed) : 0, D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::Present(const D3D9Rect* source, const D3D9Rect* dest, void* window, const void* dirtyRegion) {
  HRESULT hr = D3D_OK;
  // An injected failure wins over all the other checks. After it come the arguments, then device
  // loss, then the open scene, so a call with a rectangle gets D3DERR_INVALIDCALL even on a lost
  // device.
  if (!s_->Fails("Present", &hr)) {
    if (source != nullptr || dest != nullptr || window != nullptr || dirtyRegion != nullptr) hr = D3DERR_INVALIDCALL;
    else if (s_->lossPhase != 0) hr = D3DERR_DEVICELOST;
    else if (s_->inScene) hr = D3DERR_INVALIDCALL;
  }
  d3d9_rec::AddLog(*s_->shared, "Present() = %s", D3D9ErrorName(hr));
  return hr;
}

HRESULT RecorderDevice9::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                                       IDirect3DSurface9** surface) {
  // Logged before the checks and without a result, so refused calls look the same in the log as
  // good ones.
  d3d9_rec::AddLog(*s_->shared, "GetBackBuffer(%u, %u, %u)", swapChain, index, type);
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (swapChain != 0 || index != 0 || s_->backBuffer == nullptr) return D3DERR_INVALIDCALL;
  // The caller gets its own reference and must release it. One still held does not belong to the
  // device's bindings, so Reset does not drop it.
  s_->backBuffer->AddRef();
  *surface = s_->backBuffer;
  return D3D_OK;
}

void RecorderDevice9::SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const D3DGAMMARAMP* ramp) {
  d3d9_rec::AddLog(*s_->shared, "SetGammaRamp(%u, %u)", swapChain, flags);
  // A null ramp is logged but leaves the stored one as it was.
  if (ramp != nullptr) s_->gamma = *ramp;
}

void RecorderDevice9::GetGammaRamp(std::uint32_t swapChain, D3DGAMMARAMP* ramp) {
  (void)swapChain;
  if (ramp != nullptr) *ramp = s_->gamma;
}

// Only logs the call and checks for null; the image is neither kept nor referenced.
HRESULT RecorderDevice9::SetCursorProperties(std::uint32_t hotX, std::uint32_t hotY, IDirect3DSurface9* image) {
  d3d9_rec::AddLog(*s_->shared, "SetCursorProperties(%u, %u, %s)", hotX, hotY, d3d9_rec::ObjectName(image).c_str());
  return image == nullptr ? D3DERR_INVALIDCALL : D3D_OK;
}

void RecorderDevice9::SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags) {
  d3d9_rec::AddLog(*s_->shared, "SetCursorPosition(%d, %d, %u)", x, y, flags);
}

bool RecorderDevice9::ShowCursor(bool show) {
  d3d9_rec::AddLog(*s_->shared, "ShowCursor(%d)", int(show));
  // Read before the write, because the result is the previous visibility.
  const bool was = s_->cursorVisible;
  s_->cursorVisible = show;
  return was;
}

// --- resources ----------------------------------------------------------------

namespace d3d9_recorder {

// Returns D3DPOOL_SCRATCH as the sign of a forbidden pair, which works because every caller here
// refuses the scratch pool anyway. A dynamic resource in the managed pool comes back as scratch,
// while one in system memory keeps its pool.
D3DPOOL CheckedPool(D3DPOOL pool, std::uint32_t usage) {
  // Targets and dynamic resources live in the default pool only.
  if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT) return D3DPOOL_SCRATCH;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DPOOL_SCRATCH;
  return pool;
}

// Creates a texture of the kind with its storage; null (and `hr` set) on
// failure. The caller has checked what is particular to the kind.
template <class Texture>
Texture* MakeRecTexture(RecorderDevice9::State& s, D3DPOOL pool, D3DFORMAT format, std::uint32_t usage,
                        std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                        std::uint32_t faces, HRESULT* hr) {
  auto* created = new (std::nothrow) Texture(s.shared, pool);
  if (created == nullptr) {
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  // Init receives only the dimensions and counts, so the format and usage must be in place before
  // it runs.
  created->core.format = format;
  created->core.usage = usage;
  *hr = created->core.Init(width, height, depth, levels, faces);
  if (D3DFailed(*hr)) {
    // Drops the creation reference instead of using delete, so the half-made texture goes the same
    // way as a finished one.
    created->Release();
    return nullptr;
  }
  return created;
}

}  // namespace d3d9_recorder

// All the Create methods below follow this pattern: check the out pointer, clear it, let FailNext
// interfere, validate, create, log, and store the result last. The out pointer is therefore null
// after any failure in which it was itself valid and no shared handle was passed.
HRESULT RecorderDevice9::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                       void* sharedHandle) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecTexture* created = nullptr;
  if (texture == nullptr || sharedHandle != nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *texture = nullptr;
    const D3D9FormatInfo info = D3D9GetFormatInfo(format);
    // The empty branch is deliberate in effect: Fails has already put the injected result in `hr`,
    // and the rest of the chain is skipped. It is asked before validation, so the injected result
    // hides a bad format or pool.
    if (s_->Fails("CreateTexture", &hr)) {
    } else if (d3d9_recorder::CheckedPool(pool, usage) == D3DPOOL_SCRATCH || pool == D3DPOOL_SCRATCH) {
      hr = D3DERR_INVALIDCALL;
    } else if (d3d9_recorder::Contains(s_->parent->setup_.refusedFormats, format) || !info.known ||
               (info.depth != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0))) {
      // Depth formats and depth usage must come together. A depth format without
      // D3DUSAGE_DEPTHSTENCIL is refused, and so is a colour format with it.
      hr = D3DERR_INVALIDCALL;
    } else {
      created = d3d9_recorder::MakeRecTexture<d3d9_rec::RecTexture>(*s_, pool, format, usage, width, height, 1, levels,
                                                                    1, &hr);
    }
  }
  // Logged after creation so that the line can end with the new object's name. The cast selects
  // one interface of the object, and a failed call logs a null one.
  d3d9_rec::AddLog(*s_->shared, "CreateTexture(%u, %u, %u, 0x%x, %s, %u) = %s %s", width, height, levels, usage,
                   D3D9FormatName(format), pool, D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DTexture9*>(created) : nullptr).c_str());
  if (created != nullptr) *texture = created;
  return hr;
}

HRESULT RecorderDevice9::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                             std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DVolumeTexture9** texture, void* sharedHandle) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecVolumeTexture* created = nullptr;
  if (texture == nullptr || sharedHandle != nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *texture = nullptr;
    const D3D9FormatInfo info = D3D9GetFormatInfo(format);
    if (s_->Fails("CreateVolumeTexture", &hr)) {
    } else if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) || pool == D3DPOOL_SCRATCH ||
               d3d9_recorder::CheckedPool(pool, usage) == D3DPOOL_SCRATCH || !info.known || info.depth ||
               info.compressed || d3d9_recorder::Contains(s_->parent->setup_.refusedFormats, format)) {
      // Volumes cannot be targets or depth textures. Compressed formats are refused as well, in
      // line with BoxPointer, which gives no pointer for them.
      hr = D3DERR_INVALIDCALL;
    } else {
      created = d3d9_recorder::MakeRecTexture<d3d9_rec::RecVolumeTexture>(*s_, pool, format, usage, width, height,
                                                                          depth, levels, 1, &hr);
    }
  }
  d3d9_rec::AddLog(*s_->shared, "CreateVolumeTexture(%u, %u, %u, %u, 0x%x, %s, %u) = %s %s", width, height, depth,
                   levels, usage, D3D9FormatName(format), pool, D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DVolumeTexture9*>(created) : nullptr).c_str());
  if (created != nullptr) *texture = created;
  return hr;
}

HRESULT RecorderDevice9::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                           D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture,
                                           void* sharedHandle) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecCubeTexture* created = nullptr;
  if (texture == nullptr || sharedHandle != nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *texture = nullptr;
    const D3D9FormatInfo info = D3D9GetFormatInfo(format);
    if (s_->Fails("CreateCubeTexture", &hr)) {
    } else if ((usage & D3DUSAGE_DEPTHSTENCIL) || pool == D3DPOOL_SCRATCH ||
               d3d9_recorder::CheckedPool(pool, usage) == D3DPOOL_SCRATCH || !info.known || info.depth ||
               d3d9_recorder::Contains(s_->parent->setup_.refusedFormats, format)) {
      // Unlike volumes, cubes may be render targets and may use compressed formats; only depth
      // usage and depth formats are shut out.
      hr = D3DERR_INVALIDCALL;
    } else {
      // A cube is stored as a square texture with depth 1 and six faces, so every face has the
      // same chain of levels.
      created = d3d9_recorder::MakeRecTexture<d3d9_rec::RecCubeTexture>(*s_, pool, format, usage, edge, edge, 1, levels,
                                                                        6, &hr);
    }
  }
  d3d9_rec::AddLog(*s_->shared, "CreateCubeTexture(%u, %u, 0x%x, %s, %u) = %s %s", edge, levels, usage,
                   D3D9FormatName(format), pool, D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DCubeTexture9*>(created) : nullptr).c_str());
  if (created != nullptr) *texture = created;
  return hr;
}

HRESULT RecorderDevice9::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** buffer, void* sharedHandle) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecBuffer* created = nullptr;
  if (buffer == nullptr || sharedHandle != nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *buffer = nullptr;
    if (s_->Fails("CreateVertexBuffer", &hr)) {
    } else if (length == 0 || length > (1u << 30) || pool == D3DPOOL_SCRATCH ||
               d3d9_recorder::CheckedPool(pool, usage) == D3DPOOL_SCRATCH) {
      // Lengths from 1 byte up to and including 1 GiB (1 << 30) pass; the pool rules are those of
      // textures.
      hr = D3DERR_INVALIDCALL;
    } else {
      // Uses plain `new` with a catch, because a bad_alloc thrown inside the constructor would
      // pass straight through the nothrow form. The `fvf` value is not handed to the buffer and
      // appears only in the log.
      try {
        created = new d3d9_rec::RecBuffer(s_->shared, false, length, usage, D3DFMT_VERTEXDATA, pool);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
  }
  d3d9_rec::AddLog(*s_->shared, "CreateVertexBuffer(%u, 0x%x, %u, %u) = %s %s", length, usage, fvf, pool,
                   D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DVertexBuffer9*>(created) : nullptr).c_str());
  if (created != nullptr) *buffer = created;
  return hr;
}

HRESULT RecorderDevice9::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9** buffer, void* sharedHandle) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecBuffer* created = nullptr;
  if (buffer == nullptr || sharedHandle != nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *buffer = nullptr;
    if (s_->Fails("CreateIndexBuffer", &hr)) {
    } else if (length == 0 || length > (1u << 30) || pool == D3DPOOL_SCRATCH ||
               d3d9_recorder::CheckedPool(pool, usage) == D3DPOOL_SCRATCH ||
               (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
      // Index buffers also need one of the two index formats; any other format is refused even
      // when the length and pool are fine.
      hr = D3DERR_INVALIDCALL;
    } else {
      try {
        // The same class serves both buffer kinds: `true` makes an index buffer, `false` a vertex
        // buffer. The cast in the log call below picks the matching interface.
        created = new d3d9_rec::RecBuffer(s_->shared, true, length, usage, format, pool);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
  }
  d3d9_rec::AddLog(*s_->shared, "CreateIndexBuffer(%u, 0x%x, %s, %u) = %s %s", length, usage, D3D9FormatName(format),
                   pool, D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DIndexBuffer9*>(created) : nullptr).c_str());
  if (created != nullptr) *buffer = created;
  return hr;
}

namespace d3d9_recorder {

// Shared by the three surface creators, which do the logging themselves. `surface` is the caller's
// result, while `created` lends the same object to the creator for its log line and carries no
// reference of its own.
HRESULT MakeSurface(RecorderDevice9::State& s, const char* method, d3d9_rec::SurfaceKind kind, D3DSURFACE_DESC desc,
                    bool lockable, IDirect3DSurface9** surface, d3d9_rec::RecSurface** created) {
  *created = nullptr;
  HRESULT hr = D3D_OK;
  // Comes before Fails, so a call with a null out pointer does not touch a failure set by
  // FailNext.
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const D3D9FormatInfo info = D3D9GetFormatInfo(desc.Format);
  const bool wantDepth = kind == d3d9_rec::SurfaceKind::DepthStencil;
  // `method` must match the name used with FailNext, and an injected result comes before the
  // format checks.
  if (s.Fails(method, &hr)) return hr;
  if (!info.known || info.depth != wantDepth ||
      d3d9_recorder::Contains(s.parent->Setup().refusedFormats, desc.Format) || desc.Pool == D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  // Two different answers for depth: a format that is unknown, refused or not a depth format is
  // D3DERR_INVALIDCALL above, while a real depth format that the setup does not list is
  // D3DERR_NOTAVAILABLE.
  if (wantDepth && !d3d9_recorder::Contains(s.parent->Setup().depthFormats, desc.Format)) return D3DERR_NOTAVAILABLE;
  if (desc.MultiSampleType != D3DMULTISAMPLE_NONE &&
      std::find(s.parent->Setup().multiSampleTypes.begin(), s.parent->Setup().multiSampleTypes.end(),
                desc.MultiSampleType) == s.parent->Setup().multiSampleTypes.end())
    return D3DERR_NOTAVAILABLE;
  auto* made = new (std::nothrow) d3d9_rec::RecSurface(s.shared, kind, desc, lockable, true);
  hr = d3d9_rules::InitAndHandOut(made, surface);
  if (D3DSucceeded(hr)) *created = made;
  return hr;
}

}  // namespace d3d9_recorder

HRESULT RecorderDevice9::CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality,
                                            bool lockable, IDirect3DSurface9** surface, void* sharedHandle) {
  const D3DSURFACE_DESC desc =
      d3d9_rules::TargetDesc(format, D3DUSAGE_RENDERTARGET, multiSample, multiSampleQuality, width, height);
  d3d9_rec::RecSurface* created = nullptr;
  // A shared handle stops the call before MakeSurface, so the out pointer is not cleared and Fails
  // is not asked. A multisampled target is made non-lockable whatever the caller asked for, yet
  // the log line shows the original request.
  const HRESULT hr = sharedHandle != nullptr ? D3DERR_INVALIDCALL
                                             : d3d9_recorder::MakeSurface(
                                                   *s_, "CreateRenderTarget", d3d9_rec::SurfaceKind::RenderTarget, desc,
                                                   lockable && multiSample == D3DMULTISAMPLE_NONE, surface, &created);
  d3d9_rec::AddLog(*s_->shared, "CreateRenderTarget(%u, %u, %s, %u, %u, %d) = %s %s", width, height,
                   D3D9FormatName(format), multiSample, multiSampleQuality, int(lockable), D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DSurface9*>(created) : nullptr).c_str());
  return hr;
}

HRESULT RecorderDevice9::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality,
                                                   bool discard, IDirect3DSurface9** surface, void* sharedHandle) {
  const D3DSURFACE_DESC desc =
      d3d9_rules::TargetDesc(format, D3DUSAGE_DEPTHSTENCIL, multiSample, multiSampleQuality, width, height);
  d3d9_rec::RecSurface* created = nullptr;
  // Depth surfaces are created non-lockable in every format. `discard` changes nothing in the
  // surface and is only logged.
  const HRESULT hr = sharedHandle != nullptr ? D3DERR_INVALIDCALL
                                             : d3d9_recorder::MakeSurface(*s_, "CreateDepthStencilSurface",
                                                                          d3d9_rec::SurfaceKind::DepthStencil, desc,
                                                                          false, surface, &created);
  d3d9_rec::AddLog(*s_->shared, "CreateDepthStencilSurface(%u, %u, %s, %u, %u, %d) = %s %s", width, height,
                   D3D9FormatName(format), multiSample, multiSampleQuality, int(discard), D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DSurface9*>(created) : nullptr).c_str());
  return hr;
}

HRESULT RecorderDevice9::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                                     D3DPOOL pool, IDirect3DSurface9** surface, void* sharedHandle) {
  // Fields not set here keep the defaults of the struct, the multisample settings among them.
  D3DSURFACE_DESC desc;
  desc.Format = format;
  desc.Usage = 0;
  desc.Pool = pool;
  desc.Width = width;
  desc.Height = height;
  d3d9_rec::RecSurface* created = nullptr;
  // The managed pool is refused here and the scratch pool in MakeSurface. The Plain kind also
  // makes MakeSurface turn down depth formats.
  const HRESULT hr = sharedHandle != nullptr || pool == D3DPOOL_MANAGED
                         ? D3DERR_INVALIDCALL
                         : d3d9_recorder::MakeSurface(*s_, "CreateOffscreenPlainSurface", d3d9_rec::SurfaceKind::Plain,
                                                      desc, true, surface, &created);
  d3d9_rec::AddLog(*s_->shared, "CreateOffscreenPlainSurface(%u, %u, %s, %u) = %s %s", width, height,
                   D3D9FormatName(format), pool, D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created ? static_cast<IDirect3DSurface9*>(created) : nullptr).c_str());
  return hr;
}

// Reads elements up to the end marker, whose stream is 0xFF, and builds the log text on the way. A
// declaration of two elements logs as "{0,0,2,0,0} {0,12,4,10,0}", giving stream, offset, type,
// usage and usage index for each.
HRESULT RecorderDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                 IDirect3DVertexDeclaration9** decl) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecDeclaration* created = nullptr;
  std::string text;
  if (elements == nullptr || decl == nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *decl = nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    bool ended = false;
    // The extra step leaves room for the end marker after D3DMAXDECLLENGTH real elements. Without
    // a marker by then, reading stops and the declaration is refused.
    for (std::uint32_t i = 0; i < D3DMAXDECLLENGTH + 1; ++i) {
      // Added before the marker test, so the stored list includes the end marker.
      list.push_back(elements[i]);
      if (elements[i].Stream == 0xFF) {
        ended = true;
        break;
      }
      char entry[64];
      std::snprintf(entry, sizeof entry, "%s{%u,%u,%u,%u,%u}", text.empty() ? "" : " ", elements[i].Stream,
                    elements[i].Offset, elements[i].Type, elements[i].Usage, elements[i].UsageIndex);
      text += entry;
      // A bad element sets the error but does not stop the loop, so the log still shows the whole
      // declaration.
      if (elements[i].Type >= D3DDECLTYPE_UNUSED || elements[i].Stream >= D3D9_MAX_STREAMS) hr = D3DERR_INVALIDCALL;
    }
    if (!ended) hr = D3DERR_INVALIDCALL;
    // Fails is asked only once the elements are valid, so here a bad declaration hides an injected
    // failure, the reverse of the textures.
    if (D3DSucceeded(hr) && !s_->Fails("CreateVertexDeclaration", &hr)) {
      created = new (std::nothrow) d3d9_rec::RecDeclaration(s_->shared, std::move(list));
      if (created == nullptr) hr = E_OUTOFMEMORY;
    }
  }
  d3d9_rec::AddLog(*s_->shared, "CreateVertexDeclaration(%s) = %s %s", text.c_str(), D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created).c_str());
  if (created != nullptr) *decl = created;
  return hr;
}

namespace d3d9_recorder {

// Creates a vertex or pixel shader holding a copy of its code, and logs the
// call under `method`.
template <class Shader, class Interface>
HRESULT MakeRecShader(RecorderDevice9::State& s, const char* method, const void* code, std::uint32_t size,
                      Interface** shader) {
  HRESULT hr = D3D_OK;
  Shader* created = nullptr;
  if (code == nullptr || shader == nullptr || size == 0) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *shader = nullptr;
    if (!s.Fails(method, &hr)) {
      // The explicit size keeps zero bytes in the code, which a plain C string would cut short.
      // The caller may free its buffer after the call.
      created = new (std::nothrow) Shader(s.shared, std::string(static_cast<const char*>(code), size));
      if (created == nullptr) hr = E_OUTOFMEMORY;
    }
  }
  d3d9_rec::AddLog(*s.shared, "%s(%u bytes) = %s %s", method, size, D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created).c_str());
  if (created != nullptr) *shader = created;
  return hr;
}

}  // namespace d3d9_recorder

HRESULT RecorderDevice9::CreateVertexShader(const void* code, std::uint32_t size, IDirect3DVertexShader9** shader) {
  // The name serves both as the key for FailNext and as the label in the log, so the two must stay
  // the same.
  return d3d9_recorder::MakeRecShader<d3d9_rec::RecVertexShader>(*s_, "CreateVertexShader", code, size, shader);
}

HRESULT RecorderDevice9::CreatePixelShader(const void* code, std::uint32_t size, IDirect3DPixelShader9** shader) {
  return d3d9_recorder::MakeRecShader<d3d9_rec::RecPixelShader>(*s_, "CreatePixelShader", code, size, shader);
}

HRESULT RecorderDevice9::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
  HRESULT hr = D3D_OK;
  d3d9_rec::RecQuery* created = nullptr;
  if (query == nullptr) {
    hr = D3DERR_INVALIDCALL;
  } else {
    *query = nullptr;
    // Only event and occlusion queries exist here. The type is checked before Fails, so asking for
    // another type gives D3DERR_NOTAVAILABLE even when a failure is set for "CreateQuery".
    if (type != D3DQUERYTYPE_EVENT && type != D3DQUERYTYPE_OCCLUSION) {
      hr = D3DERR_NOTAVAILABLE;
    } else if (!s_->Fails("CreateQuery", &hr)) {
      created = new (std::nothrow) d3d9_rec::RecQuery(s_->shared, type);
      if (created == nullptr) hr = E_OUTOFMEMORY;
    }
  }
  d3d9_rec::AddLog(*s_->shared, "CreateQuery(%u) = %s %s", type, D3D9ErrorName(hr),
                   d3d9_rec::ObjectName(created).c_str());
  if (created != nullptr) *query = created;
  return hr;
}
