//! class CShdVS_BakeOverlayNormal
//! stage vertex
//! models 0x200 0x300
//! flags none
//! oneblock
//! input const source 1
//! input const rotation 2
//! input const placement 1
// A decal drawn onto the normal page; its rotation goes on to turn the
// decal's own normals.
#include "terrain_overlay_vertex.glsl"
layout(location = 1) out vec4 vRotation;
void main() {
  overlayVertex();
  vRotation = vec4(c[R_ROTATION].xy, c[R_ROTATION + 1].xy);
}
