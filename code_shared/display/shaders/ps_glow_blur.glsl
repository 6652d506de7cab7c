//! class CShdPS_GlowBlur
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input const kernel 9
//! input sampler source
// One blur pass of the glow: nine weighted taps (dx, dy, 0, weight).
#include "post_effect_common.glsl"
layout(location = 2) in vec2 vTex;
void main() { oC0 = shdKernelSum(S_SOURCE, vTex, R_KERNEL, vec2(1.0)); }
