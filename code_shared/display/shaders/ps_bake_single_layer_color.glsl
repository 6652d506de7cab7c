//! class CShdPS_BakeSingleLayerColor
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input const layers 1
//! input sampler layer0
//! input sampler layer1
//! input sampler layer2
//! input sampler layer3
//! input sampler layermask
//! input sampler mask1
//! input sampler mask2
//! input sampler mask3
// The colour bake with only some layers shown: a hidden layer is black and
// lets nothing of itself through.
#include "terrain_bake_pixel.glsl"
void main() {
  vec4 on = c[R_LAYERS];
  vec3 w = bakeWeights() * on.yzw;
  oC0 = vec4(bakeBlend(on.x * texture(S_LAYER0, vLayer01.xy).rgb, texture(S_LAYER1, vLayer01.zw).rgb,
                       texture(S_LAYER2, vLayer23.xy).rgb, texture(S_LAYER3, vLayer23.zw).rgb, w), 1.0);
}
