// kst-level-view SOURCE FOLDER LEVEL OUT.png [WIDTH HEIGHT EX EY EZ TX TY TZ]:
// draws the camera view of a kit-built level's visual part (FOLDER holds the
// models and LEVEL.vtp, LEVEL.vis and the water texts, as kst-visual writes
// them from SOURCE) on the headless display and saves it as a PNG image.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/kit_files/kit_files.h"
#include "tools/visual_level/level_view.h"
#include "tools/visual_level/sun_light_bake.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 13) {
    std::fprintf(stderr, "usage: kst-level-view SOURCE FOLDER LEVEL OUT.png [WIDTH HEIGHT EX EY EZ TX TY TZ]\n");
    return 2;
  }
  std::string text;
  std::string error;
  if (!Kit::ReadInputFile(argv[1], text, error)) {
    std::fprintf(stderr, "kst-level-view: %s\n", error.c_str());
    return 1;
  }
  Kit::VisualLevel::Source source;
  if (!Kit::VisualLevel::ParseSource(text, source, error) ||
      !Kit::VisualLevel::BakeSunLight(source, Kit::VisualLevel::ModelsUnder(argv[2]), error)) {
    std::fprintf(stderr, "kst-level-view: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  Kit::VisualLevel::ViewRequest request;
  request.dataRoot = argv[2];
  request.level = argv[3];
  if (argc == 13) {
    request.width = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
    request.height = static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10));
    for (int i = 0; i < 3; ++i) {
      request.eye[i] = std::strtof(argv[7 + i], nullptr);
      request.target[i] = std::strtof(argv[10 + i], nullptr);
    }
    if (request.width == 0 || request.height == 0 || request.width > 8192 || request.height > 8192) {
      std::fprintf(stderr, "kst-level-view: the image size must be 1 to 8192 on each side\n");
      return 2;
    }
  }
  std::vector<uint32_t> pixels;
  if (!Kit::VisualLevel::RenderLevelView(source, request, pixels, error)) {
    std::fprintf(stderr, "kst-level-view: %s\n", error.c_str());
    return 1;
  }
  if (!Kit::VisualLevel::WritePixelsPng(argv[4], pixels, request.width, request.height)) {
    std::fprintf(stderr, "kst-level-view: %s cannot be written\n", argv[4]);
    return 1;
  }
  return 0;
}
