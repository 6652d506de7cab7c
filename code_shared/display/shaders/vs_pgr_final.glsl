//! class CShdVS_PGRFinal
//! stage vertex
//! models 0x300
//! flags vertex4
//! input fogvolume
//! input const atlas 3
//! input const grid 1
//! input shadowmap
// A terrain patch: the grid sample raised by its height (a normalised short
// times the height range), the atlas and light-map coordinates of the
// sample and the fog terms.
#include "vertex_common.glsl"
layout(location = 10) in float inGridIndex;
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec2 vAtlas;
layout(location = 2) out vec4 vLightMaps;
layout(location = 3) out vec4 vFog;
void main() {
  vec4 grid = c[R_GRID];
  float index = floor(inGridIndex);
  float row = floor((index + 0.5) / grid.w);
  vec2 cell = vec2(index - row * grid.w, row);
  vec3 local = vec3(cell.x * grid.x, inTex0.x * grid.y, cell.y * grid.z);
  vWorld = shdObjectToWorld(vec4(local, 1.0));
  vAtlas = c[R_ATLAS].zw + cell * c[R_ATLAS].xy;
  vLightMaps = vec4(c[R_ATLAS + 1].zw + cell * c[R_ATLAS + 1].xy, c[R_ATLAS + 2].zw + cell * c[R_ATLAS + 2].xy);
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
