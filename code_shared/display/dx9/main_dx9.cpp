/*
 * Runs the Direct3D 9 device from adapter listing to teardown: the constructor gathers adapters
 * and modes, CreateDevice picks a mode and builds the device with its shader, texture, buffer and
 * state managers, and BeginFrame and EndFrame bracket the drawing. Reset is the shared path for a
 * lost device, a full-screen switch and a window resize; it drops what blocks the reset and brings
 * it back afterwards. Mode choice and resets both depend on m_settings, m_mode and
 * m_presentParameters, which have to be filled in that order. Most calls tolerate a missing device
 * or manager by doing nothing or returning false.
 */
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/dx9/shadow_map_dx9.h"
#include "code_shared/display/dx9/mesh_tool_dx9.h"

#include <SDL.h>

#include <cstdio>
#include <new>

#include "code_shared/display/dx9/buffer_dx9.h"
#include "code_shared/display/dx9/device_object_dx9.h"
#include "code_shared/display/dx9/view_dx9.h"
#include "code_shared/display/fatal_error.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shader_manager.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/texture_hooks.h"
#include "code_shared/display/vertex_state_cache.h"
#include "platform/d3dx9/half.h"

// Set by the constructor so that ReportThroughSelf, a plain function without an object, can find
// the window and message box to use.
CDspMainDX9* CDspMainDX9::Self = nullptr;
// 26 is the last entry of the format table, D3DFMT_UNKNOWN, and so means no format. CreateDevice
// works the value out again for each device.
int32_t CDspMainDX9::DefaultDepthFormat = 26;

namespace dsp_main_dx9 {

// Texture format codes and their Direct3D formats.
const D3DFORMAT kTextureFormats[27] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5,        D3DFMT_V8U8,    D3DFMT_DXT1, D3DFMT_DXT2,
    D3DFMT_DXT3,     D3DFMT_DXT4,          D3DFMT_DXT5,          D3DFMT_L8,      D3DFMT_A8,   D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_L16,           D3DFMT_A8L8,          D3DFMT_G16R16,  D3DFMT_R32F, D3DFMT_R16F,
    D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F, D3DFMT_G32R32F, D3DFMT_D16,  D3DFMT_D24X8,
    D3DFMT_D24S8,    D3DFMT_D24X4S4,       D3DFMT_UNKNOWN,
};

// Codes outside 0 to 26 give the same D3DFMT_UNKNOWN as code 26 itself, so callers need no range
// check.
D3DFORMAT FormatOfCode(int32_t code) { return code >= 0 && code < 27 ? kTextureFormats[code] : D3DFMT_UNKNOWN; }

// Searches the 26 real formats and leaves out the closing D3DFMT_UNKNOWN. D3DFMT_D24S8 gives 24; a
// format without an entry gives 26, which FormatOfCode turns back into D3DFMT_UNKNOWN.
int32_t CodeOfFormat(D3DFORMAT format) {
  for (int32_t i = 0; i < 26; ++i)
    if (kTextureFormats[i] == format) return i;
  return 26;
}

const D3DPRIMITIVETYPE kPrimitiveTypes[4] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_LINELIST, D3DPT_POINTLIST};

// Kinds 0 to 3 are triangle list, triangle strip, line list and point list; a kind outside that
// range draws as a triangle list.
D3DPRIMITIVETYPE PrimitiveType(int32_t kind) {
  return kind >= 0 && kind < 4 ? kPrimitiveTypes[kind] : D3DPT_TRIANGLELIST;
}

void ShowSdlMessageBox(void* window, const char* title, const char* text) {
  // Without a window (headless runs, tests) standard error carries the report.
  if (window == nullptr) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, static_cast<SDL_Window*>(window));
}

// Installed by the constructor as the fatal error reporter, so code that knows nothing of this
// class ends up in ReportError. With no instance alive the text goes to standard error alone.
void ReportThroughSelf(HRESULT result, const char* text) {
  if (CDspMainDX9::Self != nullptr) {
    CDspMainDX9::Self->ReportError(result, text);
  } else {
    std::fputs(("Fatal DX9 Error: " + DspFormatFatalError(result, text)).c_str(), stderr);
  }
}

// The most elements a declaration list takes besides its end marker.
constexpr uint32_t kMaxDeclarationElements = 29;
// One place is held back for the end marker, which DspBuildFormatElements appends after checking
// this limit.
constexpr uint32_t kMaxFormatElements = D3DMAXDECLLENGTH - 1;

}  // namespace dsp_main_dx9

namespace dmx = dsp_main_dx9;

// Replaceable at run time; ReportError skips the box when this is null and still writes to
// standard error.
CDspMainDX9::MessageBoxFunction CDspMainDX9::ShowMessageBox = dmx::ShowSdlMessageBox;

