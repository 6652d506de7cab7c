//! class CShdPS_Blended
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input const color 1 0
void main() { oC0 = c[R_COLOR]; }
