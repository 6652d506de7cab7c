//! class CShdVS_Standard
//! stage vertex
//! models 0x300
//! flags vertex12
//! input fogvolume
//! input bones
// Lit, textured and fogged: world position, normal, texture coordinates and
// the fog terms go to the pixel stage.
#include "vertex_common.glsl"
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vFog;
void main() {
  vec4 position;
  vec3 normal;
  shdObjectVertex(position, normal);
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  vTex = inTex0;
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
