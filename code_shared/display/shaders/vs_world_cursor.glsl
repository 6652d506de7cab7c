//! class CShdVS_WorldCursor
//! stage vertex
//! models 0x200 0x300
//! flags none
// Textured, coloured quads laid on the ground along a planned route.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
layout(location = 4) out vec4 vColor;
void main() {
  gl_Position = shdWorldToClip(shdObjectToWorld(vec4(inPosition.xyz, 1.0)));
  vTex = inTex0;
  vColor = inColor;
}
