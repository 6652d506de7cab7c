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

#ifdef R_AMBIENT
vec3 shdAmbient(vec3 n) { return mix(c[R_AMBIENT + 1].rgb, c[R_AMBIENT].rgb, 0.5 * n.y + 0.5); }
#endif
