//! class CShdPS_VolumeFXColorMaterialPS
//! stage pixel
//! models 0x300
//! flags pixel40
//! nolights
//! oneblock
//! input const color 1
//! input const unused 1
// The slice colour fogged, with the slice alpha.
layout(location = 4) in vec4 vFog;
void main() { oC0 = vec4(vFog.rgb + vFog.a * (c[R_COLOR].rgb - vFog.rgb), c[R_COLOR].a); }
