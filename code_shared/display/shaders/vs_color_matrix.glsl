//! class CShdVS_ColorMatrix
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const texeloffset 1
//! input const layers 3
// The frame coordinates and three scrolling layer coordinates: layer i is
// (u, v) x scale + offset, from (u scale, v scale, u offset, v offset).
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vLayer01;
layout(location = 4) out vec2 vLayer2;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0);
  vTex = inTex0 + c[R_TEXELOFFSET].xy;
  vec4 l0 = c[R_LAYERS];
  vec4 l1 = c[R_LAYERS + 1];
  vec4 l2 = c[R_LAYERS + 2];
  vLayer01 = vec4(inTex0 * l0.xy + l0.zw, inTex0 * l1.xy + l1.zw);
  vLayer2 = inTex0 * l2.xy + l2.zw;
}