CDspMainDX9::CDspMainDX9(void* window, void* instance, bool multithreaded)
    : m_window(window), m_instance(instance), m_multithreaded(multithreaded) {
  // Starting values only: CreateDevice overwrites the whole structure with the settings it is
  // given.
  m_settings.colorFormat = 1;
  m_settings.width = 256;
  m_settings.height = 256;
  m_settings.multisampling = 0;
  m_settings.anisotropy = 2;
  m_settings.refreshRate = 100;
  m_settings.verticalSync = false;
  m_settings.fullScreen = false;
  Self = this;
  DspSetFatalErrorReporter(dmx::ReportThroughSelf);
  if (CDspStatistics::Instance == nullptr) CDspStatistics::Instance = new (std::nothrow) CDspStatistics();

  m_direct3D = Direct3DCreate9(D3D_SDK_VERSION);
  if (m_direct3D == nullptr) return;
  const uint32_t adapters = m_direct3D->GetAdapterCount();
  for (uint32_t i = 0; i < adapters; ++i) {
    CDspAdapterInfo info;
    info.index = static_cast<int32_t>(i);
    m_direct3D->GetAdapterIdentifier(i, 0, &info.identifier);
    m_adapters.push_back(info);
  }
  // Every adapter is listed by name, but modes are read for the first one alone, the only one
  // FindMode looks at.
  if (!m_adapters.empty()) EnumerateModes(m_adapters[0]);
  D3DCAPS9 caps;
  if (D3DSucceeded(m_direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) {
    // The low 16 bits hold major and minor version, one byte each; the high half only tags the
    // shader kind. Vertex shader 3.0 is reported as 0xFFFE0300 and stored as 0x0300, so versions
    // compare as plain numbers.
    m_settings.vertexShaderVersion = static_cast<uint16_t>(caps.VertexShaderVersion & 0xFFFF);
    m_settings.pixelShaderVersion = static_cast<uint16_t>(caps.PixelShaderVersion & 0xFFFF);
  }
  m_ready = false;
  DeviceState = 0;
}

// Fills both mode lists of an adapter: list 0 holds the modes of format code 1 (X8R8G8B8, 32
// bits), list 1 those of code 2 (R5G6B5, 16 bits). FindMode relies on this when it indexes with
// colorFormat - 1.
void CDspMainDX9::EnumerateModes(CDspAdapterInfo& adapter) {
  static const D3DFORMAT kDepthCandidates[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D16};
  const uint32_t index = static_cast<uint32_t>(adapter.index);
  for (int32_t list = 0; list < 2; ++list) {
    const int32_t code = list + 1;
    const D3DFORMAT format = dmx::FormatOfCode(code);
    const uint32_t count = m_direct3D->GetAdapterModeCount(index, format);
    for (uint32_t m = 0; m < count; ++m) {
      D3DDISPLAYMODE mode;
      // A mode that cannot be read is left out, so a list may be shorter than the reported count.
      if (D3DFailed(m_direct3D->EnumAdapterModes(index, format, m, &mode))) continue;
      CDspDisplayMode record;
      record.width = mode.Width;
      record.height = mode.Height;
      record.bitsPerPixel = code == 1 ? 32 : 16;
      record.refreshRate = static_cast<uint16_t>(mode.RefreshRate);
      // Candidates stand in order of preference and the first that passes both checks is kept. The
      // first check asks whether the format exists as a depth surface, the second whether it may
      // be paired with a colour target of this format.
      for (D3DFORMAT candidate : kDepthCandidates) {
        if (D3DSucceeded(m_direct3D->CheckDeviceFormat(index, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                                       D3DRTYPE_SURFACE, candidate)) &&
            D3DSucceeded(m_direct3D->CheckDepthStencilMatch(index, D3DDEVTYPE_HAL, format, format, candidate))) {
          record.depthFormat = dmx::CodeOfFormat(candidate);
          break;
        }
      }
      adapter.modes[list].push_back(record);
    }
  }
}

// Chooses among the first adapter's modes for the requested colour format. The result is written
// to mode only on success; an empty list, an unknown colour format or an unmatched full-screen
// size returns false.
bool CDspMainDX9::FindMode(const CDspDisplaySettings& settings, CDspDisplayMode& mode) const {
  if (m_adapters.empty() || (settings.colorFormat != 1 && settings.colorFormat != 2)) return false;
  const std::vector<CDspDisplayMode>& modes = m_adapters[0].modes[settings.colorFormat - 1];
  const CDspDisplayMode* chosen = nullptr;
  auto distance = [&](const CDspDisplayMode& m) {
    const int32_t d = static_cast<int32_t>(m.refreshRate) - settings.refreshRate;
    return d < 0 ? -d : d;
  };
  for (const CDspDisplayMode& m : modes) {
    // In a window every mode qualifies, because the window sets the size; the chosen mode then
    // still supplies the depth format. Full screen needs an exact match of width and height.
    const bool candidate = !settings.fullScreen || (static_cast<int32_t>(m.width) == settings.width &&
                                                    static_cast<int32_t>(m.height) == settings.height);
    if (!candidate) continue;
    // The first candidate is taken whatever its rate; a later one replaces it only if it does not
    // exceed the requested rate and is strictly closer. With 100 requested and modes of 60, 75, 85
    // and 120 in that order, the choice moves from 60 to 75 to 85 and stays there.
    if (chosen == nullptr) {
      chosen = &m;
    } else if (static_cast<int32_t>(m.refreshRate) <= settings.refreshRate && distance(m) < distance(*chosen)) {
      chosen = &m;
    }
  }
  if (chosen == nullptr) return false;
  mode = *chosen;
  return true;
}

// Rebuilds the parameters from scratch out of m_settings, m_mode and m_backBufferFormat, so these
// must be current first. CreateDevice and Reset both hand the result to Direct3D.
void CDspMainDX9::BuildPresentParameters() {
  D3DPRESENT_PARAMETERS& pp = m_presentParameters;
  pp = D3DPRESENT_PARAMETERS{};
  pp.BackBufferCount = 1;
  pp.MultiSampleQuality = 0;
  // Direct3D 9 accepts multisampling only with the discard swap effect, so the sample type chosen
  // at the end depends on this.
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = m_window;
  pp.Windowed = !m_settings.fullScreen;
  // Direct3D makes the depth surface together with the back buffer; CreateDevice and Reset only
  // fetch a reference to it afterwards.
  pp.EnableAutoDepthStencil = true;
  pp.AutoDepthStencilFormat = dmx::FormatOfCode(m_mode.depthFormat);
  pp.PresentationInterval = m_settings.verticalSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  D3DFORMAT checkFormat = D3DFMT_A8R8G8B8;
  if (m_settings.fullScreen) {
    pp.BackBufferWidth = m_mode.width;
    pp.BackBufferHeight = m_mode.height;
    pp.BackBufferFormat = dmx::FormatOfCode(m_backBufferFormat);
    pp.FullScreen_RefreshRateInHz = m_mode.refreshRate;
    pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    checkFormat = D3DFMT_X8R8G8B8;
  } else {
    // The client area of the window; headless there is none, and the
    // requested size stands in for it.
    int32_t width = m_settings.width;
    int32_t height = m_settings.height;
    if (m_window != nullptr) SDL_GetWindowSize(static_cast<SDL_Window*>(m_window), &width, &height);
    // A zero back buffer size has a special meaning to Direct3D in windowed mode, so an empty side
    // becomes 4: a client area of 1280 by 0 gives 1280 by 4.
    pp.BackBufferWidth = static_cast<uint32_t>(width <= 0 ? 4 : width);
    pp.BackBufferHeight = static_cast<uint32_t>(height <= 0 ? 4 : height);
    pp.BackBufferFormat = dmx::FormatOfCode(0);
    // Windowed presentation requires a refresh rate of 0; the desktop's rate applies.
    pp.FullScreen_RefreshRateInHz = 0;
    pp.Flags = 0;
  }
  static const D3DMULTISAMPLE_TYPE kTypes[3] = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                D3DMULTISAMPLE_4_SAMPLES};
  // The setting is an index: 0 is none, 1 is two samples, 2 is four. If the requested type is
  // unsupported or the index is out of range, this default stays. A request for four samples on a
  // device that offers only two therefore ends with none, not with two.
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  if (m_direct3D != nullptr) {
    for (int32_t i = 0; i < 3; ++i) {
      const bool ok = D3DSucceeded(m_direct3D->CheckDeviceMultiSampleType(
          static_cast<uint32_t>(m_adapter), m_deviceType, checkFormat, !m_settings.fullScreen, kTypes[i], nullptr));
      if (ok && i == m_settings.multisampling) pp.MultiSampleType = kTypes[i];
    }
  }
}

