//! class CShdPS_SpecularTangentNormalsAO
//! stage pixel
//! models 0x300
//! flags pixel40
//! nolights
//! input sampler diffuse
//! input sampler normal
//! input sampler specific
//! input sampler overlay
//! input const ambient 1
// The surface under the first ambient colour, darkened by the specific
// map's occlusion and the vertex occlusion; the overlay variants blend the
// overlay over the diffuse texture by its alpha. No light of the pass
// reaches it.
#include "mtl_pixel_inputs.glsl"
void main() {
  vec3 base = texture(S_DIFFUSE, vTex).rgb;
#ifdef OPTION_FLAG
  vec4 overlay = texture(S_OVERLAY, vTex2);
  base = mix(base, overlay.rgb, overlay.a);
#endif
  vec3 colour = base * c[R_AMBIENT].rgb * texture(S_SPECIFIC, vTex).a * vOcclusion;
  oC0 = vec4(vFog.rgb + vFog.a * (colour - vFog.rgb), 0.0);
}
