//! class CShdPS_WorldCursor
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input sampler texture
layout(location = 2) in vec2 vTex;
layout(location = 4) in vec4 vColor;
void main() { oC0 = texture(S_TEXTURE, vTex) * vColor; }
