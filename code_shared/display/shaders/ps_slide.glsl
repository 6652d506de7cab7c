//! class CShdPS_Slide
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input const color 1
//! input const adjust 1
//! input sampler picture
// The slide's picture tinted by the colour, faded by the adjust alpha
// towards the adjust colour (the value the blend mode leaves unchanged).
layout(location = 2) in vec2 vTex;
void main() {
  vec4 picture = texture(S_PICTURE, vTex);
  oC0 = vec4(mix(c[R_ADJUST].rgb, picture.rgb * c[R_COLOR].rgb, c[R_ADJUST].a), picture.a * c[R_COLOR].a);
}
