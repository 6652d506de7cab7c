//! class CShdVS_ShadowScreenQuad
//! stage vertex
//! models 0x300
//! flags vertex4
//! oneblock
// The full-screen quad of the shadow overlay, passed through.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0);
  vTex = inTex0;
}
