//! class CShdPS_Blur
//! stage pixel
//! models 0x300
//! flags shadow
//! input const kernel 9
//! input const step 1
//! input sampler source
// Nine taps (dx, dy, 0, weight); an offset of 1 is one pixel step (step.xy)
// plus the extra spread step (step.zw).
layout(location = 2) in vec2 vTex;
void main() {
  vec2 unit = c[R_STEP].xy + c[R_STEP].zw;
  vec4 sum = vec4(0.0);
  for (int k = 0; k < 9; ++k) {
    vec4 tap = c[R_KERNEL + k];
    sum += tap.w * texture(S_SOURCE, vTex + tap.xy * unit);
  }
  oC0 = sum;
}
