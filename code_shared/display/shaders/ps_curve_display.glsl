//! class CShdPS_CurveDisplay
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input const color 1 0
//! input sampler texture
layout(location = 2) in vec2 vTex;
void main() { oC0 = texture(S_TEXTURE, vTex) * c[R_COLOR]; }
