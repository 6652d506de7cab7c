//! class CShdPS_Ghostly
//! stage pixel
//! models 0x300
//! flags option
//! input const colors 3
//! input sampler depthgradient
//! input sampler layera
//! input sampler velvet
//! input sampler layerb
//! input lightcount
// Layers A (and B in the option variants) in the layer colour, the depth
// gradient in the depth colour and a velvet rim from the velvet gradient.
#include "mtl_pixel_inputs.glsl"
layout(location = 7) in vec4 vLayers;
layout(location = 8) in vec2 vGradient;
layout(location = 9) in vec3 vEye;
void main() {
  float r = vOcclusion;
  vec3 n = normalize(vNormal);
  vec3 toEye = vEye - vWorld;
  float len = length(toEye);
  vec3 e = len > 0.0 ? toEye / len : vec3(0.0);
  vec4 a = texture(S_LAYERA, vLayers.xy);
  vec4 layer = vec4(a.rgb * a.a, a.a);
#ifdef OPTION_FLAG
  vec4 b = texture(S_LAYERB, vLayers.zw);
  layer += vec4(b.rgb * b.a, b.a);
#endif
  vec4 d = texture(S_DEPTHGRADIENT, vec2(r, vGradient.y));
  vec4 depthTerm = d * c[R_COLORS];
  depthTerm.rgb *= d.a;
  vec4 result = layer * c[R_COLORS + 1] + depthTerm;
  vec4 v = texture(S_VELVET, vec2(1.0 - clamp(dot(n, e), 0.0, 1.0), vGradient.x));
  oC0 = vec4(result.rgb + v.rgb * v.a * c[R_COLORS + 2].rgb, result.a);
}
