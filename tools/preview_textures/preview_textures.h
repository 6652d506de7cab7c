#pragma once
// The textures the plan previews and the fog of war draw with, made in code
// as 32-bit DDS images with their mip chains:
//   "path_cursor.dds"          a 2 x 2 atlas: route marker upper left,
//                              destination upper right, shadow lower right
//   "curve_display.dds"        across u a soft band, along v dashes
//   "curve_arrow_display.dds"  red = coverage, blue = brightness; rows up to
//                              v 0.5 hold the shaft, v 0.5 to 0.91 the head
//   "fow_circle.dds"           a white disc whose alpha falls to its rim
// and the plan mode's highlight of the characters, four layers for each
// kind ("hud_mode_pc", "hud_mode_pc_s", "hud_mode_npc", "hud_mode_enemy",
// "hud_mode_enemy_a", "behind_roof_pc", "behind_roof_npc",
// "behind_roof_enemy"): "<kind>_layer_a.dds" and "<kind>_layer_b.dds"
// banded patterns in the kind's colour, "<kind>_depth.dds" a gradient
// fading along u, "<kind>_velvet.dds" a rim gradient rising along u.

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

Kit::Dds::Texture HighlightLayer(float r, float g, float b);
Kit::Dds::Texture HighlightDepth(float r, float g, float b);
Kit::Dds::Texture HighlightVelvet(float r, float g, float b);
std::vector<NamedTexture> HighlightTextures();

// All of them with their file names.
std::vector<NamedTexture> AllTextures();

}  // namespace Kit::PreviewTextures
