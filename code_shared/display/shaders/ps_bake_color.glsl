//! class CShdPS_BakeColor
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input sampler layer0
//! input sampler layer1
//! input sampler layer2
//! input sampler layer3
//! input sampler layermask
//! input sampler mask1
//! input sampler mask2
//! input sampler mask3
// The four colour layers blended by the layer mask.
#include "terrain_bake_pixel.glsl"
void main() {
  vec3 w = bakeWeights();
  oC0 = vec4(bakeBlend(texture(S_LAYER0, vLayer01.xy).rgb, texture(S_LAYER1, vLayer01.zw).rgb,
                       texture(S_LAYER2, vLayer23.xy).rgb, texture(S_LAYER3, vLayer23.zw).rgb, w), 1.0);
}
