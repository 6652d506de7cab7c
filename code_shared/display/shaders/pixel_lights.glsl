// Shared pixel-stage light terms over the packed light and cone records.
#if LIGHT_COUNT > 0
// Attenuation times cone factor of light i at a surface point; L is the
// unnormalised vector to the light.
float shdLightFalloff(int i, vec3 position, out vec3 L, bool withCone) {
  vec4 record = c[R_LIGHTS + 2 * i];
  L = record.xyz - position;
  float attenuation = clamp(2.0 * max(0.0, 1.0 - dot(L, L) * record.w), 0.0, 1.0);
  float cone = 1.0;
#ifdef R_CONES
  if (withCone) {
    vec4 direction = c[R_CONES + 2 * i];
    vec4 shape = c[R_CONES + 2 * i + 1];
    float excess = max(0.0, shape.x - dot(direction.xyz, -normalize(L)));
    // Inside the cone the product is 0 even for an infinite falloff scale.
    cone = excess > 0.0 ? clamp(1.0 - excess * shape.y, 0.0, 1.0) : 1.0;
  }
#endif
  return attenuation * cone;
}

vec3 shdLightColour(int i) { return c[R_LIGHTS + 2 * i + 1].rgb; }
#endif

#ifdef R_LIGHTS
// The lights with their cones at a surface point: D = sum of 2 C_i
// saturate(n . l_i), S = sum of C_i tint pow(saturate(n . h_i), 32) with
// h_i the half vector towards the eye (V points from the eye to the point).
// With the shadow flag only the first two lights keep their highlight,
// unless allHighlights.
void shdConeLights(vec3 position, vec3 n, vec3 V, vec3 tint, bool allHighlights, out vec3 D, out vec3 S) {
  D = vec3(0.0);
  S = vec3(0.0);
#if LIGHT_COUNT > 0
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L;
    vec3 C = shdLightColour(i) * shdLightFalloff(i, position, L, true);
    float len = length(L);
    vec3 l = len > 0.0 ? L / len : vec3(0.0);
    D += 2.0 * C * clamp(dot(n, l), 0.0, 1.0);
#ifdef SHADOW_FLAG
    if (i >= 2 && !allHighlights) continue;
#endif
    vec3 h = l - V;
    float hl = length(h);
    float x = hl > 0.0 ? clamp(dot(n, h / hl), 0.0, 1.0) : 0.0;
    S += C * tint * (x > 0.0 ? pow(x, 32.0) : 0.0);
  }
#endif
}
#endif

#ifdef R_AMBIENT
vec3 shdAmbient(vec3 n) { return mix(c[R_AMBIENT + 1].rgb, c[R_AMBIENT].rgb, 0.5 * n.y + 0.5); }
#endif
