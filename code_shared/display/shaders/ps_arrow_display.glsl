//! class CShdPS_ArrowDisplay
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input sampler texture
// The texture's blue channel shapes the brightness, its red the coverage.
layout(location = 2) in vec2 vTex;
layout(location = 4) in vec4 vColor;
void main() {
  vec4 t = texture(S_TEXTURE, vTex);
  oC0 = vec4(t.b * vColor.rgb, t.r * vColor.a);
}
