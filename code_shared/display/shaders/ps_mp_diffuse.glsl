//! class CShdPS_MPDiffuse
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! lights
//! input sampler diffuse
//! input lights
//! input ambient
//! input lightcount
// Diffuse texture lit by two lights and the hemisphere ambient.
#include "mtl_lit_pixel.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  oC0 = vec4(mtlFogged(diffuse.rgb * (mtlDiffuse(n) + shdAmbient(n))), diffuse.a);
}
