//! class CShdPS_TangentNormalLayered
//! stage pixel
//! models 0x300
//! flags pixel40
//! input cones
//! input const specular 1
//! input lights
//! input const selfillumination 1
//! input ambient
//! input sampler overlay
//! input sampler diffuse
//! input sampler normal
//! input sampler lightmap1
//! input sampler lightmap2
//! input lightcount
// The layered tangent-normal kind with its overlay and the specular vector.
#define MTL_OVERLAY 1
#include "mtl_tangent_normal_pixel.glsl"
