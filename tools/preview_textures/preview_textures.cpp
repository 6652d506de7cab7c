/*
 * Paints a fixed set of small textures from formulas and pairs each with its file name. Every
 * texture is a function from a texel's position to a colour, which Paint evaluates over the whole
 * grid and turns into a mip chain. The shapes are built from distances, which Edge turns into
 * softened coverage. Nothing is read from outside and nothing is random, so each run paints the
 * same set.
 */
#include "tools/preview_textures/preview_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace Kit::PreviewTextures {

namespace {

struct Rgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Clamps before scaling, so a value slightly above 1 gives 255 instead of wrapping to a dark one.
// 0.5 rounds to 128.
uint8_t Byte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// A texture from a function of the texel centre (u and v from 0 to 1).
Kit::Dds::Texture Paint(uint32_t width, uint32_t height, const std::function<Rgba(float, float)>& paint) {
  std::vector<uint8_t> pixels(4u * width * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Half a texel is added to sample at the centre: at width 64, u runs from 1/128 to 127/128
      // and does not reach 0 or 1.
      const Rgba c = paint((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                           (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
      uint8_t* out = &pixels[4u * (y * width + x)];
      // Stored as B, G, R, A, the order in which A8R8G8B8 lies in memory.
      out[0] = Byte(c.b);
      out[1] = Byte(c.g);
      out[2] = Byte(c.r);
      out[3] = Byte(c.a);
    }
  }
  Kit::Dds::Texture texture;
  texture.width = width;
  texture.height = height;
  texture.levels.push_back(Kit::Dds::BuildMipChain(pixels, width, height));
  return texture;
}

// Coverage of a shape edge `distance` inside it (negative: outside), about
// one texel wide at `texels` per unit.
float Edge(float distance, float texels) { return std::clamp(distance * texels + 0.5f, 0.0f, 1.0f); }

// Projects the point onto the line and clamps to the segment, which gives strokes round ends. The
// end points must differ, or the division is zero by zero.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax;
  const float dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

}  // namespace

// Four cells of 32 by 32 texels share the texture: a chevron in a ring at the top left, a ring
// with a dot at the top right, a soft disc at the bottom right, and an empty one. A cell spans 2
// units, hence 16 texels a unit.
Kit::Dds::Texture PathCursor() {
  constexpr float kCellTexels = 16.0f;
  return Paint(64, 64, [](float u, float v) {
    const int cellX = u < 0.5f ? 0 : 1;
    const int cellY = v < 0.5f ? 0 : 1;
    // Cell coordinates from -1 to 1, y up: the cell's top edge points along
    // the route.
    const float x = (u - 0.5f * static_cast<float>(cellX)) * 4.0f - 1.0f;
    const float y = 1.0f - (v - 0.5f * static_cast<float>(cellY)) * 4.0f;
    const float r = std::hypot(x, y);
    if (cellX == 0 && cellY == 0) {
      // The distance to the nearer of two strokes that meet at (0, 0.35), forming a tip that
      // points up.
      const float chevron = std::min(SegmentDistance(x, y, -0.55f, -0.25f, 0.0f, 0.35f),
                                     SegmentDistance(x, y, 0.0f, 0.35f, 0.55f, -0.25f));
      const float ring = std::fabs(r - 0.8f);
      // The larger coverage joins the shapes without adding them up where they overlap. The ring
      // runs from 0.7 to 0.9, so it stays inside the cell's edge at 1.
      const float cover = std::max(Edge(0.2f - chevron, kCellTexels), Edge(0.1f - ring, kCellTexels));
      return Rgba{1.0f, 1.0f, 1.0f, cover};
    }
    if (cellX == 1 && cellY == 0) {
      const float cover = std::max(Edge(0.14f - std::fabs(r - 0.7f), kCellTexels), Edge(0.22f - r, kCellTexels));
      return Rgba{1.0f, 1.0f, 1.0f, cover};
    }
    if (cellX == 1 && cellY == 1) return Rgba{1.0f, 1.0f, 1.0f, std::clamp(1.0f - r, 0.0f, 1.0f)};
    return Rgba{};
  });
}

Kit::Dds::Texture CurveDisplay() {
  return Paint(32, 64, [](float u, float v) {
    // Twenty texels a unit on a width of 32 spreads the soft edge over 1.6 texels.
    const float band = Edge(0.42f - std::fabs(u - 0.5f), 20.0f);
    // The first 38 of the 64 rows are the bright dash; the rest is a dimmer, more transparent gap.
    const bool dash = v < 0.6f;
    const float light = dash ? 1.0f : 0.55f;
    return Rgba{light, light, light, band * (dash ? 1.0f : 0.45f)};
  });
}

// Alpha is full everywhere; coverage goes into red and brightness into blue. The upper half holds
// the shaft, darkening from 1 to 0.6 towards its sides, the lower half the head.
Kit::Dds::Texture CurveArrowDisplay() {
  return Paint(32, 64, [](float u, float v) {
    const float across = std::fabs(u - 0.5f);
    if (v < 0.5f) {
      const float cover = Edge(0.22f - across, 32.0f);
      const float light = 1.0f - 0.4f * std::min(across / 0.22f, 1.0f);
      return Rgba{cover, 0.0f, light, 1.0f};
    }
    // The head narrows from a half width of 0.48 at v = 0.5 to nothing at v = 0.91; rows beyond
    // that have no coverage.
    const float t = (v - 0.5f) / 0.41f;
    const float half = 0.48f * (1.0f - t);
    const float cover = t <= 1.0f ? Edge(half - across, 32.0f) : 0.0f;
    return Rgba{cover, 0.0f, 1.0f, 1.0f};
  });
}

Kit::Dds::Texture FogCircle() {
  return Paint(64, 64, [](float u, float v) {
    const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
    // Full up to 0.6 of the radius, then a smooth step down to zero at the rim: r = 0.8 gives t =
    // 0.5 and alpha 0.5.
    const float t = std::clamp((1.0f - r) / 0.4f, 0.0f, 1.0f);
    return Rgba{1.0f, 1.0f, 1.0f, t * t * (3.0f - 2.0f * t)};
  });
}

Kit::Dds::Texture HighlightLayer(float r, float g, float b) {
  return Paint(64, 64, [r, g, b](float u, float v) {
    // Soft diagonal bands with a fine grain: the layer scrolls over the
    // body and reads as moving light.
    const float band = 0.5f + 0.5f * std::sin((u + v) * 6.2831853f * 2.0f);
    const float grain = 0.5f + 0.5f * std::sin(u * 6.2831853f * 8.0f) * std::sin(v * 6.2831853f * 8.0f);
    // The weights put coverage between 0.35 and 1, so no part of the layer vanishes.
    const float cover = 0.35f + 0.45f * band * band + 0.2f * grain;
    return Rgba{r, g, b, std::clamp(cover, 0.0f, 1.0f)};
  });
}

Kit::Dds::Texture HighlightDepth(float r, float g, float b) {
  return Paint(64, 4, [r, g, b](float u, float /*v*/) {
    // Near parts of the body full, the far side fading out.
    const float t = std::clamp(1.0f - u, 0.0f, 1.0f);
    // Alpha falls evenly from about 1 at u = 0 to about 0.25 at u = 1.
    return Rgba{r, g, b, 0.25f + 0.75f * t};
  });
}

Kit::Dds::Texture HighlightVelvet(float r, float g, float b) {
  return Paint(64, 4, [r, g, b](float u, float /*v*/) {
    // Faces turned from the eye glow: a bright rim round the silhouette.
    const float t = std::clamp((u - 0.45f) / 0.55f, 0.0f, 1.0f);
    return Rgba{r, g, b, t * t};
  });
}

// Makes four textures for each of the eight kinds, 32 in all, named by the kind's stem and a
// suffix.
std::vector<NamedTexture> HighlightTextures() {
  struct Kind {
    const char* stem;
    float r, g, b;
  };
  // Own characters green (the selected one brighter and warmer), neutral
  // ones yellow, hostile ones red (those seen brighter); behind roofs the
  // same kinds paler.
  static constexpr Kind kKinds[] = {{"hud_mode_pc", 0.35f, 0.9f, 0.4f},      {"hud_mode_pc_s", 0.75f, 1.0f, 0.45f},
                                    {"hud_mode_npc", 0.95f, 0.85f, 0.3f},    {"hud_mode_enemy", 0.9f, 0.25f, 0.2f},
                                    {"hud_mode_enemy_a", 1.0f, 0.45f, 0.3f}, {"behind_roof_pc", 0.6f, 0.95f, 0.65f},
                                    {"behind_roof_npc", 0.95f, 0.9f, 0.6f},  {"behind_roof_enemy", 0.95f, 0.55f, 0.5f}};
  std::vector<NamedTexture> textures;
  for (const Kind& kind : kKinds) {
    const std::string stem = kind.stem;
    textures.push_back({stem + "_layer_a.dds", HighlightLayer(kind.r, kind.g, kind.b)});
    textures.push_back({stem + "_depth.dds", HighlightDepth(kind.r, kind.g, kind.b)});
    textures.push_back({stem + "_velvet.dds", HighlightVelvet(kind.r, kind.g, kind.b)});
    // The second layer is the same pattern at 80 percent of the colour.
    textures.push_back({stem + "_layer_b.dds", HighlightLayer(kind.r * 0.8f, kind.g * 0.8f, kind.b * 0.8f)});
  }
  return textures;
}

std::vector<NamedTexture> AllTextures() {
  std::vector<NamedTexture> textures = {{"path_cursor.dds", PathCursor()},
                                        {"curve_display.dds", CurveDisplay()},
                                        {"curve_arrow_display.dds", CurveArrowDisplay()},
                                        {"fow_circle.dds", FogCircle()}};
  // The list is a temporary that nothing else holds, so its textures are moved instead of copied,
  // bringing the total to 36.
  for (NamedTexture& named : HighlightTextures()) textures.push_back(std::move(named));
  return textures;
}

}  // namespace Kit::PreviewTextures
