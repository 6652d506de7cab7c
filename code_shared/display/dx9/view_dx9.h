#pragma once
// The Direct3D 9 views: the back buffer, a rectangle of it, or a colour
// texture with an own, borrowed or texture depth buffer. They bind their
// targets, apply the fixed states of the eight render-pass kinds, clear,
// capture and save targets, and drop and re-create their default-pool depth
// surfaces around a device reset. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/display/dx9/device_object_dx9.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "platform/d3d9/d3d9.h"

class CDspTexture;
class CDspPostEffect;

// What a view asks of its capture holder: a copy of its colour target that
// post effects read from. The holder is made through CreateCaptureHolder on
// first use: by default the texture registry's holder; without a maker a
// view captures nothing.
class CDspViewCaptureDX9 {
 public:
  virtual ~CDspViewCaptureDX9() = default;
  virtual void SetDevice(IDirect3DDevice9* device) = 0;
  virtual void Resize(uint32_t width, uint32_t height) = 0;
  virtual void Snapshot(IDirect3DSurface9* surface) = 0;
  virtual void RunPostEffects(const std::vector<CDspPostEffect*>& effects, IDirect3DSurface9* target) = 0;
  virtual CDspTexture* GetTexture() = 0;
};

class CDspViewDX9 final : public CDspView, public CDspDeviceObjectDX9 {
 public:
  using CaptureMaker = CDspViewCaptureDX9* (*)(IDirect3DDevice9* device, uint32_t width, uint32_t height);
  static CaptureMaker CreateCaptureHolder;

  // A back-buffer view: the whole target, or the rectangle (device pixels,
  // y from the top) when one is given.
  CDspViewDX9(IDirect3DDevice9* device, const CDspRect* rect, uint32_t flags, uint32_t passMask);
  // A texture view; flag 0x1 without a depth texture makes an own depth
  // buffer.
  CDspViewDX9(IDirect3DDevice9* device, CDspTexture* color, uint32_t flags, CDspTexture* depth, uint32_t passMask);
  // A texture view that borrows the depth buffer of another view, which
  // must outlive it.
  CDspViewDX9(IDirect3DDevice9* device, CDspTexture* color, CDspViewDX9* depthSource, uint32_t flags,
              uint32_t passMask);
  ~CDspViewDX9() override;

  void Release() override;
  bool SetVertexStream(uint32_t stream, uint32_t handle, uint32_t offset, uint32_t stride) override;
  void ClearStreams() override;
  void SetVertexDeclaration(int32_t handle) override;
  bool SetIndexBuffer(uint32_t handle) override;
  void SetViewport(const CDspViewRect& rect) override;
  void SetScissorNormalized(float x0, float y0, float x1, float y1) override;
  void SetScissor(const CDspRect& rect) override;
  void DisableScissor() override;
  void SetClipPlane(const CMatVector3& point, const CMatVector3& normal) override;
  bool Begin(int32_t passKind, bool passFlag, bool applyViewport) override;
  void End(CDspPostRender* postRender, bool resetState) override;
  void Clear(int32_t kind, uint32_t color) override;
  void SetPass(int32_t kind, bool on) override;
  void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int32_t baseVertex, uint32_t minIndex,
                   uint32_t startIndex, int32_t kind) override;
  void Draw(uint32_t primitiveCount, uint32_t startVertex, int32_t kind) override;
  bool CopyTargetTo(CDspTexture* texture) override;
  bool SaveTarget(const std::string& fileName, int32_t imageFormat) override;
  CDspTexture* GetCaptureTexture() override;
  void SnapshotTarget() override;
  bool IsActive() const override { return m_active != 0; }
  void RunPostEffects(CDspPostRender* postRender) override;
  void RenderWithoutDepth(CDspPostRender* postRender) override;

  void OnDeviceLost() override;
  void OnDeviceReset() override;

  // Registers the view in the device's view table; false when it is full.
  bool Register();
  int32_t GetIndex() const { return m_index; }
  bool IsTextureView() const { return m_color != nullptr; }
  bool IsRectView() const { return m_rectView; }
  IDirect3DSurface9* GetOwnDepthSurface() const { return m_depthSurface; }

 private:
  void FinishConstruction();
  void ApplyViewport();
  // The colour target with an extra reference, or null.
  IDirect3DSurface9* GetTargetSurface();
  void ReleaseDepthSurface();
  bool MakeCaptureHolder();
  // The view draws into the window, whose pixels this frame are discarded.
  bool WindowDrawsDiscarded() const;

  int32_t m_index = -1;
  CDspTexture* m_color = nullptr;
  bool m_rectView = false;
  bool m_wantsOwnDepth = false;
  bool m_ownsDepthSurface = false;
  IDirect3DSurface9* m_depthSurface = nullptr;
  CDspTexture* m_depthTexture = nullptr;
  CDspViewCaptureDX9* m_capture = nullptr;
  CDspViewDX9* m_depthSource = nullptr;
  IDirect3DDevice9* m_device = nullptr;
};
