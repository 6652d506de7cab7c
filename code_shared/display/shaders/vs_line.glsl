//! class CShdVS_Line
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const mapping 1
#include "ui_common.glsl"
layout(location = 4) out vec4 vColor;
void main() {
  gl_Position = vec4(shdMap(inPosition.xy), 0.00001, 1.0);
  vColor = inColor;
}
