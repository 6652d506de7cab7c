//! class CShdPS_DiffuseSpecularOverlay
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler specular
//! input sampler overlay
//! input lights
//! input cones
//! input ambient
//! input lightcount
//! input const specularcolor 1
// The diffuse-specular kind. With the overlay.
#define MTL_OVERLAY 1
#include "mtl_diffuse_specular_pixel.glsl"
