//! class CShdVS_BakeOverlayColor
//! stage vertex
//! models 0x200 0x300
//! flags none
//! oneblock
//! input const source 1
//! input const rotation 2
//! input const placement 1
// A decal drawn onto the colour page or into the normal page's alpha.
#include "terrain_overlay_vertex.glsl"
void main() { overlayVertex(); }
