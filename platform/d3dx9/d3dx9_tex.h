#pragma once
// Texture and surface helpers shaped like the helper library's calls: image
// information, creation (with format substitution), loading from image files
// in memory, surface copies and saving to image files. They work only through
// the device interface (create, lock, update), so they serve the OpenGL and
// the recording device alike.
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9_buffer.h"

// Sizes, level counts and formats that mean "take it from the file".
constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr std::uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr std::uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFDu);

// Filters: the low byte picks one, the rest are option flags.
constexpr std::uint32_t D3DX_FILTER_NONE = 1;
constexpr std::uint32_t D3DX_FILTER_POINT = 2;
constexpr std::uint32_t D3DX_FILTER_LINEAR = 3;
constexpr std::uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr std::uint32_t D3DX_FILTER_BOX = 5;
constexpr std::uint32_t D3DX_FILTER_DITHER = 0x80000u;
constexpr std::uint32_t D3DX_SKIP_DDS_MIP_LEVELS_MASK = 0x1F;
constexpr std::uint32_t D3DX_SKIP_DDS_MIP_LEVELS_SHIFT = 26;
// A mip filter that also drops the top `levels` levels of a DDS file. The
// default filter stands as box here: all bits of D3DX_DEFAULT set would hide
// the level count.
constexpr std::uint32_t D3DX_SKIP_DDS_MIP_LEVELS(std::uint32_t levels, std::uint32_t filter) {
  return ((levels & D3DX_SKIP_DDS_MIP_LEVELS_MASK) << D3DX_SKIP_DDS_MIP_LEVELS_SHIFT) |
         (filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : filter);
}

// Image data that is malformed, truncated or of an unknown kind.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

enum D3DXIMAGE_FILEFORMAT : std::uint32_t {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t Depth = 0;
  std::uint32_t MipLevels = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
  D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

// Reads DDS (2D, cube, volume; DXT1-5 and the uncompressed and float formats),
// PNG, JPEG, TGA, BMP, DIB, PPM, HDR and PFM headers. D3DXERR_INVALIDDATA for
// anything else, malformed or truncated.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t size, D3DXIMAGE_INFO* info);

// Empty textures. When the device refuses `format`, the texture is made in
// A8R8G8B8 (formats with alpha) or X8R8G8B8 instead; the level descriptions
// tell the caller which. levels 0 or D3DX_DEFAULT make a full chain.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height,
                                std::uint32_t depth, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture);

// Textures from an image file in memory. Sizes 0 / D3DX_DEFAULT /
// D3DX_DEFAULT_NONPOW2 / D3DX_FROM_FILE take the file's size (after skipped
// levels); a different size resamples the top with `filter`. Levels 0 /
// D3DX_DEFAULT give a full chain, D3DX_FROM_FILE the file's levels. Format
// D3DFMT_UNKNOWN / D3DFMT_FROM_FILE keeps the file's format, any other is
// converted to. Missing levels are made with `mipFilter`, whose bits 26-30
// (D3DX_SKIP_DDS_MIP_LEVELS) drop top levels of a DDS file. The colour key
// and palette are not supported (a non-zero key is ignored). `sourceInfo`
// receives the file's information.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                            std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                            std::uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                            void* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                                D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                                std::uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                void* palette, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                  std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                                  std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                                  D3DPOOL pool, std::uint32_t filter, std::uint32_t mipFilter,
                                                  D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo, void* palette,
                                                  IDirect3DVolumeTexture9** texture);

// The image (its `sourceRect`, null for all) stretched with `filter` into
// `destRect` of the surface (null for all).
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const void* destPalette, const D3D9Rect* destRect,
                                        const void* data, std::uint32_t size, const D3D9Rect* sourceRect,
                                        std::uint32_t filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo);
// Surface to surface through locks, converting the format. With
// D3DX_FILTER_NONE nothing is scaled: what does not fit is cut off.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const void* destPalette, const D3D9Rect* destRect,
                                   IDirect3DSurface9* source, const void* sourcePalette, const D3D9Rect* sourceRect,
                                   std::uint32_t filter, D3DCOLOR colorKey);

// Image files in memory. Surfaces that cannot be locked (render targets) are
// read back through a system-memory copy. A texture saved as DDS keeps all
// levels and faces; other kinds hold level 0 (face +X of a cube).
HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                                      const void* palette, const D3D9Rect* sourceRect);
HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* texture,
                                      const void* palette);
