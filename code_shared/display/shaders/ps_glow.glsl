//! class CShdPS_Glow
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input const kernel 9
//! input const scale 1
//! input const bias 1
//! input sampler source
// Bright pass: the frame filtered down by the nine taps (dx, dy, 0, weight),
// then what lies above the threshold, stretched back to 0..1 by
// c x scale + bias = (c - t) / (1 - t).
#include "post_effect_common.glsl"
layout(location = 2) in vec2 vTex;
void main() {
  vec4 sum = shdKernelSum(S_SOURCE, vTex, R_KERNEL, vec2(1.0));
  oC0 = clamp(sum * c[R_SCALE] + c[R_BIAS], 0.0, 1.0);
}
