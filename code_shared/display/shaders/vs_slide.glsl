//! class CShdVS_Slide
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const rotation 1
//! input const placement 1
// The full-screen quad turned by (cos, -sin, sin, cos), scaled and moved by
// (scale, scale, x, y) in clip space.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  vec4 r = c[R_ROTATION];
  vec4 p = c[R_PLACEMENT];
  vec2 scaled = inPosition.xy * p.xy;
  gl_Position = vec4(r.x * scaled.x + r.y * scaled.y + p.z, r.z * scaled.x + r.w * scaled.y + p.w, inPosition.z, 1.0);
  vTex = inTex0;
}
