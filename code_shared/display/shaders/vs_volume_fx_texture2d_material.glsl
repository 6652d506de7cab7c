//! class CShdVS_VolumeFXTexture2DMaterialVS
//! stage vertex
//! models 0x300
//! flags vertex4
//! input fogvolume
//! input const detailmapping 3
//! input const mainmapping 3
//! input const detaildepth 1
//! input const maindepth 1
//! order fogvolume mainmapping detailmapping maindepth detaildepth
// Slices of a textured volume: each texture's coordinates are the world
// point in that texture's frame, shifted by the depth along it.
#include "vertex_common.glsl"
#include "volume_fx_vertex.glsl"
layout(location = 0) out vec3 vMain;
layout(location = 1) out vec3 vDetail;
vec3 vfxMapped(vec3 world, int rows, vec4 shift) {
  vec3 m = vec3(dot(world, c[rows].xyz), dot(world, c[rows + 1].xyz), dot(world, c[rows + 2].xyz));
  return vec3(m.xy + m.z * shift.xy, m.z);
}
void main() {
  vec3 world = vfxCommon();
  vMain = vfxMapped(world, R_MAINMAPPING, c[R_MAINDEPTH]);
  vDetail = vfxMapped(world, R_DETAILMAPPING, c[R_DETAILDEPTH]);
}
