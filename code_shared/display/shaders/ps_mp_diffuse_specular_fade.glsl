//! class CShdPS_MPDiffuseSpecularFade
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! lights
//! input sampler diffuse
//! input sampler diffuse2
//! input sampler specular
//! input sampler fade
//! input lights
//! input ambient
//! input lightcount
//! input const specular 1
// Two diffuse maps blended by a fade map's alpha, lit, with a highlight.
#include "mtl_lit_pixel.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec3 V = normalize(vView);
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec3 base = mix(diffuse.rgb, texture(S_DIFFUSE2, vTex).rgb, texture(S_FADE, vTex).a);
  float gloss = texture(S_SPECULAR, vTex).r;
  float highlights;
  vec3 S = mtlSpecular(n, V, c[R_SPECULAR].w, highlights);
  vec3 colour = base * (mtlDiffuse(n) + shdAmbient(n)) + gloss * c[R_SPECULAR].rgb * S;
  oC0 = vec4(mtlFogged(colour), diffuse.a + highlights);
}
