// kst-video OUTPUT.wmv [WIDTH HEIGHT FPS FRAMES]: writes a test-pattern clip
// (WMV2 in ASF) for the demo and for trying the players.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/kit_files/kit_files.h"
#include "tools/video/video_writer.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: kst-video OUTPUT.wmv [WIDTH HEIGHT FPS FRAMES]\n");
    return 2;
  }
  Kit::VideoClip clip;
  if (argc == 6) {
    clip.width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    clip.height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    clip.framesPerSecond = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    clip.frameCount = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
  }
  std::string error;
  const std::vector<uint8_t> bytes = Kit::WriteVideoClip(clip, error);
  if (bytes.empty()) {
    std::fprintf(stderr, "kst-video: %s\n", error.c_str());
    return 1;
  }
  if (!Kit::WriteOutputFile(argv[1], bytes, error)) {
    std::fprintf(stderr, "kst-video: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
