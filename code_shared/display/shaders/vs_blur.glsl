//! class CShdVS_Blur
//! stage vertex
//! models 0x300
//! flags none
//! input const texeloffset 1
// The full-screen quad for the blur passes and the composite. The device
// keeps the half-pixel rule, so the texel offset moves the coordinates onto
// the texel centres.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0);
  vTex = inTex0 + c[R_TEXELOFFSET].xy;
}
