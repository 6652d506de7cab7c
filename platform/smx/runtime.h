#pragma once
// What the runtime shares between its manager, templates and effects, and
// the register layout its shaders use (tests and the program's material
// read the same numbers).

#include <cstdint>

namespace Smx {

// Vertex registers: c16-c19 the view-projection (one column each), c20 and
// c21 the colour at birth and death, c22 the size at birth and death, c23
// and c24 the two axes a quad spans.
constexpr int32_t kRegisterViewProjection = 16;
constexpr int32_t kRegisterCurves = 20;
constexpr int32_t kRegisterAxes = 23;
// Pixel registers: c0 the light factor, c1.x 1 when the element has a texture.
constexpr int32_t kRegisterLight = 0;
constexpr int32_t kRegisterTextured = 1;

// How many lights an effect accepts from the program.
constexpr uint8_t kAcceptedLights = 4;

// The GLSL the runtime hands the system layer.
extern const char* const kParticleVertexShader;
extern const char* const kParticlePixelShader;

}  // namespace Smx
