#pragma once
// The textures the plan previews and the fog of war draw with, made in code
// as 32-bit DDS images with their mip chains:
//   "path_cursor.dds"          a 2 x 2 atlas: route marker upper left,
//                              destination upper right, shadow lower right
//   "curve_display.dds"        across u a soft band, along v dashes
//   "curve_arrow_display.dds"  red = coverage, blue = brightness; rows up to
//                              v 0.5 hold the shaft, v 0.5 to 0.91 the head
//   "fow_circle.dds"           a white disc whose alpha falls to its rim

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dds/dds_writer.h"

namespace Kit::PreviewTextures {

struct NamedTexture {
  std::string fileName;
  Kit::Dds::Texture texture;
};

Kit::Dds::Texture PathCursor();
Kit::Dds::Texture CurveDisplay();
Kit::Dds::Texture CurveArrowDisplay();
Kit::Dds::Texture FogCircle();

// All four with their file names.
std::vector<NamedTexture> AllTextures();

}  // namespace Kit::PreviewTextures
