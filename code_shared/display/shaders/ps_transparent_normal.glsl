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
#include "pixel_lights.glsl"
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec4 vFog;
layout(location = 4) in vec3 vView;
layout(location = 5) in vec2 vTexNormal;
layout(location = 6) in vec3 vTangent;
layout(location = 7) in vec3 vBinormal;
layout(location = 8) in vec4 vLightMap;
void main() {
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec4 specular = texture(S_SPECULAR, vTex);
  vec4 packedNormal = texture(S_NORMAL, vTexNormal);
  float x = packedNormal.a * 2.0 - 1.0;
  float y = packedNormal.g * 2.0 - 1.0;
  vec3 n = x * vTangent + y * vBinormal + sqrt(max(1.0 - x * x - y * y, 0.0)) * vNormal;
  vec3 V = normalize(vView);
  vec3 sumD = vec3(0.0), sumS = vec3(0.0);
  vec3 bakedD = vec3(0.0), bakedS = vec3(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L;
    vec3 C = shdLightColour(i) * shdLightFalloff(i, vWorld, L, true);
    float len = length(L);
    vec3 l = len > 0.0 ? L / len : vec3(0.0);
    vec3 d = C * clamp(dot(n, l), 0.0, 1.0);
    vec3 h = l - V;
    float hl = length(h);
    float hx = hl > 0.0 ? clamp(dot(n, h / hl), 0.0, 1.0) : 0.0;
    vec3 s = C * specular.rgb * (hx > 0.0 ? pow(hx, 32.0) : 0.0);
    float w = c[R_LIGHTS + 2 * i + 1].a;
    sumD += w * d;
    sumS += w * s;
    bakedD += (1.0 - w) * d;
    bakedS += (1.0 - w) * s;
  }
  vec3 env = texture(S_ENVIRONMENT, reflect(V, n)).rgb * specular.a;
#ifdef OPTION_FLAG
  vec4 first = texture(S_LIGHTMAP1, vLightMap.xy);
  vec4 second = texture(S_LIGHTMAP2, vLightMap.zw);
  vec3 L1 = first.rgb * first.a;
  vec3 L2 = second.rgb * second.a;
  vec3 colourD = diffuse.rgb * 2.0 * (sumD + min(L1, bakedD) + L2);
  vec3 highlight = 2.0 * (sumS + min(L1, bakedS));
#else
  vec3 colourD = diffuse.rgb * (2.0 * (sumD + bakedD) + shdAmbient(n));
  vec3 highlight = 2.0 * (sumS + bakedS);
#endif
  vec3 colour = colourD + env + highlight;
  vec3 peak = max(highlight, env);
  float alpha = max(diffuse.a, max(peak.r, max(peak.g, peak.b)));
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), alpha);
}
