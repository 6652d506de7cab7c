// Vertex stage of the packed tangent-frame kinds: the normal in Diffuse, the
// tangent in Specular, the binormal in the second blend weights, each byte
// triple x 2 - 1 and turned into the world. Both 16-bit coordinate sets
// through the scale-and-offset registers at R_LIGHTMAP, the normal map's
// repeated by R_REPEAT, the third set through the two light-map transforms
// that follow. With MTL_NO_LIGHT_MAP only the two coordinate registers exist
// and the normal map shares the first set.
#include "vertex_common.glsl"
layout(location = 5) in vec4 inSpecular;
layout(location = 7) in vec2 inTex1;
layout(location = 8) in vec2 inTex2;
layout(location = 14) in vec4 inBlendWeight1;
#include "mtl_tangent_frame_outputs.glsl"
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
  normal = shdSkinDirection(r0, r1, r2, normal);
  tangent = shdSkinDirection(r0, r1, r2, tangent);
  binormal = shdSkinDirection(r0, r1, r2, binormal);
#endif
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  vTangent = shdNormalToWorld(tangent);
  vBinormal = shdNormalToWorld(binormal);
  vView = vWorld - c[7].xyz;
  vTex = inTex0 * c[R_LIGHTMAP].xy + c[R_LIGHTMAP].zw;
  vTex2 = inTex1 * c[R_LIGHTMAP + 1].xy + c[R_LIGHTMAP + 1].zw;
#ifdef MTL_NO_LIGHT_MAP
  vTexNormal = vTex;
  vLightMap = vec4(0.0);
#else
  vTexNormal = vTex * c[R_REPEAT].xy;
  vLightMap = vec4(inTex2 * c[R_LIGHTMAP + 2].xy + c[R_LIGHTMAP + 2].zw,
                   inTex2 * c[R_LIGHTMAP + 3].xy + c[R_LIGHTMAP + 3].zw);
#endif
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
