#pragma once
// The display on the headless GL device for image tests: a main object with
// a device of the given size, a frame begun and a screen view, and its
// orderly end.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "platform/d3d9/gl/gl_direct3d.h"

namespace dsp_test {

// Fails the test (and answers null) when no GL device can be made.
inline CDspView* OpenGlDisplay(uint32_t width, uint32_t height) {
  SetDirect3DFactory(GlDirect3DCreate9);
  EXPECT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
  if (main == nullptr) return nullptr;
  CDspDisplaySettings settings;
  settings.width = static_cast<int32_t>(width);
  settings.height = static_cast<int32_t>(height);
  if (!main->CreateDevice(settings) || !main->BeginFrame()) {
    ADD_FAILURE() << "no GL device";
    return nullptr;
  }
  CDspView* view = main->CreateScreenView(0, 0xFFFFFFFFu);
  EXPECT_NE(view, nullptr);
  return view;
}

inline IDirect3DDevice9* GlDevice() { return static_cast<CDspMainDX9*>(CDspMain::Instance)->GetDeviceObject(); }

// A render-target texture's first level as 0xAARRGGBB values, row 0 first
// (16-bit targets widened); empty when it cannot be read.
inline std::vector<uint32_t> ReadTargetTexture(const CDspTexture& texture) {
  auto* registry = static_cast<CDspTexturesDX9*>(CDspTextures::Instance);
  IDirect3DSurface9* surface = registry->GetSurface(texture.GetHandle(), 0, 0);
  if (surface == nullptr) return {};
  std::vector<uint32_t> pixels = ReadSurfacePixels(GlDevice(), surface);
  surface->Release();
  return pixels;
}

inline void CloseGlDisplay(CDspView* view) {
  delete view;
  DestroyDspMain();
  SetDirect3DFactory(nullptr);
}

}  // namespace dsp_test
