//! class CShdPS_BakeOverlayColor
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input const opacity 1
//! input sampler colour
// The decal's colour; its alpha times the opacity blends it in.
layout(location = 0) in vec2 vTex;
void main() {
  vec4 t = texture(S_COLOUR, vTex);
  oC0 = vec4(t.rgb, t.a * c[R_OPACITY].x);
}
