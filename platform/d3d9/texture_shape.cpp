/*
 * Answers level queries from the stored shape: format, usage and pool are copied, while each
 * extent is computed from the top-level size and the level number. A volume reports depth where a
 * surface reports multisampling.
 */
#include "platform/d3d9/texture_shape.h"

#include "platform/d3d9/d3d9_format.h"

HRESULT D3D9TextureShape::LevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) const {
  // Checked before any write, so a refused call leaves desc untouched. A shape with zero levels
  // refuses every level.
  if (desc == nullptr || level >= levels) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->MultiSampleQuality = 0;
  desc->Width = D3D9LevelSize(width, level);
  desc->Height = D3D9LevelSize(height, level);
  return D3D_OK;
}

HRESULT D3D9TextureShape::VolumeDesc(std::uint32_t level, D3DVOLUME_DESC* desc) const {
  if (desc == nullptr || level >= levels) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_VOLUME;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Width = D3D9LevelSize(width, level);
  desc->Height = D3D9LevelSize(height, level);
  desc->Depth = D3D9LevelSize(depth, level);
  return D3D_OK;
}
