#pragma once
// One texture of the Direct3D 9 registry: its Direct3D object (by type), its
// description, flags, reference count and sharing name, and how the object
// is made: empty from the description, from an image file in memory, or by
// the registry's own DDS reader.

#include <cstdint>
#include <string>

#include "code_shared/display/texture_registry.h"
#include "platform/d3d9/d3d9.h"

struct CDspDdsPixelFormat {
  uint32_t size = 0;
  uint32_t flags = 0;
  uint32_t fourCC = 0;
  uint32_t rgbBitCount = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
};

// The 124 bytes after the magic "DDS ".
struct CDspDdsHeader {
  static constexpr uint32_t kFlagPitch = 0x8;
  static constexpr uint32_t kFlagMipMapCount = 0x20000;

  uint32_t size = 0;
  uint32_t flags = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t pitchOrLinearSize = 0;
  uint32_t depth = 0;
  uint32_t mipMapCount = 0;
  uint32_t reserved1[11] = {};
  CDspDdsPixelFormat pixelFormat;
  uint32_t caps = 0;
  uint32_t caps2 = 0;
  uint32_t caps3 = 0;
  uint32_t caps4 = 0;
  uint32_t reserved2 = 0;
};

class CBaseStreamIn;
// Both answer false when the stream ran short.
bool ReadDdsPixelFormat(CBaseStreamIn& stream, CDspDdsPixelFormat& format);
bool ReadDdsHeader(CBaseStreamIn& stream, CDspDdsHeader& header);

// Usage and pool of a flags word.
uint32_t DspTextureD3DUsage(uint32_t flags);
D3DPOOL DspTextureD3DPool(uint32_t flags);

struct CDspTextureRecord {
  IDirect3DTexture9* texture = nullptr;
  IDirect3DTexture9* depthTexture = nullptr;
  IDirect3DCubeTexture9* cubeTexture = nullptr;
  IDirect3DVolumeTexture9* volumeTexture = nullptr;
  IDirect3DSurface9* surface = nullptr;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t byteSize = 0;
  int16_t levelCount = -1;
  CDspTextureFormat format = kDspTextureFormatNone;
  int32_t type = DspTextureType::Texture2D;
  D3DFORMAT d3dFormat = D3DFMT_UNKNOWN;
  uint32_t flags = 0;
  uint32_t references = 1;
  std::string name;

  HRESULT CreateEmpty(IDirect3DDevice9* device);
  HRESULT CreateFromMemory(IDirect3DDevice9* device, const uint8_t* data, uint32_t size, int32_t levelSkip);
  // data points just after the magic. 0 when every level of the chain was
  // filled, 1 when fewer, a failure code otherwise.
  HRESULT ReadDds(IDirect3DDevice9* device, const uint8_t* data, uint32_t size);
  void ReleaseObject();
  bool HasObject() const;

  // Level 0 (face +X for cubes, the whole box for volumes, the surface).
  HRESULT Lock(CDspTextureLock& lock, uint32_t lockFlags);
  void Unlock();

  // The 2D, depth, cube or volume texture; null for surfaces.
  IDirect3DBaseTexture9* BaseTexture() const;
  // An extra reference: a level of a 2D or depth texture, a face and level
  // of a cube, the surface itself; null for volumes.
  IDirect3DSurface9* GetSurface(uint32_t level, uint32_t face) const;

  CDspTextureInfo Info() const;
};
