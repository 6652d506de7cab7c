// What every volume-effect vertex program hands on: the view direction, the
// world point and its fog (colour and factor).
layout(location = 2) out vec3 vView;
layout(location = 3) out vec3 vWorld;
layout(location = 4) out vec4 vFog;
vec3 vfxCommon() {
  vec3 world = shdObjectToWorld(vec4(inPosition.xyz, 1.0));
  vView = normalize(world - c[7].xyz);
  vWorld = world;
  vFog = shdFog(world);
  gl_Position = shdWorldToClip(world);
  return world;
}
