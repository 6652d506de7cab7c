//! class CShdVS_TransparentNormal
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const scale 4
//! input const wrap 1
// Packed tangent frame: T in the Specular element, B in the second blend
// weights, the normal in Diffuse. The first coordinate set through the scale
// and offset registers, the normal map's repeated by the wrap register, the
// third set through the two light-map transforms.
#include "vertex_common.glsl"
layout(location = 5) in vec4 inSpecular;
layout(location = 8) in vec2 inTex2;
layout(location = 14) in vec4 inBlendWeight1;
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vFog;
layout(location = 4) out vec3 vView;
layout(location = 5) out vec2 vTexNormal;
layout(location = 6) out vec3 vTangent;
layout(location = 7) out vec3 vBinormal;
layout(location = 8) out vec4 vLightMap;
void main() {
  vec4 position = vec4(inPosition.xyz, 1.0);
  // Bytes one to three of a packed element in memory are x, y, z.
  vec3 normal = inColor.zyx * 2.0 - 1.0;
  vec3 tangent = inSpecular.zyx * 2.0 - 1.0;
  vec3 binormal = inBlendWeight1.zyx * 2.0 - 1.0;
#ifdef SKINNED
  vec4 r0, r1, r2;
  shdSkinRows(r0, r1, r2);
  position = vec4(dot(r0, position), dot(r1, position), dot(r2, position), 1.0);
  normal = vec3(dot(r0.xyz, normal), dot(r1.xyz, normal), dot(r2.xyz, normal));
  tangent = vec3(dot(r0.xyz, tangent), dot(r1.xyz, tangent), dot(r2.xyz, tangent));
  binormal = vec3(dot(r0.xyz, binormal), dot(r1.xyz, binormal), dot(r2.xyz, binormal));
#endif
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  vTangent = shdNormalToWorld(tangent);
  vBinormal = shdNormalToWorld(binormal);
  vView = vWorld - c[7].xyz;
  vTex = inTex0 * c[R_SCALE].xy + c[R_SCALE + 1].xy;
  vTexNormal = vTex * c[R_WRAP].xy;
  vLightMap = vec4(inTex2 * c[R_SCALE + 2].xy + c[R_SCALE + 2].zw, inTex2 * c[R_SCALE + 3].xy + c[R_SCALE + 3].zw);
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
