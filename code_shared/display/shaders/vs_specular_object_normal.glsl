//! class CShdVS_SpecularObjectNormal
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const transform 1
// Position and packed coordinates only: the normals come from the object-
// space normal map, turned by the blended bone rotation that goes to the
// pixel stage (the world transform does not apply to them).
#include "vertex_common.glsl"
#include "mtl_vertex_outputs.glsl"
layout(location = 7) out vec3 vRotation0;
layout(location = 8) out vec3 vRotation1;
layout(location = 9) out vec3 vRotation2;
void main() {
  vec4 position = vec4(inPosition.xyz, 1.0);
  vRotation0 = vec3(1.0, 0.0, 0.0);
  vRotation1 = vec3(0.0, 1.0, 0.0);
  vRotation2 = vec3(0.0, 0.0, 1.0);
#ifdef SKINNED
  vec4 r0, r1, r2;
  shdSkinRows(r0, r1, r2);
  position = vec4(dot(r0, position), dot(r1, position), dot(r2, position), 1.0);
  vRotation0 = r0.xyz;
  vRotation1 = r1.xyz;
  vRotation2 = r2.xyz;
#endif
  vWorld = shdObjectToWorld(position);
  vNormal = vec3(0.0, 0.0, 1.0);
  vView = vWorld - c[7].xyz;
  vTex = inTex0 * c[R_TRANSFORM].xy + c[R_TRANSFORM].zw;
  vTex2 = vec2(0.0);
  vOcclusion = 1.0;
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
