//! class CShdVS_ShadowVolumeClipNear
//! stage vertex
//! models 0x300
//! flags vertex4
//! oneblock
//! input const nearoffset 1 12
//! input const clipplane 1 11
// A volume position kept at least the near offset in front of the clip
// plane, so that a volume the camera stands in is not cut open.
#include "vertex_common.glsl"
void main() {
  vec4 plane = c[R_CLIPPLANE];
  float s = dot(plane.xyz, inPosition.xyz) + plane.w;
  float k = max(c[R_NEAROFFSET].x - s, 0.0);
  vec4 p = vec4(inPosition.xyz + k * plane.xyz, 1.0);
  gl_Position = shdWorldToClip(shdObjectToWorld(p));
}
