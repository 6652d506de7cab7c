//! class CShdPS_MPDiffuseUnshaded
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler diffuse
// The diffuse texture unlit.
#include "mtl_lit_pixel.glsl"
void main() {
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  oC0 = vec4(mtlFogged(diffuse.rgb), diffuse.a);
}
