//! class CShdVS_WaterSpecularNormalReflection
//! stage vertex
//! models 0x300
//! flags vertex12
//! nopalette
//! input fogvolume
//! input const texscale 1
//! input const timeblock 1
//! input const reflection 1
//! input const waves 14
//! input const textransforms 2
//! input const grid 1
// The surface raised by the waves, with the eight ripple waves at the point
// (as 0..1 values for the pixel stage's normal), texture coordinates from
// the local grid position, the projected position for the reflection and
// for the view's own capture behind the surface, and the fog.
#include "vertex_common.glsl"
#include "mtl_water_vertex.glsl"
layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vView;
layout(location = 2) out vec2 vTex;
layout(location = 3) out vec4 vFog;
layout(location = 4) out vec4 vScreen;
layout(location = 5) out vec4 vRippleA;
layout(location = 6) out vec4 vRippleB;
layout(location = 7) out float vHeight;
layout(location = 8) out vec4 vBehind;
void main() {
  vec3 local = waterLocal();
  float height;
  vWorld = waterWorld(local, height);
  vHeight = height;
  vView = vWorld - c[7].xyz;
  vec4 at = vec4(vWorld.x, 0.0, vWorld.z, c[R_TIMEBLOCK].x);
  for (int k = 0; k < 4; ++k) {
    vRippleA[k] = waterWave(dot(c[R_WAVES + 5 + 2 * k], at)) * 0.5 + 0.5;
    vRippleB[k] = waterWave(dot(c[R_WAVES + 6 + 2 * k], at)) * 0.5 + 0.5;
  }
  vTex = local.xz * c[R_TEXSCALE].xy + c[R_TEXSCALE].zw;
  vFog = shdFog(vWorld);
  gl_Position = shdWorldToClip(vWorld);
  // Screen texture coordinates: the reflection slot's scale against the
  // view's, centred.
  vScreen = vec4(gl_Position.xy * c[R_REFLECTION].xy + gl_Position.w * vec2(0.5), gl_Position.w, gl_Position.w);
  // The capture is the view's own target, top row first: its coordinates
  // follow this view's projection, not the reflection slot's.
  vBehind = vec4(gl_Position.xy * vec2(0.5, -0.5) + gl_Position.w * vec2(0.5), gl_Position.w, gl_Position.w);
}
