//! class CShdVS_MonoColor
//! stage vertex
//! models 0x200 0x300
//! flags vertex12
//! input fogvolume
//! input bones
//! input const color 1
// The material colour fogged per vertex, with its alpha.
#include "vertex_common.glsl"
layout(location = 4) out vec4 vColor;
void main() {
  vec4 position;
  vec3 normal;
  shdObjectVertex(position, normal);
  vec3 world = shdObjectToWorld(position);
  vec4 fog = shdFog(world);
  vColor = vec4(mix(fog.rgb, c[R_COLOR].rgb, fog.a), c[R_COLOR].a);
  gl_Position = shdWorldToClip(world);
}
