/*
 * Builds runs of identical fixed-size MP3 frames, each a four-byte header over zeros, and converts
 * a duration to a frame count by rounding up.
 */
#include "tools/mp3/mp3_writer.h"

#include <cmath>

namespace Kit::Mp3 {

std::vector<uint8_t> MakeSilent(uint32_t frames) {
  // 144 × 128000 / 44100 = 417 bytes per frame without padding.
  constexpr size_t kFrameBytes = 417;
  std::vector<uint8_t> out(kFrameBytes * frames, 0);
  for (uint32_t i = 0; i < frames; ++i) {
    uint8_t* frame = out.data() + kFrameBytes * i;
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0x64;
  }
  return out;
}

// One second gives 44100 / 1152 = 38.28, so 39 frames.
uint32_t FramesFor(double seconds) { return static_cast<uint32_t>(std::ceil(seconds * 44100.0 / 1152.0)); }

}  // namespace Kit::Mp3
