//! class CShdVS_WaterMask
//! stage vertex
//! models 0x300
//! flags none
//! input const timeblock 1
//! input const waves 5
//! input const grid 1
// The moving surface alone, for the water mask.
#include "vertex_common.glsl"
#include "mtl_water_vertex.glsl"
void main() {
  float height;
  gl_Position = shdWorldToClip(waterWorld(waterLocal(), height));
}
