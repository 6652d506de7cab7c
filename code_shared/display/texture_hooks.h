#pragma once
// Where the device and the render-state cache meet the texture registry.
// The registry fills these when it exists; an empty hook is skipped (a
// texture bind then binds nothing).

#include <cstdint>

class IDirect3DDevice9;
class IDirect3DSurface9;
class CDspTexture;

struct CDspTextureHooks {
  // Made by CreateDevice for each new device, destroyed before the next and
  // at the device's teardown.
  void (*create)(IDirect3DDevice9* device, uint32_t capacity) = nullptr;
  void (*destroy)() = nullptr;
  // Drops and re-creates the video-memory textures around a reset.
  void (*onDeviceLost)() = nullptr;
  void (*onDeviceReset)(IDirect3DDevice9* device) = nullptr;
  // Binds the texture's handle to a sampler stage.
  void (*bind)(uint32_t stage, const CDspTexture* texture) = nullptr;
  // An extra reference to level 0 of the texture, or null.
  IDirect3DSurface9* (*getSurface)(const CDspTexture* texture, uint32_t level) = nullptr;

  static CDspTextureHooks Instance;
};
