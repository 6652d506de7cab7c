// The packed tangent-frame kinds' normal and lights: the normal map holds x
// in alpha and y in green, z is rebuilt; each light's diffuse and exponent-32
// highlight split by the fourth component w of its colour register into
// the dynamic share (w) and the baked share (1 - w).
#include "pixel_lights.glsl"
#include "mtl_tangent_frame_inputs.glsl"
vec3 mtlTangentNormal(vec4 packedNormal) {
  float x = packedNormal.a * 2.0 - 1.0;
  float y = packedNormal.g * 2.0 - 1.0;
  return x * vTangent + y * vBinormal + sqrt(max(1.0 - x * x - y * y, 0.0)) * vNormal;
}
void mtlTangentLights(vec3 n, vec3 V, vec3 specularColour, out vec3 dynamicD, out vec3 dynamicS, out vec3 bakedD,
                      out vec3 bakedS) {
  dynamicD = vec3(0.0);
  dynamicS = vec3(0.0);
  bakedD = vec3(0.0);
  bakedS = vec3(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L;
    vec3 C = shdLightColour(i) * shdLightFalloff(i, vWorld, L, true);
    float len = length(L);
    vec3 l = len > 0.0 ? L / len : vec3(0.0);
    vec3 d = C * clamp(dot(n, l), 0.0, 1.0);
    vec3 h = l - V;
    float hl = length(h);
    float hx = hl > 0.0 ? clamp(dot(n, h / hl), 0.0, 1.0) : 0.0;
    vec3 s = C * specularColour * (hx > 0.0 ? pow(hx, 32.0) : 0.0);
    float w = c[R_LIGHTS + 2 * i + 1].a;
    dynamicD += w * d;
    dynamicS += w * s;
    bakedD += (1.0 - w) * d;
    bakedS += (1.0 - w) * s;
  }
}
#ifdef OPTION_FLAG
// The two light maps' texels times their own alpha.
void mtlLightMaps(out vec3 L1, out vec3 L2) {
  vec4 first = texture(S_LIGHTMAP1, vLightMap.xy);
  vec4 second = texture(S_LIGHTMAP2, vLightMap.zw);
  L1 = first.rgb * first.a;
  L2 = second.rgb * second.a;
}
#endif
