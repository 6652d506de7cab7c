//! class CShdPS_MultiFunctional
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler specific
//! input lights
//! input cones
//! input ambient
//! input lightcount
//! input const specular 1
//! input const selfillumination 1
//! input const tint 2
// Character and item surfaces: tint between two colours by the diffuse red
// where the specific map's red says, self-illumination by its green,
// highlights and an ambient sheen by its blue; lights with their cones.
#include "pixel_lights.glsl"
#include "mtl_pixel_inputs.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec3 V = normalize(vView);
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec4 specific = texture(S_SPECIFIC, vTex);
  vec3 m = specific.b * c[R_SPECULAR].rgb;
  vec3 D = vec3(0.0);
  vec3 S = vec3(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L;
    vec3 C = shdLightColour(i) * shdLightFalloff(i, vWorld, L, true);
    float len = length(L);
    vec3 l = len > 0.0 ? L / len : vec3(0.0);
    D += 2.0 * C * clamp(dot(n, l), 0.0, 1.0);
#ifdef SHADOW_FLAG
    // With shadows only the first two lights keep their highlight.
    if (i >= 2) continue;
#endif
    vec3 h = l - V;
    float hl = length(h);
    float x = hl > 0.0 ? clamp(dot(n, h / hl), 0.0, 1.0) : 0.0;
    S += C * m * (x > 0.0 ? pow(x, 32.0) : 0.0);
  }
  vec3 tint = mix(c[R_TINT].rgb, c[R_TINT + 1].rgb, diffuse.r);
  vec3 base = mix(diffuse.rgb, tint, specific.r);
  vec3 ambient = shdAmbient(n);
  vec3 sheen = clamp(shdAmbient(reflect(V, n)) - 0.5 * ambient, 0.0, 1.0);
  vec3 colour = base * (D + ambient) + specific.g * c[R_SELFILLUMINATION].rgb + S + specific.b * sheen;
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), diffuse.a);
}
