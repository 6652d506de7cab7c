/*
 * Writes two small clips as seeds: 16 by 16 with three frames, and 48 by 8 with six.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/video/video_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::string error;
  Kit::VideoClip small;
  small.width = 16;
  small.height = 16;
  small.frameCount = 3;
  Kit::VideoClip wide;
  wide.width = 48;
  wide.height = 8;
  wide.framesPerSecond = 25;
  wide.frameCount = 6;
  return {Kit::WriteVideoClip(small, error), Kit::WriteVideoClip(wide, error)};
}
