//! class CShdPS_TextureQuad3D_MonoColor
//! stage pixel
//! models 0x200 0x300
//! flags shadow
layout(location = 4) in vec4 vColor;
void main() { oC0 = vColor; }