// Takes down what was built on the device while the device still exists. The two state caches are
// only detached here, not destroyed; the destructor does that. Texture management is reached
// through hooks, which may be unset.
void CDspMainDX9::DestroyManagers() {
  if (CDspTextureHooks::Instance.destroy != nullptr) CDspTextureHooks::Instance.destroy();
  DestroyShaderManager();
  DestroyDspBuffer();
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->Attach(nullptr, 0);
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->Attach(nullptr);
}

// The objects obtained from the device go before the device itself. Clearing the pointers makes a
// second call harmless and lets the null checks elsewhere recognise that there is no device.
void CDspMainDX9::ReleaseDeviceObjects() {
  if (m_depthStencil != nullptr) m_depthStencil->Release();
  if (m_eventQuery != nullptr) m_eventQuery->Release();
  if (m_device != nullptr) m_device->Release();
  m_depthStencil = nullptr;
  m_eventQuery = nullptr;
  m_device = nullptr;
  m_ready = false;
}

// Returns true only with a working device of shader model 2.0 or better. A request without a
// matching mode is refused before anything is torn down, so an existing device stays in place.
bool CDspMainDX9::CreateDevice(const CDspDisplaySettings& settings) {
  m_settings = settings;
  // Without Direct3D there are no adapters, hence no mode.
  CDspDisplayMode mode;
  if (!FindMode(m_settings, mode)) return false;

  // A second device replaces the first with everything made for it; the
  // declaration cache held handles of the old shader manager.
  DestroyManagers();
  ReleaseDeviceObjects();
  ClearDeclarationCache();

  m_mode = mode;
  // Colour format 1 (X8R8G8B8) becomes back buffer code 0, the same layout with an alpha channel;
  // format 2 (R5G6B5) is used as it is. Only full-screen parameters read this value.
  m_backBufferFormat = m_settings.colorFormat == 1 ? 0 : m_settings.colorFormat;
  BuildPresentParameters();

  uint32_t behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  if (m_multithreaded) behavior |= D3DCREATE_MULTITHREADED;
  const HRESULT hr = m_direct3D->CreateDevice(static_cast<uint32_t>(m_adapter), m_deviceType, m_window, behavior,
                                              &m_presentParameters, &m_device);
  if (D3DFailed(hr) || m_device == nullptr) {
    // Nulled on any failure, so that later calls see no device. The managers have not been created
    // yet at this point and need no cleanup.
    m_device = nullptr;
    ReportError(hr, "Create D3D Device");
    return false;
  }
  m_ready = true;

  CreateShaderManager(m_device, 300, 200);
  if (CDspTextureHooks::Instance.create != nullptr) CDspTextureHooks::Instance.create(m_device, 6000);
  CreateDspBuffer(m_device);

  m_device->GetDeviceCaps(&m_caps);
  m_device->GetDepthStencilSurface(&m_depthStencil);

  // A setting of 0 counts as 1, and the device's maximum is the upper limit: 16 requested on a
  // device that allows 8 gives 8.
  int32_t anisotropy = m_settings.anisotropy == 0 ? 1 : m_settings.anisotropy;
  if (static_cast<int32_t>(m_caps.MaxAnisotropy) < anisotropy) anisotropy = static_cast<int32_t>(m_caps.MaxAnisotropy);
  CreateRenderStateCache();
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->Attach(m_device, anisotropy);
  CreateVertexStateCache();
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->Attach(m_device);

  m_device->CreateQuery(D3DQUERYTYPE_EVENT, &m_eventQuery);

  // The settings keep the lower of the requested and the supported version. A request for 0x0300
  // on a device with 0x0200 becomes 0x0200, which GetShaderVersion then reports.
  const auto vertexVersion = static_cast<uint16_t>(m_caps.VertexShaderVersion & 0xFFFF);
  const auto pixelVersion = static_cast<uint16_t>(m_caps.PixelShaderVersion & 0xFFFF);
  if (vertexVersion < m_settings.vertexShaderVersion) m_settings.vertexShaderVersion = vertexVersion;
  if (pixelVersion < m_settings.pixelShaderVersion) m_settings.pixelShaderVersion = pixelVersion;

  // Stays 26 if no candidate is supported. Otherwise the first supported one decides: D24S8 gives
  // 24, D24X8 gives 23, and D32 ends the search with 26.
  DefaultDepthFormat = 26;
  static const D3DFORMAT kDepthCandidates[] = {D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X8};
  for (D3DFORMAT candidate : kDepthCandidates) {
    if (D3DSucceeded(m_direct3D->CheckDeviceFormat(m_caps.AdapterOrdinal, m_caps.DeviceType,
                                                   dmx::FormatOfCode(m_settings.colorFormat), D3DUSAGE_DEPTHSTENCIL,
                                                   D3DRTYPE_SURFACE, candidate))) {
      // D32 has no texture format code.
      DefaultDepthFormat = candidate == D3DFMT_D32 ? 26 : dmx::CodeOfFormat(candidate);
      break;
    }
  }

  if (m_settings.vertexShaderVersion >= 0x0200 && m_settings.pixelShaderVersion >= 0x0200) return true;
  // Shader model below 2.0: nothing made for this device may outlive it.
  DestroyManagers();
  ReleaseDeviceObjects();
  return false;
}

