//! class CShdPS_YUVQuad
//! stage pixel
//! models 0x200 0x300
//! flags pixel40
//! nolights
//! input const coloroffset 1
//! input const maskscale 1
//! input const maskbias 1
//! input sampler mask
//! input sampler uplane
//! input sampler vplane
//! input sampler yplane
//! input lightcount
// ITU-R BT.601 video-range YCbCr from three planes read in their red channel.
layout(location = 2) in vec2 vTex;
void main() {
  float y = texture(S_YPLANE, vTex).r - 0.0625;
  float u = texture(S_UPLANE, vTex).r - 0.5;
  float v = texture(S_VPLANE, vTex).r - 0.5;
  vec4 rgb = vec4(1.164 * y + 1.596 * v, 1.164 * y - 0.813 * v - 0.391 * u, 1.164 * y + 2.018 * u, 1.0);
  vec4 colour = clamp(rgb + c[R_COLOROFFSET], 0.0, 1.0);
  oC0 = colour * (texture(S_MASK, vTex) * c[R_MASKSCALE] + c[R_MASKBIAS]);
}
