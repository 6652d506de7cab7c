//! class CShdVS_FogOfWar
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const transform 1 11
// A quad given in clip space, scaled and moved by one register.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  vec4 m = c[R_TRANSFORM];
  gl_Position = vec4(inPosition.x * m.x + m.z, inPosition.y * m.y + m.w, 0.00001, 1.0);
  vTex = inTex0;
}
