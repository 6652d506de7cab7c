//! class CShdPS_MPDiffuseBlended
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! lights
//! input sampler diffuse
//! input sampler alpha
//! input lights
//! input ambient
//! input lightcount
// Lit diffuse texture whose alpha comes from a second map.
#include "mtl_lit_pixel.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec3 diffuse = texture(S_DIFFUSE, vTex).rgb;
  oC0 = vec4(mtlFogged(diffuse * (mtlDiffuse(n) + shdAmbient(n))), texture(S_ALPHA, vTex).a);
}
