//! class CShdVS_Textured
//! stage vertex
//! models 0x200 0x300
//! flags none
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  vTex = inTex0;
  gl_Position = shdWorldToClip(shdObjectToWorld(vec4(inPosition.xyz, 1.0)));
}