namespace dsp_main_dx9 {

// A view lives in the view table for device loss and reset; without an
// entry it is given up.
CDspView* RegisterNewView(CDspViewDX9* view) {
  if (view == nullptr) return nullptr;
  if (!view->Register()) {
    view->Release();
    return nullptr;
  }
  return view;
}

}  // namespace dsp_main_dx9

// The depth source must be a view of this device's own class; the cast turns a null or any other
// kind of view into null.
CDspView* CDspMainDX9::CreateTextureViewSharedDepth(CDspTexture* color, CDspView* depthSource, uint32_t flags,
                                                    uint32_t passMask) {
  return dmx::RegisterNewView(
      new (std::nothrow) CDspViewDX9(m_device, color, dynamic_cast<CDspViewDX9*>(depthSource), flags, passMask));
}

CDspView* CDspMainDX9::CreateTextureView(CDspTexture* color, uint32_t flags, CDspTexture* depth, uint32_t passMask) {
  return dmx::RegisterNewView(new (std::nothrow) CDspViewDX9(m_device, color, flags, depth, passMask));
}

CDspView* CDspMainDX9::CreateRectView(const CDspRect& rect, uint32_t flags, uint32_t passMask) {
  return dmx::RegisterNewView(new (std::nothrow) CDspViewDX9(m_device, &rect, flags, passMask));
}

