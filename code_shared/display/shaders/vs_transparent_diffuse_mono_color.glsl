//! class CShdVS_TransparentDiffuseMonoColor
//! stage vertex
//! models 0x200 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const normalfactor 1
// The surface pushed out along its normals by the normal factor.
#include "vertex_common.glsl"
#include "mtl_vertex_outputs.glsl"
void main() {
  vec4 position;
  vec3 normal;
  shdObjectVertex(position, normal);
  position.xyz += normal * c[R_NORMALFACTOR].x;
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  vView = vWorld - c[7].xyz;
  vTex = inTex0;
  vTex2 = vec2(0.0);
  vOcclusion = 1.0;
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
