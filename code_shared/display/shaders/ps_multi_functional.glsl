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
  vec3 D, S;
  shdConeLights(vWorld, n, V, m, false, D, S);
  vec3 tint = mix(c[R_TINT].rgb, c[R_TINT + 1].rgb, diffuse.r);
  vec3 base = mix(diffuse.rgb, tint, specific.r);
  vec3 ambient = shdAmbient(n);
  vec3 sheen = clamp(shdAmbient(reflect(V, n)) - 0.5 * ambient, 0.0, 1.0);
  vec3 colour = base * (D + ambient) + specific.g * c[R_SELFILLUMINATION].rgb + S + specific.b * sheen;
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), diffuse.a);
}