// Uses the same constructor as CreateRectView, with null in place of the rectangle.
CDspView* CDspMainDX9::CreateScreenView(uint32_t flags, uint32_t passMask) {
  return dmx::RegisterNewView(new (std::nothrow) CDspViewDX9(m_device, nullptr, flags, passMask));
}

// Sizes are checked while still signed: a width of -1 would turn into 4294967295 in the cast
// below.
CDspShadowMap* CDspMainDX9::CreateShadowMap(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  return new (std::nothrow) CDspShadowMapDX9(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

CDspMeshTool* CDspMainDX9::CreateMeshTool(CDspIndices* indices, CDspVertices* vertices) {
  if (indices == nullptr || vertices == nullptr) return nullptr;
  return new CDspMeshToolDX9(indices, vertices, m_device);
}

int32_t CDspMainDX9::GetAdapterCount() { return static_cast<int32_t>(m_adapters.size()); }

// An index out of range yields a placeholder name and not an error, so the result can be displayed
// either way.
void CDspMainDX9::GetAdapterName(std::string& name, int32_t index) {
  if (index < 0 || index >= GetAdapterCount()) {
    name = "<Invalid adapter>";
    return;
  }
  name = m_adapters[static_cast<size_t>(index)].identifier.Description;
}

bool CDspMainDX9::SelectAdapter(int32_t /*index*/) { return false; }

// The shader calls from here on forward to the shader manager, which exists only between a
// successful CreateDevice and the teardown. Without it, creation returns false and leaves the
// handle untouched.
bool CDspMainDX9::CreateVertexShader(const void* code, uint32_t size, int32_t& handle) {
  return CDspShaderManager::Instance != nullptr && CDspShaderManager::Instance->CreateVertexShader(handle, code, size);
}

bool CDspMainDX9::AssembleVertexShader(const char* text, int32_t& handle) {
  return CDspShaderManager::Instance != nullptr && CDspShaderManager::Instance->AssembleVertexShader(handle, text);
}

void CDspMainDX9::ClearVertexShader() {
  if (m_device != nullptr) m_device->SetVertexShader(nullptr);
}

bool CDspMainDX9::CreatePixelShader(const void* code, uint32_t size, int32_t& handle) {
  return CDspShaderManager::Instance != nullptr && CDspShaderManager::Instance->CreatePixelShader(handle, code, size);
}

bool CDspMainDX9::AssemblePixelShader(const char* text, int32_t& handle) {
  return CDspShaderManager::Instance != nullptr && CDspShaderManager::Instance->AssemblePixelShader(handle, text);
}

void CDspMainDX9::ClearPixelShader() {
  if (m_device != nullptr) m_device->SetPixelShader(nullptr);
}

void CDspMainDX9::ReleaseShader(int32_t handle) {
  if (CDspShaderManager::Instance != nullptr) CDspShaderManager::Instance->ReleaseShader(handle);
}

void CDspMainDX9::SetVertexDeclaration(int32_t handle) {
  if (CDspShaderManager::Instance != nullptr) CDspShaderManager::Instance->BindDeclaration(handle);
}

int32_t CDspMainDX9::GetVertexSize(uint32_t mask) { return static_cast<int32_t>(DspGetVertexSize(mask)); }

// Builds a vertex declaration from bit masks, one pair per stream: layout says what a vertex in
// the buffer contains, selected says which parts the shader is to read. After a false return the
// list must not be used, as it may hold elements without an end marker.
bool DspBuildFormatElements(const uint32_t* selected, const uint32_t* layout, uint32_t streamCount,
                            std::vector<D3DVERTEXELEMENT9>& elements) {
  elements.clear();
  if (selected == nullptr || layout == nullptr || streamCount > 4) return false;
  const CDspVertexFormatRow* rows = DspVertexFormatRows();
  for (uint32_t stream = 0; stream < streamCount; ++stream) {
    uint32_t offset = 0;
    uint32_t remaining = selected[stream];
    for (uint32_t r = 0; r < DspVertexFormatRowCount() && remaining != 0; ++r) {
      const CDspVertexFormatRow& row = rows[r];
      // A row may span several bits and counts only when all of them are set in the layout. A part
      // missing from the layout takes no space and produces no element, even if it was selected.
      if ((layout[stream] & row.flag) != row.flag) continue;
      if ((remaining & row.flag) == row.flag) {
        D3DVERTEXELEMENT9 e;
        e.Stream = static_cast<uint16_t>(stream);
        e.Offset = static_cast<uint16_t>(offset);
        e.Type = row.type;
        e.Method = D3DDECLMETHOD_DEFAULT;
        e.Usage = row.usage;
        e.UsageIndex = row.usageIndex;
        elements.push_back(e);
      }
      // The offset grows for every part in the layout, selected or not, because unselected data
      // still lies in the buffer. With parts of 12, 4 and 8 bytes and only the first and third
      // selected, the elements get offsets 0 and 16.
      offset += row.size;
      // Once every selected bit has been met the loop can stop, since later parts no longer affect
      // an offset that is needed.
      remaining &= ~row.flag;
    }
  }
  if (elements.size() > dmx::kMaxFormatElements) return false;
  elements.push_back(D3DDECL_END());
  return true;
}

bool CDspMainDX9::CreateDeclarationFromFormats(const uint32_t* selected, const uint32_t* layout, uint32_t streamCount,
                                               int32_t& handle) {
  std::vector<D3DVERTEXELEMENT9> elements;
  if (CDspShaderManager::Instance == nullptr || !DspBuildFormatElements(selected, layout, streamCount, elements))
    return false;
  return CDspShaderManager::Instance->CreateDeclaration(elements.data(), handle);
}

bool CDspMainDX9::CreateDeclarationFromElements(const CDspVertexElement* elements, uint32_t count, int32_t& handle) {
  // The list has room for 29 elements and the end marker; a longer one
  // (stored custom vertices carry their own count) is refused.
  if (count > dmx::kMaxDeclarationElements || (elements == nullptr && count != 0) ||
      CDspShaderManager::Instance == nullptr)
    return false;
  D3DVERTEXELEMENT9 list[dmx::kMaxDeclarationElements + 1];
  for (uint32_t i = 0; i < count; ++i) {
    list[i].Stream = static_cast<uint16_t>(elements[i].stream);
    list[i].Offset = static_cast<uint16_t>(elements[i].offset);
    list[i].Type = DspElementTypeToD3D(elements[i].type);
    list[i].Method = D3DDECLMETHOD_DEFAULT;
    list[i].Usage = DspElementUsageToD3D(elements[i].usage);
    list[i].UsageIndex = static_cast<uint8_t>(elements[i].usageIndex);
  }
  // With 29 elements this fills the last place of the array; with none, the list is the end marker
  // alone.
  list[count] = D3DDECL_END();
  return CDspShaderManager::Instance->CreateDeclaration(list, handle);
}

void CDspMainDX9::SetCursorTexture(CDspTexture* texture, int32_t hotX, int32_t hotY) {
  if (m_device == nullptr || CDspTextureHooks::Instance.getSurface == nullptr) return;
  IDirect3DSurface9* surface = CDspTextureHooks::Instance.getSurface(texture, 0);
  if (surface == nullptr) return;
  m_device->SetCursorProperties(static_cast<uint32_t>(hotX), static_cast<uint32_t>(hotY), surface);
  m_device->ShowCursor(true);
  // getSurface hands over a reference that has to be given back here. Direct3D copies the cursor
  // image, so the surface is not needed any longer.
  surface->Release();
}

void CDspMainDX9::SetCursorPosition(int32_t x, int32_t y) {
  if (m_device != nullptr) m_device->SetCursorPosition(x, y, D3DCURSOR_IMMEDIATE_UPDATE);
}

void CDspMainDX9::ShowCursor(bool show) {
  if (m_device != nullptr) m_device->ShowCursor(show);
}

// Asks the device itself and does not consult m_ready, so a loss shows up here even before
// BeginFrame has noticed it.
bool CDspMainDX9::IsDeviceReady() { return m_device != nullptr && m_device->TestCooperativeLevel() == D3D_OK; }

// The pointer is filled in even when the result is false, and may then be null or a lost device.
// No reference is added, so the caller must not release it.
bool CDspMainDX9::GetDevice(IDirect3DDevice9*& device) {
  device = m_device;
  return IsDeviceReady();
}

// Puts an end marker into the command stream and asks for its state with the flush flag, which
// pushes the queued commands to the driver. The answer is ignored, so this does not wait for the
// graphics card to finish.
void CDspMainDX9::FlushCommands() {
  if (m_eventQuery == nullptr) return;
  m_eventQuery->Issue(D3DISSUE_END);
  m_eventQuery->GetData(nullptr, 0, D3DGETDATA_FLUSH);
}

// Resets the device with the current m_presentParameters; callers that change the settings rebuild
// those first. After a failure the device pointer is kept and the released pointers are null, so
// the whole sequence can be run again later.
bool CDspMainDX9::Reset() {
  if (m_device == nullptr) return false;
  // Everything in the default pool goes before Reset, or the device refuses.
  if (m_eventQuery != nullptr) m_eventQuery->Release();
  m_eventQuery = nullptr;
  if (auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Instance)) buffers->OnDeviceLost();
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->Invalidate();
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->Invalidate();
  if (CDspTextureHooks::Instance.onDeviceLost != nullptr) CDspTextureHooks::Instance.onDeviceLost();
  // The table holds pointers to views, and a negative index ends the walk.
  for (int32_t i = m_views.First(); i >= 0; i = m_views.Next()) (*m_views.Get(i))->OnDeviceLost();

  if (m_depthStencil != nullptr) m_depthStencil->Release();
  m_depthStencil = nullptr;
  if (D3DFailed(m_device->Reset(&m_presentParameters))) return false;

  // The reset made a new automatic depth surface, so the reference has to be fetched anew.
  m_device->GetDepthStencilSurface(&m_depthStencil);
  // 2 marks a fresh reset. BeginFrame leaves it alone and EndFrame clears it after a successful
  // present, so it can be seen throughout the first complete frame.
  DeviceState = 2;
  m_device->CreateQuery(D3DQUERYTYPE_EVENT, &m_eventQuery);
  if (CDspTextureHooks::Instance.onDeviceReset != nullptr) CDspTextureHooks::Instance.onDeviceReset(m_device);
  for (int32_t i = m_views.First(); i >= 0; i = m_views.Next()) (*m_views.Get(i))->OnDeviceReset();
  if (auto* buffers = static_cast<CDspBufferDX9*>(CDspBuffer::Instance)) buffers->OnDeviceReset(m_device);
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->Invalidate();
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->Invalidate();
  // Comes last, when textures, views and buffers exist again and the objects being told can use
  // them.
  NotifyHandleObjectsOfReset();
  return true;
}

// Checks the device before each frame. A lost device cannot be reset yet and only clears m_ready;
// one that reports it can be reset is reset at once, and the frame goes ahead if that works. On
// false no scene was begun, so EndFrame must not follow.
bool CDspMainDX9::BeginFrame() {
  if (m_device == nullptr) return false;
  const HRESULT level = m_device->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) m_ready = false;
  else if (level == D3DERR_DEVICENOTRESET) m_ready = Reset();
  if (!m_ready) return false;
  if (DeviceState != 2) DeviceState = 0;
  if (CDspStatistics::Instance != nullptr) CDspStatistics::Instance->ResetFrame();
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->Invalidate();
  if (CDspVertexStateCache::Instance != nullptr) CDspVertexStateCache::Instance->Invalidate();
  m_device->ShowCursor(false);
  m_device->BeginScene();
  return true;
}

