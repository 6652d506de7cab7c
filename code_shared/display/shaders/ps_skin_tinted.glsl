//! class CShdPS_SkinTinted
//! stage pixel
//! models 0x300
//! flags pixel40
//! input const tones 3
//! input const skin 1
//! input lights
//! input ambient
//! input sampler diffuse
//! input sampler normal
//! input sampler overlaya
//! input sampler translucency
//! input sampler overlayb
//! input lightcount
// The skin kind with overlay A, and with the option overlay B.
#define MTL_OVERLAY 1
#include "mtl_skin_pixel.glsl"
