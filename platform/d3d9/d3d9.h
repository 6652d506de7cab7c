#pragma once
// The Direct3D-9-shaped device interface the display draws through. Two
// implementations exist: platform/d3d9/gl (OpenGL 4.5 core) and
// platform/d3d9/recorder (a call log with CPU-side resources, for tests).
//
// Objects are reference counted: every Create*/Get* that hands out an object
// adds a reference the caller must Release. Surfaces of a texture share the
// texture's count (holding a surface keeps the texture alive). The device
// holds a reference to everything bound to it (textures, targets, streams,
// shaders, declaration) until it is unbound, reset or destroyed. A resource
// released after its device stays a valid object but can no longer draw.
// All calls come from one thread (the render thread); nothing here locks.
// Failures are result codes (D3DFailed); nothing throws.
//
// Shaders: the "byte code" given to CreateVertexShader/CreatePixelShader is
// GLSL source text (see shader_interface.h for what the device prepends and
// the names a shader uses).

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

class IDirect3DDevice9;

class IDirect3DUnknown9 {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~IDirect3DUnknown9() = default;
};

class IDirect3DResource9 : public IDirect3DUnknown9 {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // rect null locks the whole surface. DXT surfaces lock whole 4x4 blocks:
  // the pitch is the bytes of one block row.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
 public:
  virtual std::uint32_t GetLevelCount() = 0;
  virtual void GenerateMipSubLevels() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) = 0;
  virtual HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) = 0;
  virtual HRESULT UnlockRect(std::uint32_t level) = 0;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, IDirect3DSurface9** surface) = 0;
  virtual HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect,
                           std::uint32_t flags) = 0;
  virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) = 0;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) = 0;
  virtual HRESULT LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags) = 0;
  virtual HRESULT UnlockBox(std::uint32_t level) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
 public:
  // offset 0 and size 0 lock the whole buffer.
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
 public:
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

class IDirect3DVertexDeclaration9 : public IDirect3DUnknown9 {
 public:
  // Copies the elements including the end marker; count receives their number.
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, std::uint32_t* count) = 0;
};

class IDirect3DVertexShader9 : public IDirect3DUnknown9 {};
class IDirect3DPixelShader9 : public IDirect3DUnknown9 {};

class IDirect3DQuery9 : public IDirect3DUnknown9 {
 public:
  virtual D3DQUERYTYPE GetType() = 0;
  virtual HRESULT Issue(std::uint32_t flags) = 0;
  // S_OK when the result is there, S_FALSE while the work is in flight.
  virtual HRESULT GetData(void* data, std::uint32_t size, std::uint32_t flags) = 0;
};

class IDirect3DDevice9 : public IDirect3DUnknown9 {
 public:
  // Device state and presentation
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual std::uint32_t GetAvailableTextureMem() = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  // The four arguments exist for shape only; the layer always presents the
  // whole back buffer to the whole window.
  virtual HRESULT Present(const D3D9Rect* source, const D3D9Rect* dest, void* window, const void* dirtyRegion) = 0;
  virtual HRESULT GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9** surface) = 0;
  virtual void SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const D3DGAMMARAMP* ramp) = 0;
  virtual void GetGammaRamp(std::uint32_t swapChain, D3DGAMMARAMP* ramp) = 0;
  virtual HRESULT SetCursorProperties(std::uint32_t hotX, std::uint32_t hotY, IDirect3DSurface9* image) = 0;
  virtual void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags) = 0;
  virtual bool ShowCursor(bool show) = 0;  // answers the previous visibility

  // Resources
  virtual HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, void* sharedHandle) = 0;
  virtual HRESULT CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                      std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DVolumeTexture9** texture, void* sharedHandle) = 0;
  virtual HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DCubeTexture9** texture, void* sharedHandle) = 0;
  virtual HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, void* sharedHandle) = 0;
  virtual HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, void* sharedHandle) = 0;
  virtual HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                     D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality, bool lockable,
                                     IDirect3DSurface9** surface, void* sharedHandle) = 0;
  virtual HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality,
                                            bool discard, IDirect3DSurface9** surface, void* sharedHandle) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, void* sharedHandle) = 0;
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) = 0;
  virtual HRESULT CreateVertexShader(const void* code, std::uint32_t size, IDirect3DVertexShader9** shader) = 0;
  virtual HRESULT CreatePixelShader(const void* code, std::uint32_t size, IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) = 0;

  // Copies between resources
  // SYSTEMMEM surface -> DEFAULT surface of the same format, no scaling.
  virtual HRESULT UpdateSurface(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                                const D3D9Point* destPoint) = 0;
  // SYSTEMMEM texture -> DEFAULT texture of the same format and kind, every level.
  virtual HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) = 0;
  // Render target (or back buffer) -> SYSTEMMEM surface of the same size and format.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) = 0;
  // DEFAULT -> DEFAULT with scaling; also resolves multisampled targets.
  virtual HRESULT StretchRect(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                              const D3D9Rect* destRect, D3DTEXTUREFILTERTYPE filter) = 0;
  virtual HRESULT ColorFill(IDirect3DSurface9* surface, const D3D9Rect* rect, D3DCOLOR color) = 0;

  // Targets
  virtual HRESULT SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(std::uint32_t rectCount, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR color, float z,
                        std::uint32_t stencil) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT SetScissorRect(const D3D9Rect* rect) = 0;
  virtual HRESULT GetScissorRect(D3D9Rect* rect) = 0;

  // States
  // The plane is in clip space (shaders are bound).
  virtual HRESULT SetClipPlane(std::uint32_t index, const float* plane) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) = 0;
  virtual HRESULT SetTexture(std::uint32_t stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value) = 0;
  virtual HRESULT GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t* value) = 0;

  // Vertex input and shaders
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) = 0;
  virtual HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t offset,
                                  std::uint32_t stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  // count is in float4 registers.
  virtual HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) = 0;
  virtual HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) = 0;

  // Drawing
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t minIndex,
                                       std::uint32_t vertexCount, std::uint32_t startIndex,
                                       std::uint32_t primitiveCount) = 0;
};

class IDirect3D9 : public IDirect3DUnknown9 {
 public:
  virtual std::uint32_t GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                       D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual std::uint32_t GetAdapterModeCount(std::uint32_t adapter, D3DFORMAT format) = 0;
  virtual HRESULT EnumAdapterModes(std::uint32_t adapter, D3DFORMAT format, std::uint32_t mode,
                                   D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    std::uint32_t usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  virtual HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                             bool windowed, D3DMULTISAMPLE_TYPE type, std::uint32_t* qualityLevels) = 0;
  virtual HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
  virtual HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE deviceType, void* focusWindow,
                               std::uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                               IDirect3DDevice9** device) = 0;
};

// Direct3DCreate9 asks the installed factory (the GL one in the game, a
// recorder in tests). Without a factory, or when it fails, the answer is null.
using D3D9Factory = IDirect3D9* (*)(std::uint32_t sdkVersion);
void SetDirect3DFactory(D3D9Factory factory);
IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion);

// Not a Direct3D 9 call, for tests that step the game without looking at
// it: while set, a device leaves the window's pixels alone. Draws and clears
// aimed at the back buffer, copies into it and the present succeed and do
// nothing; every other effect of the calls (states, resources, the pixels
// of other targets) stays, so a frame drawn afterwards is the same.
void SetWindowPixelWorkDiscarded(bool discarded);
bool IsWindowPixelWorkDiscarded();
