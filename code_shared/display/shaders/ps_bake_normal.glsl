//! class CShdPS_BakeNormal
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input sampler layermask
//! input sampler mask1
//! input sampler mask2
//! input sampler mask3
//! input sampler layer0
//! input sampler layer1
//! input sampler layer2
//! input sampler layer3
// The four normal layers blended like the colours and turned by the
// sample's frame into a world normal, stored as 0.5 n + 0.5; alpha is the
// full direct light the light-scale decals may lower.
#include "terrain_bake_pixel.glsl"
layout(location = 3) in vec3 vNormal;
layout(location = 4) in vec3 vTangent;
layout(location = 5) in vec3 vBinormal;
void main() {
  vec3 b = bakeBlend(texture(S_LAYER0, vLayer01.xy).rgb, texture(S_LAYER1, vLayer01.zw).rgb,
                     texture(S_LAYER2, vLayer23.xy).rgb, texture(S_LAYER3, vLayer23.zw).rgb, bakeWeights());
  b = b * 2.0 - 1.0;
  vec3 n = b.x * vTangent + b.y * vBinormal + b.z * vNormal;
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
  oC0 = vec4(n * 0.5 + 0.5, 1.0);
}
