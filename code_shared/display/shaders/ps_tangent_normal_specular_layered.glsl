//! class CShdPS_TangentNormalSpecularLayered
//! stage pixel
//! models 0x300
//! flags pixel40
//! input cones
//! input lights
//! input const selfillumination 1
//! input ambient
//! input sampler overlay
//! input sampler diffuse
//! input sampler normal
//! input sampler specularmap
//! input sampler lightmap1
//! input sampler lightmap2
//! input lightcount
// The layered tangent-normal kind with its overlay and its specular map.
#define MTL_OVERLAY 1
#define MTL_SPECULAR_MAP 1
#include "mtl_tangent_normal_pixel.glsl"
