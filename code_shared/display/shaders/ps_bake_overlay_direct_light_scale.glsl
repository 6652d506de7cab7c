//! class CShdPS_BakeOverlayDirectLightScale
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input const light 1
//! input const opacity 1
//! input sampler colour
// A light-scale decal: where its red passes the light window (lower end,
// 1 / width) it takes direct light away; the result is its weight.
layout(location = 0) in vec2 vTex;
void main() {
  vec4 t = texture(S_COLOUR, vTex);
  float shade = clamp((t.r - c[R_LIGHT].x) * c[R_LIGHT].y, 0.0, 1.0);
  oC0 = vec4(0.0, 0.0, 0.0, shade * t.a * c[R_OPACITY].x);
}
