/*
 * Turns a view's camera, projection, fog and clip plane into the frustum and a CPU copy of the
 * shader constants, which goes to the device through the vertex state cache. The frustum and the
 * matrix registers both derive from m_matrices, so that set is updated first. UpdateShaderMatrices
 * sends the whole block, and the setters here call it only while the view is active.
 * SetWorldTransform runs per object and normally sends just its three registers, whether or not
 * the view is active.
 */
#include "code_shared/display/view.h"

#include <cmath>

#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/vertex_state_cache.h"
#include "code_shared/math/plane.h"

namespace dsp_view {

// Scale and offset pairs for no fog: at depth 1000 the result is -1000 + 100000 = 99000, far above
// the 1 that SetFog's values give at the start distance.
constexpr float kFogOffRange[4] = {-1.0f, 100000.0f, -1.0f, 100000.0f};

}  // namespace dsp_view

CDspView::CDspView(uint32_t flags, uint32_t passMask) : m_flags(flags), m_passMask(passMask) {
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(0.0f, 0.0f, 0.0f), CMatVector3(0.0f, 0.0f, 10.0f), CMatVector3(0.0f, 1.0f, 0.0f));
  // 1.0471976 radians is 60 degrees. m_active is still 0, so this fills the matrices and the
  // frustum without sending anything.
  SetPerspective(camera, 1.0471976f);
}

void CDspView::UploadConstants(uint32_t first, uint32_t count) const {
  if (CDspVertexStateCache::Instance != nullptr)
    CDspVertexStateCache::Instance->SetVertexShaderConstants(m_constants[first], first, count);
}

void CDspView::SetPerspective(const CMatTransform& camera, float fieldOfView) {
  // Before the target size is known (the base construction) the aspect is 1;
  // the device view replaces this projection at once.
  const float aspect =
      m_targetHeight != 0 ? static_cast<float>(m_targetWidth) / static_cast<float>(m_targetHeight) : 1.0f;
  CMatMatrix44 projection;
  projection.SetPerspectiveFov(fieldOfView, aspect, m_near, m_far);
  SetProjectionMatrix(camera, projection);
}

void CDspView::SetProjectionMatrix(const CMatTransform& camera, const CMatMatrix44& projection) {
  // Kept beside the copy in m_matrices because SetClipRange later reads the field of view and
  // aspect back from it.
  m_projection = projection;
  m_matrices.SetViewportSize(static_cast<float>(m_viewport.right - m_viewport.left),
                             static_cast<float>(m_viewport.top - m_viewport.bottom));
  m_matrices.SetProjection(m_projection);
  m_matrices.SetPosition(camera);
  // The frustum is cut from ViewProjection, so the projection and the camera must both be in place
  // by now.
  UpdateFrustum();
  if (m_active) UpdateShaderMatrices();
}

void CDspView::SetViewMatrices(const CDspViewMatrices& matrices) {
  m_matrices = matrices;
  UpdateFrustum();
  if (m_active) UpdateShaderMatrices();
}

void CDspView::SetScreenSpace(const CMatVector3& offset, const CMatVector3& scale) {
  // Only m_matrices receives the scaled matrix; GetProjection returns plain identity after this
  // call.
  m_projection = kMatIdentityMatrix44;
  CMatMatrix44 scaled = kMatIdentityMatrix44;
  scaled.m00 = scale.x;
  scaled.m11 = scale.y;
  scaled.m22 = scale.z;
  m_matrices.SetPosition(CMatTransform(CMatVector3(1, 0, 0), CMatVector3(0, 1, 0), CMatVector3(0, 0, 1), offset));
  m_matrices.SetProjection(scaled);
  m_matrices.SetViewportSize(static_cast<float>(m_viewport.right - m_viewport.left),
                             static_cast<float>(m_viewport.top - m_viewport.bottom));
  // Clears the last object's world transform, so that only the offset and scale place the
  // vertices.
  SetWorldTransform(kMatIdentityTransform);
  if (m_active) UpdateShaderMatrices();
}

