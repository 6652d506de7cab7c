//! class CShdVS_MPDiffuseSpecular
//! stage vertex
//! models 0x200 0x300
//! flags vertex12
//! input bones
//! input fogvolume
//! input const transform 1
// Texture coordinates through the kind's transform.
#define MTL_TEX_TRANSFORM 1
#include "mtl_mp_vertex.glsl"
