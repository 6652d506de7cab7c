//! class CShdPS_VideoQuad
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler uplane
//! input sampler vplane
//! input sampler yplane
//! input lightcount
// The planes carry their samples in the alpha channel.
layout(location = 2) in vec2 vTex;
void main() {
  float y = texture(S_YPLANE, vTex).a - 0.0625;
  float u = texture(S_UPLANE, vTex).a - 0.5;
  float v = texture(S_VPLANE, vTex).a - 0.5;
  oC0 = vec4(1.16412 * y + 1.59579 * v, 1.16412 * y - 0.813477 * v - 0.391449 * u, 1.16412 * y + 2.01782 * u, 1.0);
}
