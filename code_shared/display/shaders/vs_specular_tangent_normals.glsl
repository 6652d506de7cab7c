//! class CShdVS_SpecularTangentNormals
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const scale 2
// Packed vertices of the tangent-normal kind.
#include "mtl_packed_vertex.glsl"
