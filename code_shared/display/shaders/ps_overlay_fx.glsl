//! class CShdPS_OverlayFX
//! stage pixel
//! models 0x200 0x300
//! flags option
//! input const step 1
//! input const direction 1
//! input const alpha 1
//! input sampler image
//! input sampler second
//! input sampler frame
// The particle's cell faded by its alpha. The option flag means the second
// image is off; with it on, the frame under the particle, shifted along the
// direction by the second image's red (0.5 = no shift) in texel steps,
// tints the cell.
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec2 vScreen;
void main() {
  vec4 image = texture(S_IMAGE, vTex);
#ifdef OPTION_FLAG
  vec3 rgb = image.rgb;
#else
  float shift = texture(S_SECOND, vTex).r * 2.0 - 1.0;
  vec3 rgb = image.rgb * texture(S_FRAME, vScreen + c[R_DIRECTION].xy * c[R_STEP].xy * shift).rgb;
#endif
  oC0 = vec4(rgb, image.a * c[R_ALPHA].x);
}
