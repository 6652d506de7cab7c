// Pixel stage of the object-normal kinds: the normal from the normal map,
// turned by the rotation the vertex stage passes.
#include "mtl_lit_pixel.glsl"
layout(location = 7) in vec3 vRotation0;
layout(location = 8) in vec3 vRotation1;
layout(location = 9) in vec3 vRotation2;
vec3 mtlObjectNormal() {
  vec3 n = texture(S_NORMAL, vTex).rgb * 2.0 - 1.0;
  n = vec3(dot(vRotation0, n), dot(vRotation1, n), dot(vRotation2, n));
  float len = length(n);
  return len > 0.0 ? n / len : vec3(0.0);
}
