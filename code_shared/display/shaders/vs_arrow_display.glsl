//! class CShdVS_ArrowDisplay
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const points 60 11
//! input const color 1 72
//! input const halfwidth 1 71
// A ground-hugging arrow: each vertex names its point and its side in one
// packed colour, with an alpha factor that dims the first pair.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
layout(location = 4) out vec4 vColor;
void main() {
  float side = inBlendWeight.x;
  int i = R_POINTS + int(floor(inBlendWeight.y * 255.002 + 0.5));
  vec3 p = c[i].xyz + (2.0 * side - 1.0) * c[R_HALFWIDTH].xyz;
  vTex = vec2(side, c[i].w);
  vColor = vec4(c[R_COLOR].rgb, c[R_COLOR].a * inBlendWeight.z);
  gl_Position = shdWorldToClip(p);
}
