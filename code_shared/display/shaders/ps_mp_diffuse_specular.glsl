//! class CShdPS_MPDiffuseSpecular
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! lights
//! input sampler diffuse
//! input sampler specular
//! input lights
//! input ambient
//! input lightcount
//! input const specular 1
// Lit diffuse texture with a highlight scaled by the specular map's red.
#include "mtl_lit_pixel.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec3 V = normalize(vView);
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  float gloss = texture(S_SPECULAR, vTex).r;
  float highlights;
  vec3 S = mtlSpecular(n, V, c[R_SPECULAR].w, highlights);
  vec3 colour = diffuse.rgb * (mtlDiffuse(n) + shdAmbient(n)) + gloss * c[R_SPECULAR].rgb * S;
  oC0 = vec4(mtlFogged(colour), diffuse.a + highlights);
}
