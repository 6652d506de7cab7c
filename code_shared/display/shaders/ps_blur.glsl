//! class CShdPS_Blur
//! stage pixel
//! models 0x300
//! flags shadow
//! input const kernel 9
//! input const step 1
//! input sampler source
// Nine taps (dx, dy, 0, weight); an offset of 1 is one pixel step (step.xy)
// plus the extra spread step (step.zw).
#include "post_effect_common.glsl"
layout(location = 2) in vec2 vTex;
void main() { oC0 = shdKernelSum(S_SOURCE, vTex, R_KERNEL, c[R_STEP].xy + c[R_STEP].zw); }
