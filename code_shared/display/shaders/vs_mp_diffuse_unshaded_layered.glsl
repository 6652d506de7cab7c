//! class CShdVS_MPDiffuseUnshadedLayered
//! stage vertex
//! models 0x200 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const layer 1
// Second coordinates through the light-map transform.
#define MTL_LAYER 1
#include "mtl_mp_vertex.glsl"
