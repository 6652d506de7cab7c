// Vertex stage of the packed-vertex kinds: normal in the Diffuse element,
// occlusion in the fourth byte of Specular, both coordinate sets as signed
// 16-bit values brought into texture space by the two scale-and-offset
// registers at R_SCALE.
#include "vertex_common.glsl"
layout(location = 5) in vec4 inSpecular;
layout(location = 7) in vec2 inTex1;
#include "mtl_vertex_outputs.glsl"
void main() {
  vec4 position = vec4(inPosition.xyz, 1.0);
  // Bytes one to three of the element in memory are x, y, z.
  vec3 normal = inColor.zyx * 2.0 - 1.0;
#ifdef SKINNED
  vec4 r0, r1, r2;
  shdSkinRows(r0, r1, r2);
  position = vec4(dot(r0, position), dot(r1, position), dot(r2, position), 1.0);
  normal = shdSkinDirection(r0, r1, r2, normal);
#endif
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  vView = vWorld - c[7].xyz;
  vTex = inTex0 * c[R_SCALE].xy + c[R_SCALE].zw;
  vTex2 = inTex1 * c[R_SCALE + 1].xy + c[R_SCALE + 1].zw;
  vOcclusion = inSpecular.w;
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
