//! class CShdVS_Translucent
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const eye 1
#include "mtl_translucent_vertex.glsl"
