//! class CShdVS_TranslucentTN
//! stage vertex
//! models 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const eye 1
#define TL_TANGENT 1
#include "mtl_translucent_vertex.glsl"
