//! class CShdPS_FogOfWar
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input const color 1 0
//! input sampler circle
layout(location = 2) in vec2 vTex;
void main() { oC0 = vec4(1.0, 1.0, 1.0, texture(S_CIRCLE, vTex).a * c[R_COLOR].a); }
