//! class CShdPS_TransparentNormal
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler normal
//! input sampler specular
//! input samplercube environment
//! input sampler lightmap1
//! input sampler lightmap2
//! input lights
//! input cones
//! input ambient
//! input lightcount
// Tangent-space normals lit by the pass's lights with their cones, the
// environment reflected by the specular map's alpha, the opacity the
// largest of the diffuse alpha and the highlight. With the option the light
// maps limit the lights that the fourth component of their colour marks as
// baked, and the hemisphere ambient stays out.
#include "mtl_tangent_frame_lights.glsl"
void main() {
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec4 specular = texture(S_SPECULAR, vTex);
  vec3 n = mtlTangentNormal(texture(S_NORMAL, vTexNormal));
  vec3 V = normalize(vView);
  vec3 dynamicD, dynamicS, bakedD, bakedS;
  mtlTangentLights(n, V, specular.rgb, dynamicD, dynamicS, bakedD, bakedS);
  vec3 env = texture(S_ENVIRONMENT, reflect(V, n)).rgb * specular.a;
#ifdef OPTION_FLAG
  vec3 L1, L2;
  mtlLightMaps(L1, L2);
  vec3 colourD = diffuse.rgb * 2.0 * (dynamicD + min(L1, bakedD) + L2);
  vec3 highlight = 2.0 * (dynamicS + min(L1, bakedS));
#else
  vec3 colourD = diffuse.rgb * (2.0 * (dynamicD + bakedD) + shdAmbient(n));
  vec3 highlight = 2.0 * (dynamicS + bakedS);
#endif
  vec3 colour = colourD + env + highlight;
  vec3 peak = max(highlight, env);
  float alpha = max(diffuse.a, max(peak.r, max(peak.g, peak.b)));
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), alpha);
}
