//! class CShdPS_VolumeFXTexture2DMaterialPS
//! stage pixel
//! models 0x300
//! flags pixel40
//! nolights
//! oneblock
//! input const detailtime 1 5
//! input const maintime 1 4
//! input const detailmove 1 3
//! input const mainmove 1 2
//! input const detailfluctuate 1 10
//! input const mainfluctuate 1 9
//! input const detailscale 1 12
//! input const mainscale 1 11
//! input const influence 1 7
//! input const detaildepth 1 1
//! input const maindepth 1 0
//! input const contrast 1 8
//! input const color 1 6
//! input sampler main
//! input sampler detail
//! input lightcount
// Two scrolling, wavering textures blended by the detail influence, raised
// to the contrast, tinted and fogged.
layout(location = 0) in vec3 vMain;
layout(location = 1) in vec3 vDetail;
layout(location = 3) in vec3 vWorld;
layout(location = 4) in vec4 vFog;
// The cosine of the argument reduced into [-pi, pi).
float vfxCos(float x) { return cos(fract(x / 6.28318531 + 0.5) * 6.28318531 - 3.14159265); }
vec2 vfxPosition(vec3 t, vec4 move, vec4 depth, vec4 fluctuate, vec4 scale, float time) {
  float phase = dot(fluctuate.xyz, vWorld);
  vec2 offset = move.xy + move.z * t.z * depth.xy;
  return t.xy + offset * vfxCos(phase * fluctuate.w + time) + scale.xy * vfxCos(phase);
}
void main() {
  vec2 mainAt = vfxPosition(vMain, c[R_MAINMOVE], c[R_MAINDEPTH], c[R_MAINFLUCTUATE], c[R_MAINSCALE], c[R_MAINTIME].x);
  vec2 detailAt = vfxPosition(vDetail, c[R_DETAILMOVE], c[R_DETAILDEPTH], c[R_DETAILFLUCTUATE], c[R_DETAILSCALE],
                              c[R_DETAILTIME].x);
  vec4 m = texture(S_MAIN, mainAt);
  vec4 d = texture(S_DETAIL, detailAt);
  vec4 x = 2.0 * (m + c[R_INFLUENCE] * (m * d - m));
  vec4 z = pow(max(x, vec4(0.0)), c[R_CONTRAST]) * c[R_COLOR];
  oC0 = vec4(vFog.rgb + vFog.a * (0.5 * z.rgb - vFog.rgb), 0.5 * z.a);
}
