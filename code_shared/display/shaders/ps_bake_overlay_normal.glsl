//! class CShdPS_BakeOverlayNormal
//! stage pixel
//! models 0x200 0x300
//! flags shadow
//! oneblock
//! input const opacity 1
//! input sampler normal
//! input sampler colour
// The decal's normal, turned with the decal about the vertical and stored
// as 0.5 n + 0.5, blended by the colour's alpha times the opacity.
layout(location = 0) in vec2 vTex;
layout(location = 1) in vec4 vRotation;
void main() {
  vec3 t = texture(S_NORMAL, vTex).rgb * 2.0 - 1.0;
  vec2 flat2 = vec2(dot(vRotation.xy, t.xy), dot(vRotation.zw, t.xy));
  // Page y runs against the world's z: the turned y goes to -z.
  vec3 n = vec3(flat2.x, t.z, -flat2.y);
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
  oC0 = vec4(n * 0.5 + 0.5, texture(S_COLOUR, vTex).a * c[R_OPACITY].x);
}
