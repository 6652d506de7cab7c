//! class CShdPS_ShadowScreenQuad
//! stage pixel
//! models 0x300
//! flags shadow
//! oneblock
//! input const color 1 0
//! input const alias 1 0
// The shadow colour wherever the stencil count marks a pixel as shadowed.
void main() { oC0 = c[R_COLOR]; }
