/*
 * Presents the Direct3D 9 device interface on top of an OpenGL context. Render states, shaders,
 * constants, vertex streams and indices are only recorded in the hidden State, with dirty bits and
 * serial numbers to tell what changed. Textures and sampler states go to GL as soon as they are
 * set, so those setters make the context current first. A draw call activates the context, checks
 * that the buffers are large enough, and then has PrepareDraw bring GL up to date with what was
 * recorded. Code that adds a recorded state must therefore also mark it changed, or draws go on
 * using the old value.
 */
#pragma once
// The GL device (internal).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_api.h"
#include "platform/d3d9/gl/gl_context.h"

namespace d3d9_gl {

class GlSurface;
class GlDeclaration;
class GlProgram;
class GlVertexBuffer;
class GlIndexBuffer;
struct GlShared;

class GlDevice final : public IDirect3DDevice9 {
 public:
  // Takes over the context, which is passed as a unique_ptr, while the parent comes in as a plain
  // pointer. A constructor cannot return an HRESULT, so Init is the step that can report failure.
  GlDevice(IDirect3D9* parent, std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters,
           std::uint32_t flags);
  HRESULT Init();

  // Makes this device's context current when another one is.
  void Activate();
  // Used by the resources.
  std::shared_ptr<GlShared> shared;
  std::string lastShaderError;
  // Read and draw framebuffers for copies (separate from the one targets use).
  GLuint copyReadFbo = 0, copyDrawFbo = 0;
  bool AttachForCopy(GLuint fbo, GlSurface* surface);
  void InjectLoss(std::uint32_t lostChecks);
  const D3DPRESENT_PARAMETERS& Parameters() const;

  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT TestCooperativeLevel() override;
  std::uint32_t GetAvailableTextureMem() override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const D3D9Rect* source, const D3D9Rect* dest, void* window, const void* dirtyRegion) override;
  HRESULT GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  void SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(std::uint32_t swapChain, D3DGAMMARAMP* ramp) override;
  HRESULT SetCursorProperties(std::uint32_t hotX, std::uint32_t hotY, IDirect3DSurface9* image) override;
  void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags) override;
  bool ShowCursor(bool show) override;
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
  HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                             D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality, bool lockable,
                             IDirect3DSurface9** surface, void* sharedHandle) override;
  HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multiSample, std::uint32_t multiSampleQuality, bool discard,
                                    IDirect3DSurface9** surface, void* sharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, void* sharedHandle) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
  HRESULT CreateVertexShader(const void* code, std::uint32_t size, IDirect3DVertexShader9** shader) override;
  HRESULT CreatePixelShader(const void* code, std::uint32_t size, IDirect3DPixelShader9** shader) override;
  HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const D3D9Rect* sourceRect, IDirect3DSurface9* dest,
                        const D3D9Point* destPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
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
  // Stores the value and marks its group. GL sees it at the next draw that reaches ApplyStates, so
  // a state set and then set back costs no GL state change where the GL shadow is compared.
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override;
  // Null is accepted and empties the stage. A texture that CoreOf does not recognise is refused
  // and the stage keeps what it had.
  HRESULT SetTexture(std::uint32_t stage, IDirect3DBaseTexture9* texture) override;
  HRESULT SetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t value) override;
  HRESULT GetSamplerState(std::uint32_t stage, D3DSAMPLERSTATETYPE type, std::uint32_t* value) override;
  // The interface pointer is cast down without a check, here and for buffers and shaders, so it
  // must point to an object of this GL implementation.
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t offset,
                          std::uint32_t stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  // Start and count are in registers of four floats, not in single floats.
  HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
  HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
  // Returns D3DERR_INVALIDCALL when the declaration or a shader is missing, or when the vertices
  // do not fit in the streams the declaration reads.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex, std::uint32_t minIndex,
                               std::uint32_t vertexCount, std::uint32_t startIndex,
                               std::uint32_t primitiveCount) override;

  // Public, although only declared here, because helper functions outside the class take a State
  // by reference.
  struct State;

 private:
  // Private, so outside code can neither delete a device nor put one on the stack. It must be
  // defined where State is complete, because destroying the unique_ptr below needs the full type.
  ~GlDevice() override;
  // Brings GL up to date before a draw. It returns false, with GL untouched, if the declaration or
  // either shader is not set.
  bool PrepareDraw();
  // Pixel work aimed at the window while the test switch discards it.
  bool WindowWorkDiscarded() const;
  // Called by PrepareDraw when the targets have changed, before the states are applied.
  void ApplyTargets();
  // Translates the changed groups of render states. It can raise the serial that SyncPrograms
  // compares, so it has to run first.
  void ApplyStates();
  // Stages both shader programs and sends their uniforms. Both shaders must be set, as they are
  // read without a null check.
  void SyncPrograms();
  HRESULT BuildSwapChain();
  void ApplyWindowMode();

  // Holds the recorded Direct3D state together with a shadow of what GL was last told.
  std::unique_ptr<State> s_;
};

}  // namespace d3d9_gl
