//! class CShdVS_MultiFunctional
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input fogvolume
// World position, normal and view direction with the coordinates as they are.
#include "mtl_mp_vertex.glsl"
