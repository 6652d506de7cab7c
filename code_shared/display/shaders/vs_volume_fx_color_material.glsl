//! class CShdVS_VolumeFXColorMaterialVS
//! stage vertex
//! models 0x300
//! flags vertex4
//! input fogvolume
// Slices of a coloured volume: the world point, the direction to it from the
// eye and its fog.
#include "vertex_common.glsl"
#include "volume_fx_vertex.glsl"
void main() { vfxCommon(); }
