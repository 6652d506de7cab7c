//! class CShdVS_BakeNormal
//! stage vertex
//! models 0x200 0x300
//! flags none
//! oneblock
//! input const tilings 4
//! input const rotations 4
//! input const maskrect 1
//! input const grid 1
//! input const output 1
// The normal bake's grid: as the colour bake's, with each sample's normal
// frame (normal, tangent, binormal) from the second stream.
#include "terrain_bake_vertex.glsl"
layout(location = 0) in vec3 inFrameNormal;
layout(location = 12) in vec3 inFrameTangent;
layout(location = 13) in vec3 inFrameBinormal;
layout(location = 3) out vec3 vNormal;
layout(location = 4) out vec3 vTangent;
layout(location = 5) out vec3 vBinormal;
void main() {
  bakeVertex();
  vNormal = inFrameNormal;
  vTangent = inFrameTangent;
  vBinormal = inFrameBinormal;
}
