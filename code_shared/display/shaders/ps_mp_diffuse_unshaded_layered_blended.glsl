//! class CShdPS_MPDiffuseUnshadedLayeredBlended
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler diffuse
//! input sampler alpha
//! input sampler layer
// Layer-lit diffuse texture whose alpha comes from a second map.
#include "mtl_lit_pixel.glsl"
void main() {
  vec3 diffuse = texture(S_DIFFUSE, vTex).rgb;
  oC0 = vec4(mtlFogged(diffuse * texture(S_LAYER, vTex2).rgb * 2.0), texture(S_ALPHA, vTex).a);
}
