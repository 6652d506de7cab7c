#pragma once
// CPU copies of the levels of a texture or surface, laid out as Direct3D
// locks show them (rows top first, DXT formats by block rows). Both devices
// keep their lockable data here.

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

struct D3D9Level {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;
  std::uint32_t rowPitch = 0;    // bytes of a pixel row (block row)
  std::uint32_t rowCount = 0;    // pixel rows (block rows) of one slice
  std::uint32_t slicePitch = 0;  // bytes of one slice
  std::vector<std::uint8_t> bytes;
};

class D3D9LevelStorage {
 public:
  // Sizes every level and face; the bytes are allocated now (zeroed) unless
  // `lazy`, in which case EnsureBytes allocates them on first use. Fails
  // with E_OUTOFMEMORY or D3DERR_INVALIDCALL (unknown format, zero size,
  // too large), leaving the storage empty.
  HRESULT Allocate(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                   std::uint32_t levels, std::uint32_t faces, bool lazy = false);
  bool EnsureBytes(std::uint32_t face, std::uint32_t level);
  void Free();

  D3D9Level* Level(std::uint32_t face, std::uint32_t level);
  const D3D9Level* Level(std::uint32_t face, std::uint32_t level) const;
  std::uint32_t LevelCount() const { return levels_; }
  std::uint32_t FaceCount() const { return faces_; }
  D3DFORMAT Format() const { return format_; }

  // Pointer to the first byte of `rect` (null for the whole level) inside
  // slice 0 of a level; null when the rectangle is outside the level or, for
  // DXT formats, not on block edges.
  std::uint8_t* RectPointer(std::uint32_t face, std::uint32_t level, const D3D9Rect* rect);
  // The same for a box of a volume level.
  std::uint8_t* BoxPointer(std::uint32_t level, const D3DBOX* box);

 private:
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  std::uint32_t levels_ = 0;
  std::uint32_t faces_ = 0;
  std::vector<D3D9Level> items_;  // face-major: face * levels + level
};

// Copies a rectangle between two levels of the same format (rows of
// bytes; DXT rectangles on block edges). False when either rectangle is
// outside its level or the formats differ.
bool D3D9CopyRect(const D3D9Level& source, const D3D9Rect& sourceRect, D3D9Level& dest, D3D9Point destPoint,
                  D3DFORMAT format);
