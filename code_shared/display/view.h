#pragma once
// A view: a render target with its camera (the whole back buffer, a
// rectangle of it, or a colour texture). Every draw happens between a view's
// Begin and End. This base holds what does not depend on the device: the
// viewport, clip distances, projection, frustum, camera set, fog, the user
// clip plane and the vertex-shader constants c0-c10 that every generated
// shader reads:
//   c0-c2  world transform rows (axis X.x, axis Y.x, axis Z.x, position.x) ...
//   c3-c6  view-projection matrix, one column per register
//   c7     camera position (x, y, z, 0)
//   c8     fog range 1 scale and offset, range 2 scale and offset
//   c9     fog colour and 1 / (far - near)
//   c10    view-space depth row: dot(c10, (p, 1)) is the depth of world p
// Main thread only.

#include <cstdint>
#include <string>

#include "code_shared/display/main.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/math/color.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CDspTexture;
class CDspPostRender;

// A viewport rectangle with y counted upwards from the lower edge.
struct CDspViewRect {
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  int32_t top = 0;
};

// Flags of a view.
enum : uint32_t {
  DspViewOwnDepth = 0x1,  // texture views: make a depth buffer when none is given
  DspViewWireframe = 0x8,
  DspViewClipPlane = 0x10,
  DspViewFog = 0x20,
  DspViewKeepBindings = 0x40,  // End leaves streams, shaders and textures bound
};

// The full-screen views the game draws into: the level's and the interface's,
// and the intro's; each draws the first pass.
constexpr uint32_t DspScreenViewFlags = 0x4;
constexpr uint32_t DspIntroViewFlags = DspViewFog;
constexpr uint32_t DspScreenViewPasses = 0x1;

// What CDspView::Clear clears.
enum : int32_t {
  DspClearColor = 0,
  DspClearDepthStencil = 1,
  DspClearStencil = 2,
  DspClearAll = 3,
};

class CDspView {
 public:
  static constexpr uint32_t kConstantRegisters = 11;

  // Frees the view-table entry and deletes the view.
  virtual void Release() = 0;
  virtual bool SetVertexStream(uint32_t stream, uint32_t handle, uint32_t offset, uint32_t stride) = 0;
  virtual void ClearStreams() = 0;
  virtual void SetVertexDeclaration(int32_t handle) = 0;
  virtual bool SetIndexBuffer(uint32_t handle) = 0;
  virtual void SetViewport(const CDspViewRect& rect) = 0;
  // -1..1 to pixels of the target; no y flip (y0 = -1 is the top row).
  virtual void SetScissorNormalized(float x0, float y0, float x1, float y1) = 0;
  // Device pixels, y from the top.
  virtual void SetScissor(const CDspRect& rect) = 0;
  virtual void DisableScissor() = 0;
  virtual void SetClipPlane(const CMatVector3& point, const CMatVector3& normal) = 0;
  // False when the device is not ready or the target cannot be had; the
  // caller then skips the view.
  virtual bool Begin(int32_t passKind, bool passFlag, bool applyViewport) = 0;
  virtual void End(CDspPostRender* postRender, bool resetState) = 0;
  // DspClearColor ... DspClearAll; depth 1.0, stencil 128.
  virtual void Clear(int32_t kind, uint32_t color) = 0;
  // The fixed states of the render-pass kinds 1-8.
  virtual void SetPass(int32_t kind, bool on) = 0;
  virtual void DrawIndexed(uint32_t vertexCount, uint32_t primitiveCount, int32_t baseVertex, uint32_t minIndex,
                           uint32_t startIndex, int32_t kind) = 0;
  virtual void Draw(uint32_t primitiveCount, uint32_t startVertex, int32_t kind) = 0;
  virtual bool CopyTargetTo(CDspTexture* texture) = 0;
  // imageFormat: 0 BMP, 1 JPG, 2 TGA, 3 PNG, 4 PPM, 5 DDS, 6 DIB, 7 HDR, 8 PFM.
  virtual bool SaveTarget(const std::string& fileName, int32_t imageFormat) = 0;
  virtual CDspTexture* GetCaptureTexture() = 0;
  virtual void SnapshotTarget() = 0;
  virtual bool IsActive() const = 0;
  virtual void RunPostEffects(CDspPostRender* postRender) = 0;
  virtual void RenderWithoutDepth(CDspPostRender* postRender) = 0;
  virtual ~CDspView() = default;

