//! class CShdVS_HeatHaze
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const uvanimation 1
//! input const eye 1
// Projected screen position, two scrolling perturbation coordinates, and the
// object-space normal and direction to the eye for the facing weight.
#include "vertex_common.glsl"
layout(location = 1) out vec3 vNormal;
layout(location = 5) out vec3 vEye;
layout(location = 6) out vec4 vClip;
layout(location = 7) out vec4 vPerturb;
void main() {
  vec4 position = vec4(inPosition.xyz, 1.0);
  vec4 animation = c[R_UVANIMATION];
  vec2 scaled = inTex0 * animation.xy;
  vPerturb = vec4(scaled.x + animation.z, scaled.y, scaled.x, scaled.y + animation.w);
  vNormal = inNormal;
  vEye = c[R_EYE].xyz - position.xyz;
  vClip = shdWorldToClip(shdObjectToWorld(position));
  gl_Position = vClip;
}
