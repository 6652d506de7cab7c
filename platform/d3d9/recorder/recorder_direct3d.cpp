// The recorder's Direct3D object: the adapter its setup describes, and
// device creation.

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/level_storage.h"
#include "platform/d3d9/recorder/recorder.h"
#include "platform/d3d9/recorder/recorder_resources.h"
#include "platform/d3d9/recorder/recorder_state.h"

// ===========================================================================
// RecorderDirect3D9

RecorderDirect3D9::RecorderDirect3D9(RecorderSetup setup) : setup_(std::move(setup)) {
  // The newest recorder replaces the previous one as the answer of Last.
  d3d9_recorder::g_lastRecorder = this;
}

RecorderDirect3D9::~RecorderDirect3D9() {
  // The comparison matters when several recorders exist: an older one going away must not clear
  // the pointer to a newer one.
  if (d3d9_recorder::g_lastRecorder == this) d3d9_recorder::g_lastRecorder = nullptr;
}

RecorderDirect3D9* RecorderDirect3D9::Last() { return d3d9_recorder::g_lastRecorder; }

std::uint32_t RecorderDirect3D9::AddRef() { return ++refs_; }

std::uint32_t RecorderDirect3D9::Release() {
  // The count is copied to a local because no member may be read once the object has deleted
  // itself.
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

std::uint32_t RecorderDirect3D9::GetAdapterCount() { return static_cast<std::uint32_t>(setup_.adapterNames.size()); }

HRESULT RecorderDirect3D9::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                                D3DADAPTER_IDENTIFIER9* identifier) {
  (void)flags;
  // The index check comes before adapterNames is read, so an ordinal past the end never reaches
  // the vector.
  if (identifier == nullptr || adapter >= setup_.adapterNames.size()) return D3DERR_INVALIDCALL;
  *identifier = D3DADAPTER_IDENTIFIER9{};
  // Passing the name through "%s" keeps percent signs in it literal, and snprintf cuts it to fit
  // the fixed array with its terminator.
  std::snprintf(identifier->Description, sizeof identifier->Description, "%s", setup_.adapterNames[adapter].c_str());
  std::snprintf(identifier->Driver, sizeof identifier->Driver, "recorder");
  return D3D_OK;
}

// Gives 4 for X8R8G8B8 and 1 for R5G6B5 with the default setup, and 0 for an unknown adapter or a
// format without modes.
std::uint32_t RecorderDirect3D9::GetAdapterModeCount(std::uint32_t adapter, D3DFORMAT format) {
  if (adapter >= setup_.adapterNames.size()) return 0;
  return static_cast<std::uint32_t>(std::count_if(setup_.modes.begin(), setup_.modes.end(),
                                                  [&](const D3DDISPLAYMODE& m) { return m.Format == format; }));
}

