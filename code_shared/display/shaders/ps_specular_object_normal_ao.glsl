//! class CShdPS_SpecularObjectNormalAO
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler normal
//! input lights
//! input ambient
//! input lightcount
// Diffuse texture lit through the object-space normal map, with highlights.
#include "mtl_object_normal_pixel.glsl"
void main() {
  vec3 n = mtlObjectNormal();
  float highlights;
  vec3 S = mtlSpecular(n, normalize(vView), 32.0, highlights);
  vec3 colour = clamp(texture(S_DIFFUSE, vTex).rgb * (shdAmbient(n) + mtlDiffuse(n)) + S, 0.0, 1.0);
  // Full alpha: the kind leaves the pass's alpha test as it finds it, and an
  // alpha of 0 would vanish under one that an earlier material left on.
  oC0 = vec4(mtlFogged(colour), 1.0);
}
