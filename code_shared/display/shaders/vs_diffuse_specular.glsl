//! class CShdVS_DiffuseSpecular
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const scale 2
// Packed vertices of the diffuse-specular kind.
#include "mtl_packed_vertex.glsl"
