#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/visual_level/visual_level_source.h"

namespace Visual {
class CSystem;
}  // namespace Visual

// The kit's level viewer: loads a kit-built level's visual part through the
// visual world (the level's ".vtp", then its visual part from
// root + level + ".vis"), places the source's entities in the level's scene
// the way the game layer's level load does, bakes the terrain the view shows
// and draws the camera view on the headless display device.
namespace Kit::VisualLevel {

struct ViewRequest {
  std::string dataRoot;  // a folder with the models and the level's files
  std::string level;
  std::array<float, 3> eye{0.0f, 10.0f, -20.0f};
  std::array<float, 3> target{0.0f, 0.0f, 0.0f};
  float fieldOfView = 1.2f;  // radians, across the width
  uint32_t width = 320;
  uint32_t height = 240;
};

// A light map as the level published it: its texture's DXT5 blocks decoded
// to pixels (A8R8G8B8, row 0 at the top).
struct PublishedLightMap {
  int32_t id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The view's pixels (X8R8G8B8, row 0 at the top); false with the reason.
// Before drawing, the level's light maps near the eye are decoded as the
// game's level load waits for them; `lightMaps`, when given, receives them.
bool RenderLevelView(const Source& source, const ViewRequest& request, std::vector<uint32_t>& pixels,
                     std::string& error, std::vector<PublishedLightMap>* lightMaps = nullptr);
// The viewer's load alone, into the visual system given: the level's
// configuration, a new level and its visual part. False with the reason.
bool LoadViewedLevel(Visual::CSystem& system, const ViewRequest& request, std::string& error);
bool WritePixelsPng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height);

}  // namespace Kit::VisualLevel
