// kst-video OUTPUT.wmv [WIDTH HEIGHT FPS FRAMES]: writes a test-pattern clip
// (WMV2 in ASF) for trying the players.
// kst-video OUTPUT.wmv --picture SOURCE.txt FPS FRAMES MOTION: animates a
// picture of the kit's picture source into a clip, MOTION being
//   card   fades in from black over the first quarter and out over the last;
//   pulse  loops: the brightness breathes by 4 % and a small dark shape
//          crosses the upper third once per loop.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "tools/kit_files/kit_files.h"
#include "tools/picture/picture_source.h"
#include "tools/video/video_writer.h"

namespace {

uint32_t Scaled(const uint8_t* rgba, float factor) {
  auto channel = [factor](uint8_t value) {
    const float scaled = static_cast<float>(value) * factor;
    return static_cast<uint32_t>(scaled > 255.0f ? 255.0f : (scaled < 0.0f ? 0.0f : scaled));
  };
  return 0xFF000000u | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

int PictureClip(const char* output, const char* sourcePath, uint32_t fps, uint32_t frames, const std::string& motion) {
  std::string source;
  std::string error;
  if (!Kit::ReadInputFile(sourcePath, source, error)) {
    std::fprintf(stderr, "kst-video: %s\n", error.c_str());
    return 1;
  }
  Kit::Picture picture;
  if (!Kit::DrawPictureSource(source, picture, error)) {
    std::fprintf(stderr, "kst-video: %s: %s\n", sourcePath, error.c_str());
    return 1;
  }
  if (motion != "card" && motion != "pulse") {
    std::fprintf(stderr, "kst-video: the motion is card or pulse, not %s\n", motion.c_str());
    return 2;
  }
  Kit::VideoClip clip;
  clip.width = picture.m_width;
  clip.height = picture.m_height;
  clip.framesPerSecond = fps;
  clip.frameCount = frames;
  const bool card = motion == "card";
  clip.pixel = [&picture, card, frames](uint32_t x, uint32_t y, uint32_t frame) {
    const uint8_t* rgba = &picture.m_rgba[(static_cast<size_t>(y) * picture.m_width + x) * 4];
    const float t = frames > 1 ? static_cast<float>(frame) / static_cast<float>(frames - 1) : 0.0f;
    if (card) {
      const float fade = t < 0.25f ? t / 0.25f : (t > 0.75f ? (1.0f - t) / 0.25f : 1.0f);
      return Scaled(rgba, fade);
    }
    const float phase = 2.0f * std::numbers::pi_v<float> * static_cast<float>(frame) / static_cast<float>(frames);
    // The shape's box: 14 x 5 pixels, from beyond the left edge to beyond the right.
    const float shapeX = -20.0f + (static_cast<float>(picture.m_width) + 40.0f) * static_cast<float>(frame) / frames;
    const float shapeY = static_cast<float>(picture.m_height) / 5.0f + 6.0f * std::sin(phase * 3.0f);
    const float dx = static_cast<float>(x) - shapeX;
    const float dy = static_cast<float>(y) - shapeY;
    if (dx >= 0.0f && dx < 14.0f && std::fabs(dy) < 2.5f - std::fabs(dx - 7.0f) * 0.25f) return 0xFF202830u;
    return Scaled(rgba, 1.0f + 0.04f * std::sin(phase));
  };
  std::string encodeError;
  const std::vector<uint8_t> bytes = Kit::WriteVideoClip(clip, encodeError);
  if (bytes.empty()) {
    std::fprintf(stderr, "kst-video: %s\n", encodeError.c_str());
    return 1;
  }
  if (!Kit::WriteOutputFile(output, bytes, error)) {
    std::fprintf(stderr, "kst-video: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[2], "--picture") == 0) {
    return PictureClip(argv[1], argv[3], static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)),
                       static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10)), argv[6]);
  }
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr,
                 "usage: kst-video OUTPUT.wmv [WIDTH HEIGHT FPS FRAMES]\n"
                 "       kst-video OUTPUT.wmv --picture SOURCE.txt FPS FRAMES card|pulse\n");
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
