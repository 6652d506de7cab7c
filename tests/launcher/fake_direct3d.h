#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

// A Direct3D object whose adapters are described per test: name, shader
// versions, the answer to the float render-target check and the modes.
struct FakeAdapter {
  std::string name;
  uint32_t vertexShader = D3DVS_VERSION(3, 0);
  uint32_t pixelShader = D3DPS_VERSION(3, 0);
  bool floatTargets = true;
  std::vector<D3DDISPLAYMODE> modes;
};

struct FakeDirect3DSetup {
  std::vector<FakeAdapter> adapters;
  // Calls of CheckDeviceFormat with the float render-target usage, as
  // "adapter/adapterFormat/usage/type/format".
  std::vector<std::string> formatChecks;
  int32_t liveObjects = 0;
};

// The setup the factory builds from; tests fill it before the launcher runs.
FakeDirect3DSetup& FakeDirect3D();
IDirect3D9* FakeDirect3DCreate9(uint32_t sdkVersion);

D3DDISPLAYMODE FakeMode(uint32_t width, uint32_t height, uint32_t refresh = 60);
