//! class CShdVS_Glow
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const texeloffset 1
// The full-screen quad for the glow passes; the texel offset moves the
// coordinates onto texel centres under the device's half-pixel rule.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0);
  vTex = inTex0 + c[R_TEXELOFFSET].xy;
}
