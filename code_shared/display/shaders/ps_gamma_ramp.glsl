//! class CShdPS_GammaRamp
//! stage pixel
//! models 0x200 0x300
//! flags option
//! input const color 1
//! input sampler frame
//! input sampler ramp
// Each channel of the frame looks itself up across the ramp texture (red in
// the ramp's red, and so on), tinted by the colour; the colour's alpha (the
// effect's weight included) blends the result over the frame.
layout(location = 2) in vec2 vTex;
void main() {
  vec3 frame = texture(S_FRAME, vTex).rgb;
  vec3 ramp = vec3(texture(S_RAMP, vec2(frame.r, 0.5)).r, texture(S_RAMP, vec2(frame.g, 0.5)).g,
                   texture(S_RAMP, vec2(frame.b, 0.5)).b);
  oC0 = vec4(mix(frame, ramp * c[R_COLOR].rgb, c[R_COLOR].a), 1.0);
}
