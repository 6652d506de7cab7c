//! class CShdPS_MPDiffuseSpecularAlpha
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! lights
//! input sampler diffuse
//! input sampler specular
//! input sampler alpha
//! input lights
//! input ambient
//! input lightcount
//! input const specular 1
// As the specular kind, with the alpha from a third map.
#include "mtl_lit_pixel.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec3 V = normalize(vView);
  vec3 diffuse = texture(S_DIFFUSE, vTex).rgb;
  float gloss = texture(S_SPECULAR, vTex).r;
  float highlights;
  vec3 S = mtlSpecular(n, V, c[R_SPECULAR].w, highlights);
  vec3 colour = diffuse * (mtlDiffuse(n) + shdAmbient(n)) + gloss * c[R_SPECULAR].rgb * S;
  oC0 = vec4(mtlFogged(colour), texture(S_ALPHA, vTex).a + highlights);
}
