// The GL implementation of the Direct3D object: the adapter, its modes and
// formats, and device creation.

#include "platform/d3d9/gl/gl_direct3d.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/gl/gl_api.h"
#include "platform/d3d9/gl/gl_context.h"
#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_formats.h"

namespace d3d9_gl {

// ===========================================================================
// The Direct3D object

class GlDirect3D9 final : public IDirect3D9 {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  std::uint32_t GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                               D3DADAPTER_IDENTIFIER9* identifier) override {
    (void)flags;
    if (adapter != 0 || identifier == nullptr) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    std::snprintf(identifier->Description, sizeof identifier->Description, "OpenGL 4.5 core device");
    std::snprintf(identifier->Driver, sizeof identifier->Driver, "libOpenGL");
    return D3D_OK;
  }
  std::uint32_t GetAdapterModeCount(std::uint32_t adapter, D3DFORMAT format) override {
    if (adapter != 0) return 0;
    return static_cast<std::uint32_t>(Modes(format).size());
  }
  HRESULT EnumAdapterModes(std::uint32_t adapter, D3DFORMAT format, std::uint32_t mode,
                           D3DDISPLAYMODE* displayMode) override {
    if (adapter != 0 || displayMode == nullptr) return D3DERR_INVALIDCALL;
    // The list is rebuilt on each call, so an index is good only while the display's modes stay as
    // they were when they were counted.
    const std::vector<D3DDISPLAYMODE> modes = Modes(format);
    if (mode >= modes.size()) return D3DERR_INVALIDCALL;
    *displayMode = modes[mode];
    return D3D_OK;
  }
  HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, std::uint32_t usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    (void)deviceType;
    (void)adapterFormat;
    if (adapter != 0) return D3DERR_INVALIDCALL;
    const GlFormat* gl = GetGlFormat(checkFormat);
    if (gl == nullptr) return D3DERR_NOTAVAILABLE;
    // The bool times the flag is either 0 or the flag itself, so the usage bit must be present
    // exactly when the format is a depth format. D3DFMT_D24S8 without the bit and D3DFMT_A8R8G8B8
    // with it are both refused.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != gl->depth * D3DUSAGE_DEPTHSTENCIL) return D3DERR_NOTAVAILABLE;
    // Depth formats are marked renderable too, so they need their own test to keep them from
    // passing as colour targets.
    if ((usage & D3DUSAGE_RENDERTARGET) && (!gl->renderable || gl->depth)) return D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_VOLUMETEXTURE && (gl->compressed || gl->depth)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                 D3DFORMAT depthStencilFormat) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    const GlFormat* gl = GetGlFormat(depthStencilFormat);
    return gl != nullptr && gl->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE type,
                                     std::uint32_t* qualityLevels) override {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    const bool ok = type == D3DMULTISAMPLE_NONE || type == D3DMULTISAMPLE_2_SAMPLES || type == D3DMULTISAMPLE_4_SAMPLES;
    // The quality count is written on refusal as well: 1 for a supported type, 0 otherwise.
    if (qualityLevels != nullptr) *qualityLevels = ok ? 1 : 0;
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override {
    if (adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS9{};
    caps->DeviceType = deviceType;
    // These sizes and the volume extent below equal the limits GlTexCore::Create enforces, so
    // change both places together.
    caps->MaxTextureWidth = caps->MaxTextureHeight = 16384;
    caps->MaxVolumeExtent = 2048;
    caps->MaxAnisotropy = 16;
    caps->MaxSimultaneousTextures = D3D9_MAX_SAMPLERS;
    // The vertex prelude declares a single gl_ClipDistance, so one plane is all the shaders can
    // apply.
    caps->MaxUserClipPlanes = 1;
    caps->MaxStreams = D3D9_MAX_STREAMS;
    caps->MaxPrimitiveCount = 0xFFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->MaxVertexShaderConst = D3D9_VS_CONSTANT_COUNT;
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps->NumSimultaneousRTs = D3D9_MAX_RENDER_TARGETS;
    return D3D_OK;
  }
  HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE deviceType, void* focusWindow, std::uint32_t behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

 private:
  ~GlDirect3D9() override = default;

  // The display's modes when SDL video runs, a fixed list otherwise.
  static std::vector<D3DDISPLAYMODE> Modes(D3DFORMAT format) {
    std::vector<D3DDISPLAYMODE> modes;
    // Other formats have no display modes. Returning here keeps them away from the fallback list
    // below, which would otherwise invent modes for them.
    if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5) return modes;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
      const int count = SDL_GetNumDisplayModes(0);
      for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        // A mode SDL cannot describe is left out, so positions in the result may differ from SDL's
        // indices. A negative count, SDL's error answer, skips the loop and leads to the fallback.
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        modes.push_back({static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                         static_cast<std::uint32_t>(mode.refresh_rate), format});
      }
    }
    // Also reached when SDL video runs but yields no usable mode, so a supported format has at
    // least one mode to offer.
    if (modes.empty()) {
      const std::uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
      for (const auto& size : sizes) modes.push_back({size[0], size[1], 60, format});
    }
    return modes;
  }

  // Starts at one, which is the reference handed to the caller of GlDirect3DCreate9.
  std::uint32_t refs_ = 1;
};

// Makes the context first, then the device around it, and checks the GL version last. The device
// pointer is cleared early and set only after the final check, so a caller sees null after a
// failure past the argument test.
HRESULT GlDirect3D9::CreateDevice(std::uint32_t adapter, D3DDEVTYPE deviceType, void* focusWindow,
                                  std::uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                  IDirect3DDevice9** device) {
  if (device == nullptr || parameters == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter != 0 || deviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  // The device window wins over the focus window; when both are null the context is created
  // without a window.
  void* window = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
  std::string error;
  std::unique_ptr<GlContext> context = CreateGlContext(window, &error);
  if (context == nullptr) {
    std::fprintf(stderr, "OpenGL device: %s\n", error.c_str());
    return D3DERR_NOTAVAILABLE;
  }
  // Ownership of the context moves into the device here, so the later failure paths only have to
  // release the device.
  GlDevice* created = new (std::nothrow) GlDevice(this, std::move(context), *parameters, behaviorFlags);
  if (created == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = created->Init();
  if (D3DFailed(hr)) {
    created->Release();
    return hr;
  }
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 4.5 gives 45 and passes, 4.4 gives 44 and is refused, 4.6 gives 46 and passes. The sum
  // orders versions correctly as long as the minor number stays below 10.
  if (major * 10 + minor < 45) {
    created->Release();
    return D3DERR_NOTAVAILABLE;
  }
  // As Direct3D does, the sizes and formats chosen are written back.
  *parameters = created->Parameters();
  *device = created;
  return D3D_OK;
}

}  // namespace d3d9_gl

IDirect3D9* GlDirect3DCreate9(std::uint32_t sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new (std::nothrow) d3d9_gl::GlDirect3D9();
}

bool GlInjectDeviceLoss(IDirect3DDevice9* device, std::uint32_t lostChecks) {
  auto* gl = dynamic_cast<d3d9_gl::GlDevice*>(device);
  if (gl == nullptr) return false;
  gl->InjectLoss(lostChecks);
  return true;
}

const char* GlLastShaderError(IDirect3DDevice9* device) {
  auto* gl = dynamic_cast<d3d9_gl::GlDevice*>(device);
  // The text belongs to the device: the pointer goes stale when the device is destroyed or its
  // error string changes, so copy the text to keep it.
  return gl == nullptr ? "" : gl->lastShaderError.c_str();
}
