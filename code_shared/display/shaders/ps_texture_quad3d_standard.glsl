//! class CShdPS_TextureQuad3D_Standard
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler texture
//! input lightcount
layout(location = 2) in vec2 vTex;
layout(location = 4) in vec4 vColor;
void main() { oC0 = texture(S_TEXTURE, vTex) * vColor; }
