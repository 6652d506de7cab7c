//! class CShdPS_Skin
//! stage pixel
//! models 0x300
//! flags pixel40
//! input const tones 3
//! input const skin 1
//! input lights
//! input ambient
//! input sampler diffuse
//! input sampler normal
//! input sampler translucency
//! input lightcount
// The skin kind without overlays.
#include "mtl_skin_pixel.glsl"
