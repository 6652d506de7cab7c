#pragma once
// Reads a device's surfaces through the layer's own copy path
// (GetRenderTargetData into a system-memory surface, then a lock), one
// 0xAARRGGBB value per pixel, row 0 first. Empty when any step fails.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"

// A render-target surface; 16-bit (R5G6B5) targets are widened to 32 bits.
inline std::vector<uint32_t> ReadSurfacePixels(IDirect3DDevice9* device, IDirect3DSurface9* surface) {
  std::vector<uint32_t> pixels;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  IDirect3DSurface9* copy = nullptr;
  if (D3DSucceeded(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                       nullptr)) &&
      D3DSucceeded(device->GetRenderTargetData(surface, copy))) {
    D3DLOCKED_RECT locked;
    if (D3DSucceeded(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * static_cast<uint32_t>(locked.Pitch);
        for (uint32_t x = 0; x < desc.Width; ++x) {
          if (desc.Format == D3DFMT_R5G6B5) {
            uint16_t v = 0;
            std::memcpy(&v, row + 2 * x, 2);
            const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            pixels.push_back(0xFF000000u | ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 |
                             ((b * 255 + 15) / 31));
          } else {
            uint32_t value = 0;
            std::memcpy(&value, row + 4 * x, 4);
            pixels.push_back(value);
          }
        }
      }
      copy->UnlockRect();
    }
  }
  if (copy != nullptr) copy->Release();
  return pixels;
}

// The back buffer.
inline std::vector<uint32_t> ReadDeviceBackBuffer(IDirect3DDevice9* device) {
  IDirect3DSurface9* back = nullptr;
  if (D3DFailed(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return {};
  std::vector<uint32_t> pixels = ReadSurfacePixels(device, back);
  back->Release();
  return pixels;
}
