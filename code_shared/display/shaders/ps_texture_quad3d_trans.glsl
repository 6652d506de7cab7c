//! class CShdPS_TextureQuad3D_Trans
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! input sampler texture
//! input lightcount
// A reveal by threshold: the texel's channels give a position 0 to 3 that
// the second colour's red sets the edge of.
layout(location = 2) in vec2 vTex;
layout(location = 4) in vec4 vColor;
layout(location = 5) in vec4 vColor2;
void main() {
  vec4 texel = texture(S_TEXTURE, vTex);
  float p = texel.b > 0.001 ? texel.b + 2.0 : (texel.g > 0.001 ? texel.g + 1.0 : texel.r);
  vec4 colour = p <= 3.0 * vColor2.r ? vColor : vec4(vColor.rgb * vColor2.g, vColor.a * vColor2.a);
  oC0 = vec4(colour.rgb, colour.a * texel.a);
}
