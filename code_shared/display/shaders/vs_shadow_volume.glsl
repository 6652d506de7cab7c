//! class CShdVS_ShadowVolume
//! stage vertex
//! models 0x300
//! flags vertex4
//! oneblock
// A volume position through the view's world rows and view-projection.
#include "vertex_common.glsl"
void main() { gl_Position = shdWorldToClip(shdObjectToWorld(vec4(inPosition.xyz, 1.0))); }
