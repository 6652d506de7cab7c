// Pixel stage of the layered tangent-normal kind. MTL_OVERLAY blends the
// overlay (second coordinate set) over the diffuse texel by its alpha;
// MTL_SPECULAR_MAP takes the highlight colour and the self-illumination
// scale from the specular map instead of the specular vector. With the
// option the first light map caps the lights whose colour register's fourth
// component is 0, the second adds its light, and no ambient enters.
#include "mtl_tangent_frame_lights.glsl"
void main() {
  vec4 diffuse = texture(S_DIFFUSE, vTex);
  vec3 base = diffuse.rgb;
#ifdef MTL_OVERLAY
  vec4 overlay = texture(S_OVERLAY, vTex2);
  base = mix(base, overlay.rgb, overlay.a);
#endif
#ifdef MTL_SPECULAR_MAP
  vec4 specularMap = texture(S_SPECULARMAP, vTex);
  vec3 specularColour = specularMap.rgb;
  float selfScale = specularMap.a;
#else
  vec3 specularColour = c[R_SPECULAR].rgb;
  float selfScale = c[R_SPECULAR].a;
#endif
  vec3 n = mtlTangentNormal(texture(S_NORMAL, vTexNormal));
  vec3 V = normalize(vView);
  vec3 dynamicD, dynamicS, bakedD, bakedS;
  mtlTangentLights(n, V, specularColour, dynamicD, dynamicS, bakedD, bakedS);
  vec3 self = c[R_SELFILLUMINATION].rgb * selfScale;
#ifdef OPTION_FLAG
  vec3 L1, L2;
  mtlLightMaps(L1, L2);
  vec3 colour = base * (2.0 * (min(L1, bakedD) + L2 + dynamicD) + self) + 2.0 * (min(L1, bakedS) + dynamicS);
#else
  vec3 colour = base * (2.0 * (bakedD + dynamicD) + shdAmbient(n) + self) + 2.0 * (bakedS + dynamicS);
#endif
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), diffuse.a);
}
