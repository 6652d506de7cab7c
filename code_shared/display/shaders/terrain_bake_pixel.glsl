// Pixel-stage pieces of the terrain bake: layer i shows through the layers
// below it by the layer mask's channel i (red, green, blue for layers 1-3)
// times the red of its own tiled mask texture.
layout(location = 0) in vec4 vLayer01;
layout(location = 1) in vec4 vLayer23;
layout(location = 2) in vec2 vMask;

vec3 bakeWeights() {
  vec3 mask = texture(S_LAYERMASK, vMask).rgb;
  return mask * vec3(texture(S_MASK1, vLayer01.zw).r, texture(S_MASK2, vLayer23.xy).r,
                     texture(S_MASK3, vLayer23.zw).r);
}

vec3 bakeBlend(vec3 l0, vec3 l1, vec3 l2, vec3 l3, vec3 w) {
  return mix(mix(mix(l0, l1, w.x), l2, w.y), l3, w.z);
}
