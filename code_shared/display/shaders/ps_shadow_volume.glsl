//! class CShdPS_ShadowVolume
//! stage pixel
//! models 0x300
//! flags shadow
//! oneblock
// Colour writes are off while volumes count in the stencil buffer.
void main() { oC0 = vec4(0.0); }
