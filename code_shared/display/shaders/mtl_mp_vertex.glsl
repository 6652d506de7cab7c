// Vertex stage of the scene's multi-platform material kinds. A template
// defines MTL_TEX_TRANSFORM (texture coordinates through R_TRANSFORM) or
// MTL_LAYER (second coordinates through the light-map transform R_LAYER)
// before including this file.
#include "vertex_common.glsl"
layout(location = 7) in vec2 inTex1;
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vFog;
layout(location = 4) out vec3 vView;
layout(location = 5) out vec2 vTex2;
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
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
}
