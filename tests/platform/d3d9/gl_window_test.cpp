// The GL device on an SDL window (SDL's offscreen video driver in tests).

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/platform/d3d9/gl_fixture.h"

namespace gl_window_test {

using namespace gl_fixture;

// The calls run in a fixed order: SDL video, window, IDirect3D9, device. The device draws into
// this window, so the teardown goes the other way and the window outlives it.
TEST(GlWindow, DrawsIntoTheBackBufferAndPresentsToTheWindow) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // SDL needs the OpenGL flag at creation for a window to carry a GL context; hidden keeps it off
  // the screen.
  SDL_Window* window = SDL_CreateWindow("d3d9", 0, 0, 32, 24, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  IDirect3D9* d3d = GlDirect3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS parameters;  // size 0: the window's drawable size
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  parameters.hDeviceWindow = window;
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
  // CreateDevice writes the size it settled on back into the caller's structure, so the zeros
  // become 32 and 24.
  EXPECT_EQ(parameters.BackBufferWidth, 32u);
  EXPECT_EQ(parameters.BackBufferHeight, 24u);
  EXPECT_GT(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  // A cursor image from a texture's top level.
  IDirect3DTexture9* image = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  image->GetSurfaceLevel(0, &level);
  EXPECT_EQ(device->SetCursorProperties(1, 2, level), D3D_OK);
  // Columns of the 16 x 16 image run from 0 to 15, so 16 is the first bad value.
  EXPECT_NE(device->SetCursorProperties(16, 0, level), D3D_OK) << "hot spot outside the image";
  // ShowCursor returns the previous visibility, not the new one: false first, then true.
  EXPECT_FALSE(device->ShowCursor(true));
  EXPECT_TRUE(device->ShowCursor(false));
  level->Release();
  image->Release();
  device->Release();
  d3d->Release();
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace gl_window_test
