//! class CShdPS_Textured
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler texture
//! input lightcount
// The texel, unlit and without fog.
layout(location = 2) in vec2 vTex;
void main() { oC0 = texture(S_TEXTURE, vTex); }
