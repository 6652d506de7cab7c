//! class CShdPS_Aiming
//! stage pixel
//! models 0x300
//! flags shadow
//! oneblock
layout(location = 4) in vec4 vColor;
void main() { oC0 = vColor; }