// Counts the call and then draws. A vertexCount of 0 is counted as three vertices per primitive,
// so 12 primitives add 36, while the device still receives the 0. The statistics grow even when
// there is no device.
void CDspMainDX9::DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int32_t baseVertex, uint32_t minIndex,
                              uint32_t startIndex, int32_t kind) {
  const D3DPRIMITIVETYPE type = dmx::PrimitiveType(kind);
  if (CDspStatistics* s = CDspStatistics::Instance) {
    s->PrimitiveCount += primitiveCount;
    s->VertexCount += vertexCount != 0 ? vertexCount : 3 * primitiveCount;
    ++s->DrawCallCount;
  }
  if (m_device != nullptr)
    m_device->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
}

void CDspMainDX9::Draw(uint32_t primitiveCount, uint32_t startVertex, int32_t kind) {
  const D3DPRIMITIVETYPE type = dmx::PrimitiveType(kind);
  if (CDspStatistics* s = CDspStatistics::Instance) {
    s->PrimitiveCount += primitiveCount;
    s->VertexCount += 3 * primitiveCount;
    ++s->DrawCallCount;
  }
  if (m_device != nullptr) m_device->DrawPrimitive(type, startVertex, primitiveCount);
}

// Closes the scene and presents it. The viewport is first set back to the whole back buffer with
// the full depth range, whatever the frame's last drawing used. False means the picture was not
// shown because the device was lost.
bool CDspMainDX9::EndFrame() {
  if (m_device == nullptr) return false;
  D3DVIEWPORT9 viewport;
  viewport.X = 0;
  viewport.Y = 0;
  viewport.Width = m_presentParameters.BackBufferWidth;
  viewport.Height = m_presentParameters.BackBufferHeight;
  viewport.MinZ = 0.0f;
  viewport.MaxZ = 1.0f;
  m_device->SetViewport(&viewport);
  m_device->EndScene();
  const HRESULT presented = m_device->Present(nullptr, nullptr, nullptr, nullptr);
  if (presented == D3DERR_DEVICELOST) {
    const HRESULT level = m_device->TestCooperativeLevel();
    if (level == D3DERR_DEVICENOTRESET) {
      // Ready only when the reset worked: a failed reset leaves the device
      // unusable until the next BeginFrame tries again.
      m_ready = Reset();
    } else {
      // Still lost: no frame until a reset succeeds.
      if (level == D3DERR_DEVICELOST) m_ready = false;
      // 1 marks a loss that could not be answered with a reset; the next BeginFrame that gets
      // through puts it back to 0.
      DeviceState = 1;
    }
    return false;
  }
  DeviceState = 0;
  return true;
}

