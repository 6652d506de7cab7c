//! class CShdVS_VideoQuad
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const mapping 1
#include "ui_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  gl_Position = vec4(shdMap(inPosition.xy), inPosition.z + 0.00001, 1.0);
  vTex = inTex0;
}
