//! class CShdPS_BakeEdgeDilation
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input sampler scratch
// The scratch texel as it is.
layout(location = 0) in vec2 vTex;
void main() { oC0 = texture(S_SCRATCH, vTex); }
