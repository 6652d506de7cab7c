//! class CShdVS_Aiming
//! stage vertex
//! models 0x300
//! flags none
//! input const side 1 15
//! input const line 2 11
//! input const colors 2 13
// A flat band from the shooter to the target: x picks the side, z runs
// from the start (0) to the end (1) and blends the two colours.
#include "vertex_common.glsl"
layout(location = 4) out vec4 vColor;
void main() {
  float z = inPosition.z;
  vColor = c[R_COLORS] + z * (c[R_COLORS + 1] - c[R_COLORS]);
  vec3 p = c[R_LINE].xyz + z * (c[R_LINE + 1].xyz - c[R_LINE].xyz) + inPosition.x * c[R_SIDE].xyz;
  gl_Position = shdWorldToClip(shdObjectToWorld(vec4(p, 1.0)));
}
