//! class CShdVS_BakeColor
//! stage vertex
//! models 0x200 0x300
//! flags none
//! oneblock
//! input const tilings 4
//! input const rotations 4
//! input const maskrect 1
//! input const grid 1
//! input const output 1
// One patch's grid laid flat into its atlas rectangle for the colour bake.
#include "terrain_bake_vertex.glsl"
void main() { bakeVertex(); }
