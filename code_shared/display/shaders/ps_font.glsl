//! class CShdPS_Font
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler glyphs
//! input lightcount
// The second colour picks the channels of the font texture that hold the
// glyph's coverage.
layout(location = 2) in vec2 vTex;
layout(location = 4) in vec4 vColor;
layout(location = 5) in vec4 vColor2;
void main() {
  vec4 texel = texture(S_GLYPHS, vTex);
  oC0 = vec4(2.0 * vColor.rgb, dot(texel, vColor2) * vColor.a);
}
