//! class CShdPS_DiffuseSpecular
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler specular
//! input lights
//! input cones
//! input ambient
//! input lightcount
//! input const specularcolor 1
// The diffuse-specular kind. The plain variant.
#include "mtl_diffuse_specular_pixel.glsl"
