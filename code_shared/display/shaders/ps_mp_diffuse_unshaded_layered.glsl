//! class CShdPS_MPDiffuseUnshadedLayered
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler diffuse
//! input sampler layer
// Diffuse texture times twice the layer (light) map at the second coordinates.
#include "mtl_lit_pixel.glsl"
void main() {
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  oC0 = vec4(mtlFogged(diffuse.rgb * texture(S_LAYER, vTex2).rgb * 2.0), diffuse.a);
}
