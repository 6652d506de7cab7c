//! class CShdVS_ShadowCaster
//! stage vertex
//! models 0x200 0x300
//! flags vertex12
//! input bones
// Passes the clip-space position on for the depth the pixel stage writes.
#include "vertex_common.glsl"
layout(location = 6) out vec4 vClip;
void main() {
  vec4 position;
  vec3 normal;
  shdObjectVertex(position, normal);
  vClip = shdWorldToClip(shdObjectToWorld(position));
  gl_Position = vClip;
}
