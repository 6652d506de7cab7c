//! class CShdVS_TransparentNormal
//! stage vertex
//! models 0x300
//! flags vertex12
//! input fogvolume
//! input bones
//! input const lightmap 4
//! input const repeat 1
// The transparent environment kind's packed tangent frame.
#include "mtl_tangent_frame_vertex.glsl"
