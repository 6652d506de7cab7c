// Shared pixel-stage piece of the post effects: nine weighted taps
// (dx, dy, 0, weight) from consecutive registers, offsets scaled by `unit`.
vec4 shdKernelSum(sampler2D source, vec2 uv, int firstRegister, vec2 unit) {
  vec4 sum = vec4(0.0);
  for (int k = 0; k < 9; ++k) {
    vec4 tap = c[firstRegister + k];
    sum += tap.w * texture(source, uv + tap.xy * unit);
  }
  return sum;
}
