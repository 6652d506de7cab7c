//! class CShdPS_SpecularObjectNormalAOLacquer
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler normal
//! input sampler specific
//! input samplercube environment
//! input lights
//! input ambient
//! input lightcount
//! input const paint 1
// Paintable lacquer: the paint colour where the specific map's red says,
// the environment reflected where its green says, lit with highlights.
#include "mtl_object_normal_pixel.glsl"
void main() {
  vec3 n = mtlObjectNormal();
  vec3 V = normalize(vView);
  vec3 diffuse = texture(S_DIFFUSE, vTex).rgb;
  vec4 specific = texture(S_SPECIFIC, vTex);
  vec3 painted = mix(diffuse, diffuse * c[R_PAINT].rgb, specific.r);
  vec3 base = mix(painted, texture(S_ENVIRONMENT, reflect(V, n)).rgb, specific.g);
  float highlights;
  vec3 S = mtlSpecular(n, V, 32.0, highlights);
  oC0 = vec4(mtlFogged(clamp(base * (shdAmbient(n) + mtlDiffuse(n)) + S, 0.0, 1.0)), 0.0);
}
