#pragma once
// Reads a device's back buffer through the layer's own copy path
// (GetRenderTargetData into a system-memory surface, then a lock), one 32-bit
// value per pixel, row 0 first. Empty when any step fails.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"

inline std::vector<uint32_t> ReadDeviceBackBuffer(IDirect3DDevice9* device) {
  std::vector<uint32_t> pixels;
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  if (D3DFailed(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return pixels;
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  if (D3DSucceeded(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                       &copy, nullptr)) &&
      D3DSucceeded(device->GetRenderTargetData(back, copy))) {
    D3DLOCKED_RECT locked;
    if (D3DSucceeded(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * static_cast<uint32_t>(locked.Pitch);
        for (uint32_t x = 0; x < desc.Width; ++x) {
          uint32_t value = 0;
          std::memcpy(&value, row + 4 * x, 4);
          pixels.push_back(value);
        }
      }
      copy->UnlockRect();
    }
  }
  if (copy != nullptr) copy->Release();
  back->Release();
  return pixels;
}
