//! class CShdVS_MPDiffuseUnshaded
//! stage vertex
//! models 0x200 0x300
//! flags vertex12
//! input bones
//! input fogvolume
// Texture coordinates as they are.
#include "mtl_mp_vertex.glsl"
