//! class CShdVS_Skin
//! stage vertex
//! models 0x300
//! flags vertex12
//! input fogvolume
//! input bones
//! input const decode 2
// The skin kind's packed tangent frame; no light maps, no normal repeat.
#define R_LIGHTMAP R_DECODE
#define MTL_NO_LIGHT_MAP 1
#include "mtl_tangent_frame_vertex.glsl"
