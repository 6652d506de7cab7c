/*
 * Implements the IDirect3D9 and IDirect3DDevice9 interfaces so that rendering code can run and be
 * inspected in tests. SetRecorderSetup stores a RecorderSetup for RecorderDirect3DCreate9; the
 * RecorderDirect3D9 made there answers capability questions from its own copy, and its
 * CreateDevice builds the RecorderDevice9. The display then uses the ordinary interfaces, while a
 * test reaches the same objects through Last and LastDevice to read the log, inspect bindings or
 * inject failures. The setup has to be stored before the factory runs, because a recorder keeps
 * the setup it was constructed with.
 */
#pragma once
// The recording device: every device call is appended to a text log, and
// resources live in CPU memory (locks, copies, clears of 32-bit targets are
// real; draws are only checked and logged). Device loss and call failures
// can be injected, so the display's recovery paths can be driven in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

// What the recorder's adapter offers.
struct RecorderSetup {
  // One adapter exists per name, and all of them share the modes and formats below. With an empty
  // list the adapter count is 0 and queries that take an adapter ordinal find none valid.
  std::vector<std::string> adapterNames{"Recorder adapter"};
  // The order matters: EnumAdapterModes numbers modes by their position among the entries of the
  // requested format.
  std::vector<D3DDISPLAYMODE> modes{
      {640, 480, 60, D3DFMT_X8R8G8B8},  {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8},
      {1024, 768, 75, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R5G6B5},
  };
  // Formats that CheckDeviceFormat accepts as depth-stencil surfaces.
  std::vector<D3DFORMAT> depthFormats{D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
  // Formats that CheckDeviceFormat refuses and creation fails with.
  std::vector<D3DFORMAT> refusedFormats;
  // Types listed here are reported with one quality level, the rest as not available.
  std::vector<D3DMULTISAMPLE_TYPE> multiSampleTypes{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                    D3DMULTISAMPLE_4_SAMPLES};
  // GetDeviceCaps copies both shader versions into the caps, so lowering them lets a test drive
  // code that chooses a path by shader model.
  std::uint32_t vertexShaderVersion = D3DVS_VERSION(3, 0);
  std::uint32_t pixelShaderVersion = D3DPS_VERSION(3, 0);
  std::uint32_t maxAnisotropy = 16;
  // In bytes: 256 * 1048576 = 268435456, that is 256 MiB.
  std::uint32_t availableTextureMemory = 256u << 20;
  // A failure code here makes CreateDevice return it before a device object is built; a success
  // code changes nothing.
  HRESULT createDeviceResult = D3D_OK;
};

// Declared ahead because RecorderDirect3D9 stores a pointer to it and befriends it before the full
// class appears.
class RecorderDevice9;

// Reference counted like a COM object: it starts with one reference, owned by whoever created it,
// and deletes itself when Release brings the count to 0.
class RecorderDirect3D9 final : public IDirect3D9 {
 public:
  explicit RecorderDirect3D9(RecorderSetup setup);

  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  std::uint32_t GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  std::uint32_t GetAdapterModeCount(std::uint32_t adapter, D3DFORMAT format) override;
  // `mode` counts only modes of `format`, so valid values run from 0 to
  // GetAdapterModeCount(adapter, format) - 1.
  HRESULT EnumAdapterModes(std::uint32_t adapter, D3DFORMAT format, std::uint32_t mode,
                           D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, std::uint32_t usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                     bool windowed, D3DMULTISAMPLE_TYPE type, std::uint32_t* qualityLevels) override;
  HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override;
  HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE deviceType, void* focusWindow, std::uint32_t behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

  // Refers to this object's own copy, so the reference is valid only as long as the object lives.
  const RecorderSetup& Setup() const { return setup_; }
  // The device most recently created by this object (not referenced).
  RecorderDevice9* LastDevice() const { return lastDevice_; }
  // The most recently created recorder object still alive, for tests that
  // let the display create it through Direct3DCreate9.
  static RecorderDirect3D9* Last();

 private:
  // Private so that the object can only end through Release; a stack instance or an outside delete
  // does not compile.
  ~RecorderDirect3D9() override;
  friend class RecorderDevice9;
  std::uint32_t refs_ = 1;
  RecorderSetup setup_;
  // A plain pointer that holds no reference; CreateDevice sets it once a device has been built
  // completely.
  RecorderDevice9* lastDevice_ = nullptr;
};

// A factory for SetDirect3DFactory: creates a RecorderDirect3D9 with the
// setup given to SetRecorderSetup (defaults otherwise).
IDirect3D9* RecorderDirect3DCreate9(std::uint32_t sdkVersion);
// Affects recorders the factory creates afterwards; those already created keep their own copy.
void SetRecorderSetup(const RecorderSetup& setup);

// Only RecorderDirect3D9::CreateDevice can construct one, through friendship, because the
// constructor is private and the swap chain has to be built before the device is handed out.
class RecorderDevice9 final : public IDirect3DDevice9 {
 public:
  // --- test controls -----------------------------------------------------
  const std::vector<std::string>& Log() const;
  void ClearLog();
  // Entries of the log that start with `prefix` (e.g. "SetRenderState(").
  std::vector<std::string> LogEntries(const std::string& prefix) const;
  void SetLogging(bool on);

  // Loses the device: Present answers DEVICELOST; TestCooperativeLevel
  // answers DEVICELOST `lostChecks` times, then DEVICENOTRESET until a
  // Reset succeeds.
  void InjectDeviceLoss(std::uint32_t lostChecks = 0);
  // The next `times` calls of the named method ("CreateTexture", "Reset",
  // "Present", ...) fail with `result` without doing anything.
  void FailNext(const std::string& method, HRESULT result, std::uint32_t times = 1);

