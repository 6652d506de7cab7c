//! class CShdPS_RGBQuad
//! stage pixel
//! models 0x200 0x300
//! flags pixel40
//! nolights
//! input const coloroffset 1
//! input const maskscale 1
//! input const maskbias 1
//! input sampler picture
//! input sampler mask
//! input lightcount
layout(location = 2) in vec2 vTex;
void main() {
  vec4 colour = clamp(vec4(texture(S_PICTURE, vTex).rgb, 1.0) + c[R_COLOROFFSET], 0.0, 1.0);
  oC0 = colour * (texture(S_MASK, vTex) * c[R_MASKSCALE] + c[R_MASKBIAS]);
}
