//! class CShdVS_TextureQuad3D_Standard
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const mapping 1
//! input const uvscale 1
#include "ui_common.glsl"
layout(location = 2) out vec2 vTex;
layout(location = 4) out vec4 vColor;
layout(location = 5) out vec4 vColor2;
void main() {
  gl_Position = vec4(shdMap(inPosition.xy) * inPosition.z, 0.00001, inPosition.z);
  vTex = inTex0 * c[R_UVSCALE].xy;
  vColor = inColor;
  vColor2 = inColor2;
}
