//! class CShdPS_PGRFinal
//! stage pixel
//! models 0x300
//! flags pixel40
//! input lights
//! input const floor 1
//! input cones
//! input ambient
//! input sampler colour
//! input sampler normal
//! input sampler lightmapa
//! input sampler lightmapb
//! input lightcount
// A terrain patch from its baked pages: the baked colour lit by the ambient
// light, the patch's lights scaled by the baked direct-light scale (the
// normal page's alpha) and, with the option flag, its light maps (A the
// direct part, B the indirect), each texel's colour times its alpha, as the
// light maps store a normalised colour and its brightness. The floor
// register keeps the light above a minimum.
#include "pixel_lights.glsl"
layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec2 vAtlas;
layout(location = 2) in vec4 vLightMaps;
layout(location = 3) in vec4 vFog;
void main() {
  vec4 page = texture(S_NORMAL, vAtlas);
  vec3 n = page.rgb * 2.0 - 1.0;
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
  vec3 D, S;
  shdConeLights(vWorld, n, vec3(0.0, -1.0, 0.0), vec3(0.0), true, D, S);
  vec3 light = shdAmbient(n) + page.a * D;
#ifdef OPTION_FLAG
  vec4 direct = texture(S_LIGHTMAPA, vLightMaps.xy);
  vec4 indirect = texture(S_LIGHTMAPB, vLightMaps.zw);
  light += page.a * direct.rgb * direct.a + indirect.rgb * indirect.a;
#endif
  light = max(light, c[R_FLOOR].rgb);
  vec3 lit = texture(S_COLOUR, vAtlas).rgb * light;
  oC0 = vec4(mix(vFog.rgb, lit, vFog.a), 0.0);
}
