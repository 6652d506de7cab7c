//! class CShdPS_BlurCopy
//! stage pixel
//! models 0x300
//! flags option
//! input const weight 1
//! input sampler result
//! input sampler mask
// The blurred picture with the effect's weight as its alpha, for alpha
// blending over the frame; with a mask, the mask's alpha scales it.
layout(location = 2) in vec2 vTex;
void main() {
  float alpha = c[R_WEIGHT].x;
#ifdef OPTION_FLAG
  alpha *= texture(S_MASK, vTex).a;
#endif
  oC0 = vec4(texture(S_RESULT, vTex).rgb, alpha);
}
