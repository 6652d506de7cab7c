// Pixel stage of the diffuse-specular kind: lights with their cones, the
// hemisphere ambient darkened by the vertex occlusion, a highlight masked
// by the specular map, and, per class, an overlay on the second coordinates
// (MTL_OVERLAY) and a cube-map reflection (MTL_REFLECTION). The two-sided
// variants are the same programs.
#include "pixel_lights.glsl"
#include "mtl_pixel_inputs.glsl"
void main() {
  vec3 n = normalize(vNormal);
  vec3 V = normalize(vView);
  vec3 D, S;
  shdConeLights(vWorld, n, V, vec3(1.0), false, D, S);
  vec4 specular = texture(S_SPECULAR, vTex);
  vec3 base = texture(S_DIFFUSE, vTex).rgb;
#ifdef MTL_OVERLAY
  vec4 overlay = texture(S_OVERLAY, vTex2);
  base = mix(base, overlay.rgb, overlay.a);
#endif
  vec3 colour = base * (shdAmbient(n) * vOcclusion + D) + specular.r * c[R_SPECULARCOLOR].rgb * S;
#ifdef MTL_REFLECTION
  colour += texture(S_ENVIRONMENT, reflect(V, n)).rgb * specular.g;
#endif
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), 0.0);
}
