// Pixel stage of the skin kind. Per light a wrapped, smoothed term shades
// toward the translucency colours by the translucency map's red; the
// highlight's exponent and strength follow its green and how squarely the
// surface faces the eye. Spot cones are ignored. MTL_OVERLAY blends overlay
// A over the diffuse texel by its alpha, and with the option overlay B over
// that; the alpha stays the diffuse texel's.
#include "pixel_lights.glsl"
#include "mtl_tangent_frame_inputs.glsl"
void main() {
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec3 texel = diffuse.rgb;
#ifdef MTL_OVERLAY
  vec4 overlayA = texture(S_OVERLAYA, vTex2);
  texel = mix(texel, overlayA.rgb, overlayA.a);
#ifdef OPTION_FLAG
  vec4 overlayB = texture(S_OVERLAYB, vTex2);
  texel = mix(texel, overlayB.rgb, overlayB.a);
#endif
#endif
  vec4 translucencyMap = texture(S_TRANSLUCENCY, vTex);
  vec4 packedNormal = texture(S_NORMAL, vTex);
  float x = packedNormal.a * 2.0 - 1.0;
  float y = packedNormal.g * 2.0 - 1.0;
  vec3 n = x * vTangent + y * vBinormal + sqrt(max(1.0 - x * x - y * y, 0.0)) * vNormal;
  vec3 V = normalize(vView);
  vec4 k = c[R_SKIN];
  float translucency = 1.5 * translucencyMap.r;
  float gloss = translucencyMap.g;
  float facing = clamp(k.x * dot(n, V), 0.0, 1.0);
  float exponent = 15.0 * (1.0 + k.z * facing) * gloss;
  float strength = k.w * (1.0 + k.y * (1.0 - facing));
  vec3 colour = shdAmbient(n) * texel;
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L;
    vec3 C = shdLightColour(i) * shdLightFalloff(i, vWorld, L, false);
    float len = length(L);
    vec3 l = len > 0.0 ? L / len : vec3(0.0);
    float nl = clamp(dot(n, l), 0.0, 1.0);
    float t = clamp((nl + translucency) / (1.0 + translucency), 0.0, 1.0);
    float smoothed = t * t * (3.0 - 2.0 * t);
    vec3 tone = mix(c[R_TONES].rgb, mix(c[R_TONES + 1].rgb, c[R_TONES + 2].rgb, nl), smoothed);
    vec3 cc = smoothed * tone;
    vec3 o = mix(texel * cc, 1.0 - (1.0 - texel) * (1.0 - cc), texel);
    vec3 R = 2.0 * dot(n, l) * n - l;
    float rv = clamp(dot(R, V), 0.0, 1.0);
    colour += C * cc * o + C * ((rv > 0.0 ? pow(rv, exponent) : 0.0) * strength * gloss);
  }
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), diffuse.a);
}
