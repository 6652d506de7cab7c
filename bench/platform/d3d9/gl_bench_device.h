#pragma once
// What the GL device benchmarks share: a headless device with a square back
// buffer and depth, and the vertex of their quads.
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_direct3d.h"

namespace gl_bench_device {

struct Vertex {
  float x, y, z, w, u, v;
};

// The device, or null when no OpenGL device could be made; `d3d` gets the
// Direct3D object to release after it.
inline IDirect3DDevice9* MakeDevice(IDirect3D9** d3d, std::uint32_t size) {
  *d3d = GlDirect3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS parameters;
  parameters.BackBufferWidth = size;
  parameters.BackBufferHeight = size;
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  parameters.EnableAutoDepthStencil = true;
  parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
  IDirect3DDevice9* device = nullptr;
  if (*d3d == nullptr || (*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                              &parameters, &device) != D3D_OK)
    return nullptr;
  return device;
}

}  // namespace gl_bench_device
