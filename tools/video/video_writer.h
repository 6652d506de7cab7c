#pragma once
// Writes short video clips for tests and the demo: frames given as 32-bit
// pixels (0xAARRGGBB, top row first) are encoded with libavcodec's WMV2
// encoder into an ASF container, in memory.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kit {

struct VideoClip {
  uint32_t width = 64;
  uint32_t height = 48;
  uint32_t framesPerSecond = 10;
  uint32_t frameCount = 10;
  // The colour of pixel (x, y) of frame n.
  std::function<uint32_t(uint32_t x, uint32_t y, uint32_t frame)> pixel;
};

// The clip's bytes; empty with `error` set when it cannot be encoded.
std::vector<uint8_t> WriteVideoClip(const VideoClip& clip, std::string& error);

// Colour bars that change with the frame number: frame n draws its top half
// in 0xFF000000 | (n * 20) << 16 and its bottom half in blue, so tests can
// tell frames and the picture's orientation apart.
uint32_t TestPatternPixel(uint32_t x, uint32_t y, uint32_t frame, uint32_t height);

}  // namespace Kit
