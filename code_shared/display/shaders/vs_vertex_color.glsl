//! class CShdVS_VertexColor
//! stage vertex
//! models 0x200 0x300
//! flags vertex12
//! input bones
// The vertex colour, unlit and without fog.
#include "vertex_common.glsl"
layout(location = 4) out vec4 vColor;
void main() {
  vec4 position;
  vec3 normal;
  shdObjectVertex(position, normal);
  vColor = inColor;
  gl_Position = shdWorldToClip(shdObjectToWorld(position));
}
