#pragma once
// What every texture of either device knows about its own shape, and the
// descriptions Direct3D reports from it (internal).

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

struct D3D9TextureShape {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::uint32_t usage = 0;
  D3DPOOL pool = D3DPOOL_MANAGED;
  std::uint32_t width = 0, height = 0, depth = 1;
  std::uint32_t levels = 0;  // levels the caller sees
  std::uint32_t faces = 1;

  // Index of a face's level in face-major per-level tables; false when the
  // face or level does not exist.
  bool SlotOf(std::uint32_t face, std::uint32_t level, std::size_t* slot) const {
    if (face >= faces || level >= levels) return false;
    *slot = static_cast<std::size_t>(face) * levels + level;
    return true;
  }
  // Description of a 2D or cube level (a surface of it).
  HRESULT LevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) const;
  // Description of a volume level.
  HRESULT VolumeDesc(std::uint32_t level, D3DVOLUME_DESC* desc) const;
};
