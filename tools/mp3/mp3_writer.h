#pragma once

#include <cstdint>
#include <vector>

namespace Kit::Mp3 {

// Frames of an MPEG-1 layer III stream at 128 kbit/s, 44.1 kHz, joint
// stereo, with zeroed bodies: they decode to silence, 1152 frames of samples
// each.
std::vector<uint8_t> MakeSilent(uint32_t frames);
// The number of MPEG frames that last at least `seconds`.
uint32_t FramesFor(double seconds);

}  // namespace Kit::Mp3
