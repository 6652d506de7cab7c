// Vertex stage of the scene's multi-platform material kinds. A template
// defines MTL_TEX_TRANSFORM (texture coordinates through R_TRANSFORM) or
// MTL_LAYER (second coordinates through the light-map transform R_LAYER)
// before including this file.
#include "vertex_common.glsl"
layout(location = 7) in vec2 inTex1;
#include "mtl_vertex_outputs.glsl"
void main() {
  vec4 position;
  vec3 normal;
  shdObjectVertex(position, normal);
  vWorld = shdObjectToWorld(position);
  vNormal = shdNormalToWorld(normal);
  // From the camera to the point; the pixel stage normalises.
  vView = vWorld - c[7].xyz;
#ifdef MTL_TEX_TRANSFORM
  vTex = inTex0 * c[R_TRANSFORM].xy + c[R_TRANSFORM].zw;
#else
  vTex = inTex0;
#endif
#ifdef MTL_LAYER
  vTex2 = inTex1 * c[R_LAYER].xy + c[R_LAYER].zw;
#else
  vTex2 = vec2(0.0);
#endif
  vOcclusion = 1.0;
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
