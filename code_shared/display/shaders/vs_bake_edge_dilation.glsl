//! class CShdVS_BakeEdgeDilation
//! stage vertex
//! models 0x200 0x300
//! flags none
//! oneblock
//! input const vertices 16
// The copy from the scratch target to the page with its border: each vertex
// carries its number, its page position and its source in the constants.
// Half a page texel moves positions onto the device's pixel centres.
layout(location = 2) in vec4 inNumber;
layout(location = 0) out vec2 vTex;
void main() {
  int k = clamp(int(inNumber.z * 255.0 + 0.5), 0, 15);
  vec4 v = c[R_VERTICES + k];
  const float A = 0.5 / 1024.0;
  gl_Position = vec4(2.0 * (v.x - A) - 1.0, 1.0 - 2.0 * (v.y - A), 0.5, 1.0);
  vTex = v.zw;
}