  // Projection from the field-of-view builder with aspect target width /
  // target height and the stored near and far distances.
  void SetPerspective(const CMatTransform& camera, float fieldOfView);
  void SetProjectionMatrix(const CMatTransform& camera, const CMatMatrix44& projection);
  void SetViewMatrices(const CDspViewMatrices& matrices);
  // The interface's screen space: identity projection scaled on its
  // diagonal, the camera at the offset.
  void SetScreenSpace(const CMatVector3& offset, const CMatVector3& scale);
  void SetScreenSpaceIdentity();
  void SetClipRange(float nearZ, float farZ);
  void UpdateFrustum();
  // Uploads c0-c2; all of c0-c10 first when a material overwrote them.
  void SetWorldTransform(const CMatTransform& transform);
  void SetFog(float start1, float end1, float start2, float end2, const CMatColor& color);
  void DisableFog();
  void UploadFog(bool apply);
  void SetWireframe(bool on);
  // Clears the user clip plane set by SetClipPlane; an active view uploads
  // its matrices again so that the programmable clip plane goes too.
  void DisableClipPlane();
  void UpdateShaderMatrices();

  // Materials that write registers c0-c10 for their own purposes set this,
  // so that the next world transform restores the view block.
  void MarkConstantsDirty() { m_constantsDirty = 1; }

  uint32_t GetFlags() const { return m_flags; }
  uint32_t GetPassMask() const { return m_passMask; }
  int32_t GetPassKind() const { return m_passKind; }
  const CDspViewRect& GetViewport() const { return m_viewport; }
  uint32_t GetTargetWidth() const { return m_targetWidth; }
  uint32_t GetTargetHeight() const { return m_targetHeight; }
  float GetNear() const { return m_near; }
  float GetFar() const { return m_far; }
  const CMatMatrix44& GetProjection() const { return m_projection; }
  const CMatFrustum& GetFrustum() const { return m_frustum; }
  const CDspViewMatrices& GetMatrices() const { return m_matrices; }
  const float* GetConstants() const { return &m_constants[0][0]; }
  const float* GetClipPlane() const { return m_clipPlane; }
  float GetFogStart() const { return m_fogStart1; }

 protected:
  CDspView(uint32_t flags, uint32_t passMask);

  // Sets the fill mode of flag 0x8 through the render-state cache.
  void ApplyFillMode();
  void UploadConstants(uint32_t first, uint32_t count) const;
  void StoreWorldRows();

  uint32_t m_flags = 0;
  float m_minZ = 0.0f;
  float m_maxZ = 1.0f;
  CDspViewRect m_viewport;
  uint32_t m_targetWidth = 0;
  uint32_t m_targetHeight = 0;
  float m_near = 0.01f;
  float m_far = 500.0f;
  CMatMatrix44 m_projection;
  CMatFrustum m_frustum;
  CDspViewMatrices m_matrices;
  float m_fogScale1 = -1.0f;
  float m_fogOffset1 = 100000.0f;
  float m_fogScale2 = -1.0f;
  float m_fogOffset2 = 100000.0f;
  float m_fogColor[3] = {0.0f, 0.0f, 0.0f};
  float m_fogStart1 = 1000.0f;
  uint8_t m_active = 0;
  uint8_t m_constantsDirty = 0;
  float m_clipPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t m_passKind = 1;
  float m_constants[kConstantRegisters][4] = {};
  uint32_t m_passMask = 0;
};
