#pragma once
// The vertex-side state cache: the bound vertex shader, vertex-shader
// constants and the user clip plane. See render_state_cache.h.

#include <cstdint>

#include "platform/d3d9/d3d9.h"

struct CMatPlane;

class CDspVertexStateCache {
 public:
  void Attach(IDirect3DDevice9* device) { m_device = device; }
  void Invalidate() { m_vertexShader = -1; }

  void SetVertexShader(int32_t handle);
  void ForgetShader(int32_t handle) {
    if (m_vertexShader == handle) m_vertexShader = -1;
  }
  void SetVertexShaderConstants(const float* data, uint32_t firstRegister, uint32_t registerCount);
  // The plane in clip space; enables clip plane 0.
  void SetClipPlane(const CMatPlane& plane);
  void DisableClipPlanes();

  IDirect3DDevice9* GetDevice() const { return m_device; }

  static CDspVertexStateCache* Instance;

 private:
  IDirect3DDevice9* m_device = nullptr;
  int32_t m_vertexShader = -1;
};

void CreateVertexStateCache();
void DestroyVertexStateCache();
