//! class CShdPS_AddToScreen
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input const color 1
//! input const adjust 1
//! input sampler glow
// The glow tinted by the colour, faded by the adjust alpha towards the
// adjust colour (the value that leaves the frame unchanged under the blend
// mode: 1 for multiply, 0.5 for double multiply); alpha is the colour's.
layout(location = 2) in vec2 vTex;
void main() {
  vec3 glow = texture(S_GLOW, vTex).rgb * c[R_COLOR].rgb;
  oC0 = vec4(mix(c[R_ADJUST].rgb, glow, c[R_ADJUST].a), c[R_COLOR].a);
}
