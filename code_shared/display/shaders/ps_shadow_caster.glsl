//! class CShdPS_ShadowCaster
//! stage pixel
//! models 0x200 0x300
//! flags shadow
// The point's depth in the light's projection, in the red channel.
layout(location = 6) in vec4 vClip;
void main() { oC0 = vec4(vClip.z / vClip.w, 0.0, 0.0, 1.0); }