// Index 0 is the vertex shader version; every other index gives the pixel shader version.
uint16_t CDspMainDX9::GetShaderVersion(int32_t index) {
  return index == 0 ? m_settings.vertexShaderVersion : m_settings.pixelShaderVersion;
}

// Reports the back buffer size last built, which can differ from the window's current size until
// ApplyWindowSize has run.
void CDspMainDX9::GetScreenSize(int32_t& width, int32_t& height) {
  width = static_cast<int32_t>(m_presentParameters.BackBufferWidth);
  height = static_cast<int32_t>(m_presentParameters.BackBufferHeight);
}

// The setting has to change first, since BuildPresentParameters reads it and Reset passes on what
// was built.
bool CDspMainDX9::ToggleFullScreen() {
  m_settings.fullScreen = !m_settings.fullScreen;
  BuildPresentParameters();
  return Reset();
}

// In full screen the back buffer takes its size from the display mode, so a change of the window
// size has no effect there.
void CDspMainDX9::ApplyWindowSize() {
  if (m_settings.fullScreen) return;
  BuildPresentParameters();
  Reset();
}

// Both arrays need room for count values. 1.0f becomes 0x3C00, and HalfToFloat turns that back
// into 1.0f.
void CDspMainDX9::FloatToHalf(uint16_t* destination, const float* source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) destination[i] = d3dx9::FloatToHalf(source[i]);
}

