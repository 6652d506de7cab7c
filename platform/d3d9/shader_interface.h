#pragma once
// How GLSL shaders meet the device (both devices accept any text; only the
// GL device compiles it).
//
// The device prepends a prelude to every shader text, so a shader starts
// with its declarations, not with #version (a leading #version line is
// dropped):
//   vertex shaders: "#version 450 core", the constant registers
//     `layout(location = 0) uniform vec4 c[256];` and the gl_PerVertex
//     block; the shader writes gl_Position in clip space as Direct3D
//     expects (z in 0..w, y up); the device appends the clip plane and the
//     pixel-centre rule (see below) after the shader's main.
//   pixel shaders: "#version 450 core", the registers
//     `layout(location = 0) uniform vec4 c[224];` and the outputs `oC0` ..
//     `oC3` (vec4, locations 0-3); the device appends the alpha test after
//     the shader's main.
// The register files belong to the device, as Direct3D's constants do:
// values set before or after a shader is bound reach it at the next draw.
// Names starting with "kst_" are the device's own.
// Samplers are named s0 .. s15 and bound to the unit of their stage
// (`layout(binding = N) uniform sampler2D sN;` or left to the device).
// Vertex inputs use the locations of D3D9AttributeLocation; varyings between
// the stages use explicit locations (the stages are separate programs).
// Pixel centres follow Direct3D 9: a pixel's centre is at integer screen
// coordinates, so full-screen quads add half a texel to sample texel centres.

#include <cstdint>

// The input location of a vertex element (usage, usage index); -1 when the
// layer has no location for it.
//   0 POSITION0     1 BLENDWEIGHT0   2 BLENDINDICES0   3 NORMAL0
//   4 COLOR0        5 COLOR1         6-11 TEXCOORD0-5  12 TANGENT0
//   13 BINORMAL0    14 BLENDWEIGHT1  15 TEXCOORD6
std::int32_t D3D9AttributeLocation(std::uint8_t usage, std::uint8_t usageIndex);
