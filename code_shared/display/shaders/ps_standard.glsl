//! class CShdPS_Standard
//! stage pixel
//! models 0x300
//! flags pixel40
//! input lights
//! input ambient
//! input sampler diffuse
//! input lightcount
// Texture colour times (diffuse + ambient), fogged; the lights take no cones.
#include "pixel_lights.glsl"
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec4 vFog;
void main() {
  vec3 n = normalize(vNormal);
  vec3 diffuse = vec3(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L;
    float falloff = shdLightFalloff(i, vWorld, L, false);
    diffuse += shdLightColour(i) * falloff * clamp(dot(n, normalize(L)), 0.0, 1.0);
  }
  vec3 lit = texture(S_DIFFUSE, vTex).rgb * (diffuse + shdAmbient(n));
  oC0 = vec4(mix(vFog.rgb, lit, vFog.a), 0.0);
}
