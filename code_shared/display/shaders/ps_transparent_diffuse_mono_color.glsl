//! class CShdPS_TransparentDiffuseMonoColor
//! stage pixel
//! models 0x200 0x300
//! flags option
//! input sampler diffuse
//! input const color 1
// The texture tinted by the colour, with the colour's alpha; not fogged.
#include "mtl_pixel_inputs.glsl"
void main() {
  oC0 = vec4(texture(S_DIFFUSE, vTex).rgb * c[R_COLOR].rgb, c[R_COLOR].a);
}
