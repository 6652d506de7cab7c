//! class CShdVS_CurveDisplay
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const basis 4 131
//! input const points 120 11
// A ribbon along a Hermite curve. Each vertex names its span, its place
// along the span and its side of the ribbon in one packed colour; every
// point of the curve is three registers: position and texture v, tangent,
// side direction and half-width.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
void main() {
  float side = inBlendWeight.x;
  int span = int(floor(inBlendWeight.y * 255.002 + 0.5));
  float t = inBlendWeight.z;
  int a = R_POINTS + 3 * span;
  int b = a + 3;
  vec4 powers = vec4(t * t * t, t * t, t, 1.0);
  vec4 h = vec4(dot(c[R_BASIS], powers), dot(c[R_BASIS + 1], powers), dot(c[R_BASIS + 2], powers),
                dot(c[R_BASIS + 3], powers));
  vec3 q = h.x * c[a].xyz + h.y * c[b].xyz + h.z * c[a + 1].xyz + h.w * c[b + 1].xyz;
  vTex = vec2(side, c[a].w + t * (c[b].w - c[a].w));
  vec4 s = c[a + 2] + t * (c[b + 2] - c[a + 2]);
  q += normalize(s.xyz) * (2.0 * side - 1.0) * s.w;
  gl_Position = shdWorldToClip(q);
}
