//! class CShdPS_MPDiffuseUnshadedSpecularLayered
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! lights
//! input sampler diffuse
//! input sampler specular
//! input sampler layer
//! input lights
//! input lightcount
//! input const exponent 1
// Layer-lit diffuse texture with a highlight of the first light.
#include "mtl_lit_pixel.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec3 V = normalize(vView);
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec3 l;
  vec3 C = mtlLight(0, vWorld, l);
  vec3 highlight = 2.0 * C * texture(S_SPECULAR, vTex).rgb * mtlHighlight(n, l, V, c[R_EXPONENT].x);
  oC0 = vec4(mtlFogged(diffuse.rgb * (2.0 * texture(S_LAYER, vTex2).rgb + highlight)), diffuse.a);
}
