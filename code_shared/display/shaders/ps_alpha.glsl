//! class CShdPS_Alpha
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input const kernel 9
//! input const scale 1
//! input sampler source
// The glow taken from the frame's alpha, where materials mark what glows:
// the frame filtered down by the nine taps (dx, dy, 0, weight), each tap's
// colour weighted by its own alpha, then scaled.
#include "post_effect_common.glsl"
layout(location = 2) in vec2 vTex;
void main() {
  vec4 sum = vec4(0.0);
  for (int k = 0; k < 9; ++k) {
    vec4 tap = c[R_KERNEL + k];
    vec4 texel = texture(S_SOURCE, vTex + tap.xy);
    sum += tap.w * vec4(texel.rgb * texel.a, texel.a);
  }
  oC0 = clamp(sum * c[R_SCALE], 0.0, 1.0);
}