void CDspMainDX9::HalfToFloat(float* destination, const uint16_t* source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) destination[i] = d3dx9::HalfToFloat(source[i]);
}

// Direct3D 9 gives only an estimate of the available texture memory, so the total is always 0 and
// callers should not compute a share from it.
bool CDspMainDX9::GetVideoMemory(uint32_t& total, uint32_t& available) {
  total = 0;
  available = m_device != nullptr ? m_device->GetAvailableTextureMem() : 0;
  return true;
}

// The returned index is what ReleaseViewHandle expects. The table does not own the view: a view
// must give up its index before it is destroyed, or the next Reset would call into freed memory.
int32_t CDspMainDX9::RegisterView(CDspDeviceObjectDX9* view) { return m_views.Add(view); }

void CDspMainDX9::ReleaseViewHandle(int32_t index) { m_views.Remove(index); }

// Standard error gets the message in every case; the box is extra and, with the default function,
// appears only when there is a window.
void CDspMainDX9::ReportError(HRESULT result, const char* text) {
  const std::string message = DspFormatFatalError(result, text);
  std::fprintf(stderr, "Fatal DX9 Error: %s", message.c_str());
  if (ShowMessageBox != nullptr) ShowMessageBox(m_window, "Fatal DX9 Error", message.c_str());
}

CDspMainDX9::~CDspMainDX9() {
  // Unbinding first makes the device drop its own references to shaders, the declaration and
  // buffers, so that the releases below can really free them.
  if (m_device != nullptr) {
    m_device->SetVertexShader(nullptr);
    m_device->SetPixelShader(nullptr);
    m_device->SetVertexDeclaration(nullptr);
    m_device->SetStreamSource(0, nullptr, 0, 0);
    m_device->SetStreamSource(1, nullptr, 0, 0);
    m_device->SetIndices(nullptr);
  }
  // Registered objects go before the managers, because they give their handles back through them.
  // The device follows only after everything made from it, and the Direct3D object comes last.
  DestroyHandleObjects();
  DestroyManagers();
  m_adapters.clear();
  DestroyRenderStateCache();
  DestroyVertexStateCache();
  ReleaseDeviceObjects();
  if (m_direct3D != nullptr) m_direct3D->Release();
  m_direct3D = nullptr;
  delete CDspStatistics::Instance;
  CDspStatistics::Instance = nullptr;
  // Only the instance that is still current clears the pointer and the reporter, so a newer one
  // would keep its own.
  if (Self == this) {
    Self = nullptr;
    DspSetFatalErrorReporter(nullptr);
  }
}

// The object must have been made with new, and nothing may touch it after this call.
void CDspMainDX9::Destroy() { delete this; }
