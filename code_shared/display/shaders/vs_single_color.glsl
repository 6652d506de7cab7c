//! class CShdVS_SingleColor
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
// Lit without fog: world position, normal and the direction to the eye.
#include "vertex_common.glsl"
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vNormal;
layout(location = 5) out vec3 vEye;
void main() {
  vec4 position;
  vec3 normal;
  shdObjectVertex(position, normal);
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  vEye = c[7].xyz - vWorld;
  gl_Position = shdWorldToClip(vWorld);
}
