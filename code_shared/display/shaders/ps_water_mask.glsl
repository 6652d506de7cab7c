//! class CShdPS_WaterMask
//! stage pixel
//! models 0x300
//! flags shadow
//! oneblock
// Marks the pixels the water covers.
void main() { oC0 = vec4(1.0); }