void CDspView::SetScreenSpaceIdentity() { SetScreenSpace(CMatVector3(0, 0, 0), CMatVector3(1, 1, 1)); }

void CDspView::SetClipRange(float nearZ, float farZ) {
  m_near = nearZ;
  m_far = farZ;
  // Recovers the angle and aspect from the projection's diagonal, so that only the distances
  // change. With m00 = 1 and m11 = 1.5 the angle is 2 x atan(1), or 90 degrees, and the ratio is
  // 1.5. m00 must not be 0.
  const float angle = 2.0f * std::atan(1.0f / m_projection.m00);
  const float ratio = m_projection.m11 / m_projection.m00;
  m_projection.SetPerspectiveFov(angle, ratio, nearZ, farZ);
  m_matrices.SetProjection(m_projection);
  UpdateFrustum();
}

void CDspView::DisableClipPlane() {
  // The flag goes first, because UpdateShaderMatrices reads it to choose between setting the plane
  // and disabling it.
  m_flags &= ~static_cast<uint32_t>(DspViewClipPlane);
  if (m_active) UpdateShaderMatrices();
}

void CDspView::UpdateFrustum() { m_frustum = CMatFrustum(m_matrices.ViewProjection); }

void CDspView::StoreWorldRows() {
  const CMatTransform& w = m_matrices.World;
  // The axes become columns, so world x is the dot product of row 0 with (p, 1), and y and z
  // follow from rows 1 and 2.
  const float rows[3][4] = {{w.axisX.x, w.axisY.x, w.axisZ.x, w.position.x},
                            {w.axisX.y, w.axisY.y, w.axisZ.y, w.position.y},
                            {w.axisX.z, w.axisY.z, w.axisZ.z, w.position.z}};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 4; ++i) m_constants[r][i] = rows[r][i];
}

void CDspView::SetWorldTransform(const CMatTransform& transform) {
  m_matrices.World = transform;
  StoreWorldRows();
  // The new world rows are already stored, so the full upload restores c3-c10 together with the
  // current transform.
  if (m_constantsDirty) {
    m_constantsDirty = 0;
    UploadConstants(0, kConstantRegisters);
  }
  UploadConstants(0, 3);
}

void CDspView::SetFog(float start1, float end1, float start2, float end2, const CMatColor& color) {
  m_flags |= DspViewFog;
  // Gives a linear factor, scale x depth + offset, that is 1 at the start and 0 at the end. For
  // 100 to 300 the scale is -0.005 and the offset 1.5. Start and end must differ in both ranges.
  // Only members change here; UploadFog or UpdateShaderMatrices carries them to the shader.
  m_fogScale1 = -1.0f / (end1 - start1);
  m_fogOffset1 = end1 / (end1 - start1);
  m_fogScale2 = -1.0f / (end2 - start2);
  m_fogOffset2 = end2 / (end2 - start2);
  m_fogColor[0] = color.r;
  m_fogColor[1] = color.g;
  m_fogColor[2] = color.b;
  m_fogStart1 = start1;
}

void CDspView::DisableFog() {
  m_flags &= ~static_cast<uint32_t>(DspViewFog);
  m_fogScale1 = m_fogScale2 = dsp_view::kFogOffRange[0];
  m_fogOffset1 = m_fogOffset2 = dsp_view::kFogOffRange[1];
}

void CDspView::UploadFog(bool apply) {
  if (apply && (m_flags & DspViewFog) != 0) {
    const float fog[8] = {m_fogScale1,   m_fogOffset1,  m_fogScale2,   m_fogOffset2,
                          m_fogColor[0], m_fogColor[1], m_fogColor[2], 1.0f / (m_far - m_near)};
    for (int i = 0; i < 8; ++i) m_constants[8 + i / 4][i % 4] = fog[i];
  } else {
    // Turns fog off in the constants only: the members keep their values, so a later call with
    // apply set, or UpdateShaderMatrices, brings the view's own fog back.
    for (int i = 0; i < 4; ++i) m_constants[8][i] = dsp_view::kFogOffRange[i];
    m_constants[9][0] = m_constants[9][1] = m_constants[9][2] = 0.0f;
    m_constants[9][3] = 0.01f;
  }
  UploadConstants(8, 2);
}

