#pragma once
// The OpenGL 4.5 core implementation of the device interface.
//
// CreateDevice with a null hDeviceWindow (and null focus window) renders
// headless through EGL on Mesa's surfaceless platform; with an SDL_Window*
// created with SDL_WINDOW_OPENGL it renders into that window. Every target,
// the back buffer included, is an off-screen framebuffer kept in Direct3D's
// layout (row 0 on top, depth 0..1); only Present flips into the window.

#include <cstdint>

#include "platform/d3d9/d3d9.h"

// Factory for SetDirect3DFactory.
IDirect3D9* GlDirect3DCreate9(std::uint32_t sdkVersion);

// Test controls of a GL device (false for other devices).
// Loses the device as the recorder does: Present answers DEVICELOST,
// TestCooperativeLevel DEVICELOST `lostChecks` times, then DEVICENOTRESET.
bool GlInjectDeviceLoss(IDirect3DDevice9* device, std::uint32_t lostChecks = 0);
// The text of the last shader that failed to compile (empty when none).
const char* GlLastShaderError(IDirect3DDevice9* device);
