#pragma once

#include <numbers>

namespace Logic::KS {

// The float epsilon the AI compares lengths and values with.
inline constexpr float kAIEpsilon = 1.1920929e-7f;
inline constexpr float kAIPi = std::numbers::pi_v<float>;
// Degrees to radians, as the AI converts.
inline constexpr float kAIDegrees = 0.0174532924f;

}  // namespace Logic::KS