HRESULT RecorderDirect3D9::EnumAdapterModes(std::uint32_t adapter, D3DFORMAT format, std::uint32_t mode,
                                            D3DDISPLAYMODE* displayMode) {
  if (displayMode == nullptr || adapter >= setup_.adapterNames.size()) return D3DERR_INVALIDCALL;
  std::uint32_t seen = 0;
  // Walks the list and counts only matching entries. With the default modes, R5G6B5 and mode 0
  // skip four entries and return the fifth, 800x600; mode 1 runs off the end and fails.
  for (const D3DDISPLAYMODE& m : setup_.modes) {
    if (m.Format != format) continue;
    // The increment happens for each matching entry, but the comparison uses the value before it,
    // which makes `mode` zero-based.
    if (seen++ == mode) {
      *displayMode = m;
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

HRESULT RecorderDirect3D9::CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                             std::uint32_t usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  (void)deviceType;
  (void)adapterFormat;
  (void)resourceType;
  if (adapter >= setup_.adapterNames.size()) return D3DERR_INVALIDCALL;
  // Tested first so that a refusal overrides both the depth list and the format table.
  if (d3d9_recorder::Contains(setup_.refusedFormats, checkFormat)) return D3DERR_NOTAVAILABLE;
  const D3D9FormatInfo info = D3D9GetFormatInfo(checkFormat);
  // Depth use is answered from the setup's list alone. Without this usage bit, a format has to be
  // known and not a depth format to pass.
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    return d3d9_recorder::Contains(setup_.depthFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  return info.known && !info.depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT RecorderDirect3D9::CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                                  D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  (void)deviceType;
  (void)adapterFormat;
  (void)renderTargetFormat;
  if (adapter >= setup_.adapterNames.size()) return D3DERR_INVALIDCALL;
  // The render target format plays no part: a depth format that is listed matches all of them.
  return d3d9_recorder::Contains(setup_.depthFormats, depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT RecorderDirect3D9::CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE deviceType,
                                                      D3DFORMAT surfaceFormat, bool windowed, D3DMULTISAMPLE_TYPE type,
                                                      std::uint32_t* qualityLevels) {
  (void)deviceType;
  (void)surfaceFormat;
  (void)windowed;
  if (adapter >= setup_.adapterNames.size()) return D3DERR_INVALIDCALL;
  const bool ok =
      std::find(setup_.multiSampleTypes.begin(), setup_.multiSampleTypes.end(), type) != setup_.multiSampleTypes.end();
  // Written for refused types too, so the caller reads 0 there; it stays untouched if the adapter
  // is invalid. A count of 1 means that 0 is the only valid quality value.
  if (qualityLevels != nullptr) *qualityLevels = ok ? 1 : 0;
  return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Fields not assigned below stay 0 from the clearing, so code that tests a capability bit not set
// here sees it as missing.
HRESULT RecorderDirect3D9::GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) {
  if (caps == nullptr || adapter >= setup_.adapterNames.size()) return D3DERR_INVALIDCALL;
  *caps = D3DCAPS9{};
  caps->DeviceType = deviceType;
  caps->AdapterOrdinal = adapter;
  caps->MaxTextureWidth = caps->MaxTextureHeight = 16384;
  caps->MaxVolumeExtent = 2048;
  caps->MaxAnisotropy = setup_.maxAnisotropy;
  caps->MaxSimultaneousTextures = D3D9_MAX_SAMPLERS;
  caps->MaxUserClipPlanes = 1;
  caps->MaxStreams = D3D9_MAX_STREAMS;
  caps->MaxPrimitiveCount = 0xFFFFFF;
  caps->MaxVertexIndex = 0xFFFFFF;
  caps->VertexShaderVersion = setup_.vertexShaderVersion;
  caps->MaxVertexShaderConst = D3D9_VS_CONSTANT_COUNT;
  caps->PixelShaderVersion = setup_.pixelShaderVersion;
  caps->NumSimultaneousRTs = D3D9_MAX_RENDER_TARGETS;
  return D3D_OK;
}

IDirect3D9* RecorderDirect3DCreate9(std::uint32_t sdkVersion) {
  // A version mismatch gives null, as Direct3DCreate9 does, so callers must check the result.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  // The constructor takes the setup by value, so this recorder is unaffected by later
  // SetRecorderSetup calls. The returned pointer carries the first reference.
  return new (std::nothrow) RecorderDirect3D9(d3d9_recorder::g_factorySetup);
}

void SetRecorderSetup(const RecorderSetup& setup) { d3d9_recorder::g_factorySetup = setup; }

HRESULT RecorderDirect3D9::CreateDevice(std::uint32_t adapter, D3DDEVTYPE deviceType, void* focusWindow,
                                        std::uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                        IDirect3DDevice9** device) {
  (void)focusWindow;
  // Both pointers are checked before `*device` is cleared; from there on, each failure leaves the
  // caller with a null device.
  if (device == nullptr || parameters == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter >= setup_.adapterNames.size() || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (D3DFailed(setup_.createDeviceResult)) return setup_.createDeviceResult;
  RecorderDevice9* created = new (std::nothrow) RecorderDevice9(this, *parameters, behaviorFlags);
  if (created == nullptr) return E_OUTOFMEMORY;
  // Done outside the constructor because it can fail and a constructor has no HRESULT to return.
  const HRESULT hr = created->s_->BuildSwapChain();
  if (D3DFailed(hr)) {
    // Drops the only reference, which is how a half-built device is disposed of, its destructor
    // being private.
    created->Release();
    return hr;
  }
  *parameters = created->s_->parameters;
  // Logged after the parameters are copied back, so the entry shows the values the device holds
  // rather than those requested.
  d3d9_rec::AddLog(*created->s_->shared, "CreateDevice(%u, %u, %ux%u, %s, ms %u, vsync %u)", adapter, behaviorFlags,
                   parameters->BackBufferWidth, parameters->BackBufferHeight,
                   D3D9FormatName(parameters->BackBufferFormat), parameters->MultiSampleType,
                   parameters->PresentationInterval);
  // Set last, so a failed creation leaves the previously created device as the answer of
  // LastDevice.
  lastDevice_ = created;
  *device = created;
  return D3D_OK;
}
