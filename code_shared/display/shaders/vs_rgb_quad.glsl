//! class CShdVS_RGBQuad
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const mapping 1
// Projective quad: the picture interpolates with perspective.
#include "ui_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  gl_Position = vec4(shdMap(inPosition.xy) * inPosition.z, 0.001, inPosition.z);
  vTex = inTex0;
}
