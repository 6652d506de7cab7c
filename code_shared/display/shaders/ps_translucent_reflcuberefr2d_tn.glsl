//! class CShdPS_TranslucentReflCubeRefr2DTN
//! stage pixel
//! models 0x300
//! flags pixel40
//! input sampler diffuse
//! input sampler normal
//! input sampler specific
//! input sampler background
//! input samplercube cube
//! input lights
//! input cones
//! input lightcount
//! input const glow 1
//! input const translucency 1
//! input const specular 1
//! input const fresnel 1
//! input const inverseindex 1
//! input const screen 4
//! input const refraction 1
#define TL_MODEL 0
#define TL_TANGENT 1
#include "mtl_translucent_pixel.glsl"
