//! class CShdVS_OverlayFX
//! stage vertex
//! models 0x200 0x300
//! flags none
//! input const rectangle 1
//! input const cell 1
//! input const scale 1
//! input const rotation 1
// One particle: the unit quad sized by the rectangle's size and the scale,
// turned by the rotation (row by row) and placed at the rectangle's position,
// all in screen fractions with y downward; the texture coordinates pick the
// particle's cell of the image.
#include "vertex_common.glsl"
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec2 vScreen;
void main() {
  vec4 rect = c[R_RECTANGLE];
  vec4 m = c[R_ROTATION];
  vec2 corner = vec2(inPosition.x, -inPosition.y) * 0.5 * rect.xy * c[R_SCALE].xy;
  vec2 screen = rect.zw + vec2(m.x * corner.x + m.y * corner.y, m.z * corner.x + m.w * corner.y);
  gl_Position = vec4(screen.x * 2.0 - 1.0, 1.0 - screen.y * 2.0, inPosition.z, 1.0);
  vTex = c[R_CELL].zw + inTex0 * c[R_CELL].xy;
  vScreen = screen;
}
