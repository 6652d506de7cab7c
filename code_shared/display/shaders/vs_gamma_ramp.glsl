//! class CShdVS_GammaRamp
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const texeloffset 1
// The full-screen quad is already in clip space. The device keeps the
// half-pixel rule, so the texel offset moves the coordinates onto the texel
// centres.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0);
  vTex = inTex0 + c[R_TEXELOFFSET].xy;
}
