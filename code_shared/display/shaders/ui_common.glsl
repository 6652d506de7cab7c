// Shared pieces of the interface shaders: the mapping register takes
// interface coordinates to clip space.
layout(location = 0) in vec4 inPosition;
layout(location = 4) in vec4 inColor;
layout(location = 5) in vec4 inColor2;
layout(location = 6) in vec2 inTex0;

vec2 shdMap(vec2 p) { return p * c[R_MAPPING].xy + c[R_MAPPING].zw; }
