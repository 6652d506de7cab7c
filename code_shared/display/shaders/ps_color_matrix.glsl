//! class CShdPS_ColorMatrix
//! stage pixel
//! models 0x300
//! flags option
//! input const matrix 3
//! input const weight 1
//! input sampler frame
//! input sampler layer0
//! input sampler layer1
//! input sampler layer2
// The frame's colour through the 3 x 4 matrix (rows give red, green, blue of
// (r, g, b, 1)); with the layers on, each layer adds its colour times its
// alpha first. The weight blends the graded frame over the original.
layout(location = 2) in vec2 vTex;
layout(location = 3) in vec4 vLayer01;
layout(location = 4) in vec2 vLayer2;
void main() {
  vec4 frame = texture(S_FRAME, vTex);
  vec3 source = frame.rgb;
#ifdef OPTION_FLAG
  vec4 a = texture(S_LAYER0, vLayer01.xy);
  vec4 b = texture(S_LAYER1, vLayer01.zw);
  vec4 d = texture(S_LAYER2, vLayer2);
  source += a.rgb * a.a + b.rgb * b.a + d.rgb * d.a;
#endif
  vec4 s = vec4(source, 1.0);
  vec3 graded = vec3(dot(c[R_MATRIX], s), dot(c[R_MATRIX + 1], s), dot(c[R_MATRIX + 2], s));
  oC0 = vec4(mix(frame.rgb, graded, c[R_WEIGHT].x), frame.a);
}