void CDspView::ApplyFillMode() {
  if (CDspRenderStateCache::Instance != nullptr)
    CDspRenderStateCache::Instance->SetFillMode((m_flags & DspViewWireframe) != 0 ? 1 : 0);
}

void CDspView::SetWireframe(bool on) {
  const bool current = (m_flags & DspViewWireframe) != 0;
  if (current == on) return;
  if (on) m_flags |= DspViewWireframe;
  else m_flags &= ~static_cast<uint32_t>(DspViewWireframe);
  // Runs after the flag has changed, since the fill mode is taken from m_flags.
  ApplyFillMode();
}

void CDspView::UpdateShaderMatrices() {
  const CMatMatrix44& vp = m_matrices.ViewProjection;
  // Each register holds a column, so a shader gets one clip component per dot product: clip x is
  // dot(c3, (p, 1)).
  const float columns[4][4] = {{vp.m00, vp.m10, vp.m20, vp.m30},
                               {vp.m01, vp.m11, vp.m21, vp.m31},
                               {vp.m02, vp.m12, vp.m22, vp.m32},
                               {vp.m03, vp.m13, vp.m23, vp.m33}};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 4; ++i) m_constants[3 + r][i] = columns[r][i];
  const CMatVector3& eye = m_matrices.Camera.position;
  m_constants[7][0] = eye.x;
  m_constants[7][1] = eye.y;
  m_constants[7][2] = eye.z;
  m_constants[7][3] = 0.0f;
  // No test of the fog flag is needed, because DisableFog and the initial values already hold the
  // no-fog range.
  const float fog[8] = {m_fogScale1,   m_fogOffset1,  m_fogScale2,   m_fogOffset2,
                        m_fogColor[0], m_fogColor[1], m_fogColor[2], 1.0f / (m_far - m_near)};
  for (int i = 0; i < 8; ++i) m_constants[8 + i / 4][i % 4] = fog[i];
  const CMatTransform& view = m_matrices.View;
  m_constants[10][0] = view.axisX.z;
  m_constants[10][1] = view.axisY.z;
  m_constants[10][2] = view.axisZ.z;
  m_constants[10][3] = view.position.z;

  // With a vertex shader bound, Direct3D 9 tests user clip planes in clip space, so the
  // world-space plane is converted again each time the matrices are uploaded.
  if (CDspVertexStateCache* cache = CDspVertexStateCache::Instance) {
    if ((m_flags & DspViewClipPlane) != 0) {
      // A plane row p maps to clip space as p x (M^-1)^T: each clip
      // component is the dot of a row of M^-1 with the plane.
      const CMatMatrix44& inv = m_matrices.InverseViewProjection;
      const float* p = m_clipPlane;
      const CMatVector3 normal(inv.m00 * p[0] + inv.m01 * p[1] + inv.m02 * p[2] + inv.m03 * p[3],
                               inv.m10 * p[0] + inv.m11 * p[1] + inv.m12 * p[2] + inv.m13 * p[3],
                               inv.m20 * p[0] + inv.m21 * p[1] + inv.m22 * p[2] + inv.m23 * p[3]);
      const float d = inv.m30 * p[0] + inv.m31 * p[1] + inv.m32 * p[2] + inv.m33 * p[3];
      cache->SetClipPlane(CMatPlane(normal, d));
    } else {
      cache->DisableClipPlanes();
    }
  }
  // Includes c0-c2 as StoreWorldRows last left them.
  UploadConstants(0, kConstantRegisters);
}
