/*
 * Forwards vertex-side state to the Direct3D device and skips a vertex-shader bind when the handle
 * equals the last one recorded. Constants and the clip plane are not compared with earlier values,
 * and without an attached device their calls do nothing. Callers reach the one instance through a
 * static pointer that can be null.
 */
#include "code_shared/display/vertex_state_cache.h"

#include <new>

#include "code_shared/display/shader_manager.h"
#include "code_shared/display/statistics.h"
#include "code_shared/math/plane.h"

CDspVertexStateCache* CDspVertexStateCache::Instance = nullptr;

void CDspVertexStateCache::SetVertexShader(int32_t handle) {
  // Invalidate and ForgetShader put -1 back, so the next real handle gets past this test and is
  // bound again.
  if (handle == m_vertexShader) return;
  if (CDspStatistics::Instance != nullptr) ++CDspStatistics::Instance->VertexShaderSwitches;
  m_vertexShader = handle;
  if (CDspShaderManager::Instance != nullptr) CDspShaderManager::Instance->BindShader(handle);
}

void CDspVertexStateCache::SetVertexShaderConstants(const float* data, uint32_t firstRegister, uint32_t registerCount) {
  if (m_device != nullptr) m_device->SetVertexShaderConstantF(firstRegister, data, registerCount);
}

void CDspVertexStateCache::SetClipPlane(const CMatPlane& plane) {
  if (m_device == nullptr) return;
  const float values[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d};
  m_device->SetClipPlane(0, values);
  m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
}

void CDspVertexStateCache::DisableClipPlanes() {
  if (m_device != nullptr) m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

void CreateVertexStateCache() {
  if (CDspVertexStateCache::Instance != nullptr) return;
  // A failed allocation leaves Instance null instead of throwing.
  CDspVertexStateCache::Instance = new (std::nothrow) CDspVertexStateCache();
}

void DestroyVertexStateCache() {
  delete CDspVertexStateCache::Instance;
  CDspVertexStateCache::Instance = nullptr;
}
