//! class CShdPS_TranslucentCube
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler normal
//! input sampler specific
//! input samplercube cube
//! input lights
//! input cones
//! input lightcount
//! input const glow 1
//! input const translucency 1
//! input const specular 1
//! input const fresnel 1
//! input const inverseindex 1
#define TL_MODEL 1
#include "mtl_translucent_pixel.glsl"