  // Resources in D3DPOOL_DEFAULT that are alive (Reset refuses while any is,
  // as Direct3D does); queries count too.
  std::uint32_t LiveDefaultPoolResources() const;
  std::uint32_t LiveResources() const;
  // Identifier the log uses for an object ("#12"); 0 for null or foreign.
  static std::uint32_t ObjectId(IDirect3DUnknown9* object);

  // The interface overrides below include no getters for textures, shaders, the declaration or
  // shader constants, so tests read those bindings through these accessors.
  IDirect3DBaseTexture9* BoundTexture(std::uint32_t stage) const;
  IDirect3DVertexShader9* BoundVertexShader() const;
  IDirect3DPixelShader9* BoundPixelShader() const;
  IDirect3DVertexDeclaration9* BoundDeclaration() const;
  // A flat array of 1024 floats with four per register: the third component of register 10 is at
  // index 10 * 4 + 2 = 42.
  const float* VertexConstants() const;  // 256 x 4
  // The same layout with 896 floats, so the last valid index is 895.
  const float* PixelConstants() const;   // 224 x 4
  const D3DPRESENT_PARAMETERS& PresentParameters() const;
  const D3DGAMMARAMP& GammaRamp() const;
  bool CursorVisible() const;
  bool InScene() const;
  std::uint32_t CreationFlags() const;

  // --- IDirect3DDevice9 --------------------------------------------------
  std::uint32_t AddRef() override;
  // CreateDevice also calls this when BuildSwapChain fails, so it must cope with a device whose
  // swap chain is incomplete.
  std::uint32_t Release() override;
  // Following the contract of InjectDeviceLoss, lostChecks = 2 means two DEVICELOST answers and
  // DEVICENOTRESET from the third call on, which is the caller's cue to call Reset.
  HRESULT TestCooperativeLevel() override;
  std::uint32_t GetAvailableTextureMem() override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const D3D9Rect* source, const D3D9Rect* dest, void* window, const void* dirtyRegion) override;
  // Under Direct3D's rules the returned surface carries a reference for the caller to release, and
  // one still held stands in the way of a Reset.
  HRESULT GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  void SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(std::uint32_t swapChain, D3DGAMMARAMP* ramp) override;
  HRESULT SetCursorProperties(std::uint32_t hotX, std::uint32_t hotY, IDirect3DSurface9* image) override;
  void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags) override;
  bool ShowCursor(bool show) override;
  // `pool` and `usage` together decide whether the texture can be locked; see TexCore::Lockable. A
  // `levels` of 0 asks for the full mip chain.
  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, void* sharedHandle) override;
  HRESULT CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                              std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                              void* sharedHandle) override;
  HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                            D3DPOOL pool, IDirect3DCubeTexture9** texture, void* sharedHandle) override;
  HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, void* sharedHandle) override;
  HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, void* sharedHandle) override;
  // Unlike textures, a surface made here has its lockability stated by the caller through
  // `lockable`.
  HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                             D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality, bool lockable,
                             IDirect3DSurface9** surface, void* sharedHandle) override;
  HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality, bool discard,
                                    IDirect3DSurface9** surface, void* sharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, void* sharedHandle) override;
  // Direct3D expects the element array to end with the D3DDECL_END marker, since no count is
  // passed.
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
  // The code travels with an explicit byte size, unlike Direct3D's own signature, which takes only
  // a token stream that marks its own end.
  HRESULT CreateVertexShader(const void* code, std::uint32_t size, IDirect3DVertexShader9** shader) override;
  HRESULT CreatePixelShader(const void* code, std::uint32_t size, IDirect3DPixelShader9** shader) override;
  HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                        const D3D9Point* destPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  // Copies from the render target to `dest`, the reverse of UpdateSurface's usual upload
  // direction.
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                      const D3D9Rect* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const D3D9Rect* rect, D3DCOLOR color) override;
  HRESULT SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(std::uint32_t rectCount, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR color, float z,
                std::uint32_t stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetScissorRect(const D3D9Rect* rect) override;
  HRESULT GetScissorRect(D3D9Rect* rect) override;
  HRESULT SetClipPlane(std::uint32_t index, const float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override;
  HRESULT SetTexture(std::uint32_t stage, IDirect3DBaseTexture9* texture) override;
  HRESULT SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value) override;
  HRESULT GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t* value) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t offset,
                          std::uint32_t stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  // `start` and `count` are in registers, not floats: start 8 with count 4 covers registers 8 to
  // 11 and needs 16 floats at `data`.
  HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
  HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
  // baseVertex is added to each index after it is read: with baseVertex 100, index 5 addresses
  // vertex 105. minIndex and vertexCount describe the range of indices before that addition.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t minIndex,
                               std::uint32_t vertexCount, std::uint32_t startIndex,
                               std::uint32_t primitiveCount) override;

  // Only declared here, so users of this header do not need its definition.
  struct State;

 private:
  friend class RecorderDirect3D9;
  RecorderDevice9(RecorderDirect3D9* parent, const D3DPRESENT_PARAMETERS& parameters, std::uint32_t flags);
  ~RecorderDevice9() override;

  // Because State is incomplete here, the destructor has to be defined where State is complete, or
  // unique_ptr cannot delete it.
  std::unique_ptr<State> s_;
};
