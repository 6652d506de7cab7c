/*
 * Paints a square of land, sea, rock and buildings into an RGBA picture from a navigation mesh
 * source, and packs squares of a finished picture into DXT1 textures. The world map hands its
 * source straight to the shared painter, while a level map first shifts its source to (0, 0) and
 * swaps its axes. The painter works in passes that depend on each other: a grid of area bytes,
 * distances to the coast, frayed borders, colours, then buildings on top. Mesh x runs along the
 * columns and mesh z along the rows. The noise depends on position and seed alone, so the same
 * input paints the same picture.
 */
#include "tools/worldmap/worldmap_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/d3dx9/dxt.h"
#include "tools/dds/dds_writer.h"
#include "tools/kit_files/source_lines.h"

namespace Kit::WorldMap {

namespace painter_detail {

// The ground grid keeps these two marks and the travel areas in the same byte, so an area number
// equal to one of them is painted as sea or rock.
constexpr uint8_t kSea = 0;
constexpr uint8_t kRock = 64;
// How far (map units) the border of open ground strays from the mesh's.
constexpr float kFray = 28.0f;

// Channels run nominally from 0 to 1. Scaling may push them above 1 on the way, and Byte clamps
// them at the end.
struct Rgb {
  float r, g, b;
};

// t = 0 gives a and t = 1 gives b. It is not clamped here, so callers keep it in that range.
Rgb Mix(const Rgb& a, const Rgb& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(const Rgb& a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// Ground colours by travel area (1 bush, 2 road, 3 sand, 4 track, 5 hills,
// 6 forest); 0 and unknown areas look like bush.
Rgb AreaColour(uint8_t area) {
  switch (area) {
    case 2: return {0.55f, 0.50f, 0.42f};
    case 3: return {0.80f, 0.72f, 0.52f};
    case 4: return {0.62f, 0.50f, 0.36f};
    case 5: return {0.63f, 0.54f, 0.36f};
    case 6: return {0.17f, 0.28f, 0.14f};
    default: return {0.43f, 0.47f, 0.26f};
  }
}

// Works in unsigned arithmetic, where overflow wraps by definition and negative cells are valid
// input. Changing a constant changes the noise and the layout of the buildings together.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Lattice(int32_t x, int32_t y, uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xFFFF) / 65535.0f; }

// Smooth value noise, 0 to 1.
float Noise(float x, float y, uint32_t seed) {
  // floor, unlike a plain cast, keeps cells even below zero: -0.25 falls in cell -1 with tx 0.75.
  const float fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  float tx = x - fx, ty = y - fy;
  // Easing makes the slope zero at both cell edges, so neighbouring cells join without a crease;
  // 0.25 becomes 0.15625.
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Sums layers of noise, each about twice as fine and half as strong as the one before. Dividing by
// the total strength brings the result back to 0 to 1: three octaves sum to 0.875. Each octave
// takes the next seed, and octaves must be at least 1 or the division is 0 by 0.
float Fbm(float x, float y, uint32_t seed, int32_t octaves) {
  float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
  for (int32_t i = 0; i < octaves; ++i) {
    sum += Noise(x, y, seed + static_cast<uint32_t>(i)) * amplitude;
    total += amplitude;
    x *= 2.03f;
    y *= 2.03f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// The point is inside unless it lies left of one edge and right of another. Either winding
// therefore works, which PaintLevelMap needs because swapping the axes reverses it. Points on an
// edge count as inside, and the height in element 1 is ignored.
bool InsideTriangle(float px, float pz, const float* a, const float* b, const float* c) {
  const auto side = [](float x0, float z0, float x1, float z1, float x, float z) {
    return (x1 - x0) * (z - z0) - (z1 - z0) * (x - x0);
  };
  const float d0 = side(a[0], a[2], b[0], b[2], px, pz);
  const float d1 = side(b[0], b[2], c[0], c[2], px, pz);
  const float d2 = side(c[0], c[2], a[0], a[2], px, pz);
  const bool negative = d0 < 0.0f || d1 < 0.0f || d2 < 0.0f;
  const bool positive = d0 > 0.0f || d1 > 0.0f || d2 > 0.0f;
  return !(negative && positive);
}

// The same sign test for four corners given as (x, z) pairs. It holds for a convex shape whose
// corners follow one another round the outline, in either direction.
bool InsideQuad(const float (&corners)[4][2], float x, float z) {
  bool positive = false, negative = false;
  for (int32_t i = 0; i < 4; ++i) {
    const float* p = corners[i];
    const float* q = corners[(i + 1) % 4];
    const float cross = (q[0] - p[0]) * (z - p[1]) - (q[1] - p[1]) * (x - p[0]);
    positive |= cross > 0.0f;
    negative |= cross < 0.0f;
  }
  return !(positive && negative);
}

// The pixel box of a world-space box, clamped to the picture.
struct Box {
  // Half open: x0 and y0 are inside the box, x1 and y1 just past it.
  int32_t x0, y0, x1, y1;
};
// Rounds outwards so that each partly covered pixel is in the box. At 2880 units on 2048 pixels
// the scale is 1.40625, and 100 to 200 units give pixels 71 up to, not including, 143. A box
// wholly off the picture clamps to an empty one.
Box PixelBox(float minX, float minZ, float maxX, float maxZ, float scale, uint32_t size) {
  const auto lo = [scale](float v) { return static_cast<int32_t>(std::floor(v / scale)); };
  const auto hi = [scale](float v) { return static_cast<int32_t>(std::ceil(v / scale)); };
  const auto clamp = [size](int32_t v) { return std::clamp<int32_t>(v, 0, static_cast<int32_t>(size)); };
  return {clamp(lo(minX)), clamp(lo(minZ)), clamp(hi(maxX)), clamp(hi(maxZ))};
}

// Chamfer distance in pixels from every pixel to the nearest pixel where
// `inside` is true (0 there).
std::vector<float> DistanceTo(const std::vector<uint8_t>& inside, uint32_t size) {
  // Stays in place everywhere when no pixel is inside. An all-sea picture then gets its deepest
  // blue, and an all-land one gets no beach.
  const float kFar = 1.0e9f;
  std::vector<float> d(inside.size());
  for (size_t i = 0; i < inside.size(); ++i) d[i] = inside[i] != 0 ? 0.0f : kFar;
  const auto at = [&](int32_t x, int32_t y) -> float& {
    return d[static_cast<size_t>(y) * size + static_cast<size_t>(x)];
  };
  const auto n = static_cast<int32_t>(size);
  // This pass carries distances right and down, the next one left and up; a pixel whose nearest
  // target lies below it is only settled by the second. Steps cost 1 straight and 1.4142
  // diagonally, so an offset of (3, 1) measures 3.4142 where the true distance is about 3.162.
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      float& v = at(x, y);
      if (x > 0) v = std::min(v, at(x - 1, y) + 1.0f);
      if (y > 0) v = std::min(v, at(x, y - 1) + 1.0f);
      if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + 1.4142f);
      if (x + 1 < n && y > 0) v = std::min(v, at(x + 1, y - 1) + 1.4142f);
    }
  for (int32_t y = n - 1; y >= 0; --y)
    for (int32_t x = n - 1; x >= 0; --x) {
      float& v = at(x, y);
      if (x + 1 < n) v = std::min(v, at(x + 1, y) + 1.0f);
      if (y + 1 < n) v = std::min(v, at(x, y + 1) + 1.0f);
      if (x + 1 < n && y + 1 < n) v = std::min(v, at(x + 1, y + 1) + 1.4142f);
      if (x > 0 && y + 1 < n) v = std::min(v, at(x - 1, y + 1) + 1.4142f);
    }
  return d;
}

// Clamping first keeps the cast in range, and adding 0.5 rounds to nearest: 0.5 becomes 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The square (x, y, side pixels) of the picture as a DXT1 texture with its
// mip chain.
std::vector<uint8_t> SquareDds(const Picture& picture, uint32_t left, uint32_t top, uint32_t side) {
  // The square must lie wholly inside the picture, since the rows are copied straight from rgba at
  // the computed offsets.
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
  for (uint32_t y = 0; y < side; ++y) {
    const size_t from = ((static_cast<size_t>(top) + y) * picture.size + left) * 4;
    std::copy_n(&picture.rgba[from], static_cast<size_t>(side) * 4, &pixels[static_cast<size_t>(y) * side * 4]);
  }
  Kit::Dds::Texture texture;
  texture.format = Kit::Dds::Format::kDxt1;
  texture.width = texture.height = side;
  std::vector<std::vector<uint8_t>> levels;
  uint32_t levelSide = side;
  // The levels are bare bytes without a size, so levelSide is halved in step with them and must
  // match the level being encoded.
  for (const std::vector<uint8_t>& level : Kit::Dds::BuildMipChain(pixels, side, side)) {
    // Rounds up so that levels of 2 and 1 pixels still get one block. A DXT1 block takes 8 bytes,
    // so a level of 512 pixels a side has 128 x 128 blocks and 131072 bytes.
    const uint32_t blocks = (levelSide + 3) / 4;
    std::vector<uint8_t> encoded(static_cast<size_t>(blocks) * blocks * 8);
    for (uint32_t by = 0; by < blocks; ++by) {
      for (uint32_t bx = 0; bx < blocks; ++bx) {
        uint8_t block[16][4];
        for (uint32_t k = 0; k < 16; ++k) {
          // In levels smaller than a block the last column and row are repeated to fill all 16
          // texels, which also keeps the reads inside the level.
          const uint32_t px = std::min(levelSide - 1, bx * 4 + k % 4), py = std::min(levelSide - 1, by * 4 + k / 4);
          std::copy_n(&level[(static_cast<size_t>(py) * levelSide + px) * 4], 4, block[k]);
        }
        d3dx9::EncodeDxtBlock(d3dx9::fmt::kDXT1, block, &encoded[(static_cast<size_t>(by) * blocks + bx) * 8]);
      }
    }
    levels.push_back(std::move(encoded));
    levelSide = std::max<uint32_t>(1, levelSide / 2);
  }
  texture.levels.push_back(std::move(levels));
  return Kit::Dds::WriteDds(texture);
}

// The picture of the square of `side` units from (0, 0) of the source.
Picture Paint(const NavMeshSource& source, const std::vector<Site>& sites, uint32_t size, float side);

}  // namespace painter_detail

namespace pd = painter_detail;

uint32_t Picture::ColourAt(float x, float y) const {
  // Excluding x == side and y == side matters, as they would index one pixel past the last. The
  // result is packed as 0xRRGGBB without alpha, so 0 can also be a painted black.
  if (size == 0 || side <= 0.0f || x < 0.0f || y < 0.0f || x >= side || y >= side) return 0;
  const auto px = static_cast<size_t>(x / side * static_cast<float>(size));
  const auto py = static_cast<size_t>(y / side * static_cast<float>(size));
  const uint8_t* p = &rgba[(py * size + px) * 4];
  return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

// Appends to `sites` without clearing it, and on failure leaves there what was read before the bad
// line. Braces are not tracked: an Area or City line belongs to the latest Location line, and
// lines starting with other words are skipped.
bool ReadSites(const std::string& text, std::vector<Site>& sites, std::string& error) {
  bool open = false;
  for (const SourceLine& line : ReadSourceLines(text)) {
    const int number = line.number;
    std::istringstream words(line.text);
    std::string word;
    // The game's own comments, which the locations file holds.
    if (!(words >> word) || word.rfind("//", 0) == 0) continue;
    // A prefix test, because the bracket and the start of the name are joined to the keyword in
    // the first word.
    if (word.rfind("Location", 0) == 0) {
      sites.emplace_back();
      open = true;
    } else if (word == "Area") {
      std::array<float, 4> area{};
      if (!open || !(words >> area[0] >> area[1] >> area[2] >> area[3])) {
        error = LineError(number, "an Area needs four numbers inside a location");
        return false;
      }
      sites.back().areas.push_back(area);
    } else if (word == "City") {
      if (!open) {
        error = LineError(number, "City outside a location");
        return false;
      }
      sites.back().city = true;
    }
  }
  return true;
}

// No shift or turn here: the source's own x and z are map units, and floor outside 0 to kMapSize
// is cut off.
Picture PaintWorldMap(const NavMeshSource& source, const std::vector<Site>& sites, uint32_t size) {
  return pd::Paint(source, sites, size, kMapSize);
}

Picture PaintLevelMap(const NavMeshSource& source, float centreX, float centreZ, float side, uint32_t size) {
  // The level's point (x, z) lies at (z - z0, x - x0) of the picture's square.
  const float x0 = centreX - side / 2.0f, z0 = centreZ - side / 2.0f;
  // Each vertex is read from the untouched source, since writing the new x first would destroy the
  // value the new z needs. With centre (100, 50) and side 200, x0 is 0 and z0 is -50, so the point
  // (30, 70) moves to (120, 30). Heights stay as they are.
  NavMeshSource turned = source;
  for (size_t v = 0; v + 2 < turned.verts.size(); v += 3) {
    turned.verts[v] = source.verts[v + 2] - z0;
    turned.verts[v + 2] = source.verts[v] - x0;
  }
  for (size_t f = 0; f < turned.floors.size(); ++f) {
    const NavFloorRect& from = source.floors[f];
    turned.floors[f].x0 = from.z0 - z0;
    turned.floors[f].x1 = from.z1 - z0;
    turned.floors[f].z0 = from.x0 - x0;
    turned.floors[f].z1 = from.x1 - x0;
  }
  // Corners are turned in place, so the old x is saved before it is overwritten.
  const auto turn = [x0, z0](float(&corners)[4][2]) {
    for (auto& corner : corners) {
      const float x = corner[0];
      corner[0] = corner[1] - z0;
      corner[1] = x - x0;
    }
  };
  for (NavSolid& solid : turned.solids) turn(solid.corners);
  for (NavAreaMark& mark : turned.marks) turn(mark.corners);
  // A level has no sites, so the buildings pass does nothing.
  return pd::Paint(turned, {}, size, side);
}

Picture painter_detail::Paint(const NavMeshSource& source, const std::vector<Site>& sites, uint32_t size, float side) {
  Picture picture;
  picture.size = size;
  picture.side = side;
  const size_t pixels = static_cast<size_t>(size) * size;
  picture.rgba.assign(pixels * 4, 0);
  const float scale = side / static_cast<float>(size);
  // The middle of a pixel in map units, where the shapes and noise are sampled.
  const auto centre = [scale](int32_t i) { return (static_cast<float>(i) + 0.5f) * scale; };

  // Ground by area: the floor of the triangles and rectangles, then the
  // marks in order (a later mark wins, as in the mesh), then the solids.
  std::vector<uint8_t> ground(pixels, pd::kSea);
  // Vertices take three floats, triangles three indices, and areas one byte per triangle, hence t
  // / 3. Where triangles overlap, the later one wins.
  for (size_t t = 0; t + 2 < source.tris.size(); t += 3) {
    const float* a = &source.verts[static_cast<size_t>(source.tris[t]) * 3];
    const float* b = &source.verts[static_cast<size_t>(source.tris[t + 1]) * 3];
    const float* c = &source.verts[static_cast<size_t>(source.tris[t + 2]) * 3];
    const pd::Box box = pd::PixelBox(std::min({a[0], b[0], c[0]}), std::min({a[2], b[2], c[2]}),
                                     std::max({a[0], b[0], c[0]}), std::max({a[2], b[2], c[2]}), scale, size);
    const uint8_t area = source.triAreas[t / 3];
    for (int32_t y = box.y0; y < box.y1; ++y)
      for (int32_t x = box.x0; x < box.x1; ++x)
        if (pd::InsideTriangle(centre(x), centre(y), a, b, c)) ground[static_cast<size_t>(y) * size + x] = area;
  }
  // Rectangles fill their whole pixel box without a centre test, overwriting the triangles
  // beneath.
  for (const NavFloorRect& floor : source.floors) {
    const pd::Box box = pd::PixelBox(std::min(floor.x0, floor.x1), std::min(floor.z0, floor.z1),
                                     std::max(floor.x0, floor.x1), std::max(floor.z0, floor.z1), scale, size);
    for (int32_t y = box.y0; y < box.y1; ++y)
      for (int32_t x = box.x0; x < box.x1; ++x) ground[static_cast<size_t>(y) * size + x] = floor.area;
  }
  const auto quadBox = [&](const float(&corners)[4][2]) {
    float minX = corners[0][0], maxX = minX, minZ = corners[0][1], maxZ = minZ;
    for (const auto& corner : corners) {
      minX = std::min(minX, corner[0]);
      maxX = std::max(maxX, corner[0]);
      minZ = std::min(minZ, corner[1]);
      maxZ = std::max(maxZ, corner[1]);
    }
    return pd::PixelBox(minX, minZ, maxX, maxZ, scale, size);
  };
  for (const NavAreaMark& mark : source.marks) {
    const pd::Box box = quadBox(mark.corners);
    for (int32_t y = box.y0; y < box.y1; ++y)
      for (int32_t x = box.x0; x < box.x1; ++x) {
        uint8_t& g = ground[static_cast<size_t>(y) * size + x];
        // A mark only repaints existing floor; over the sea it creates no land.
        if (g != pd::kSea && pd::InsideQuad(mark.corners, centre(x), centre(y))) g = mark.area;
      }
  }
  // Solids come last and have no such check, so they also stand in open water, and they count as
  // land for the coast distances below.
  for (const NavSolid& solid : source.solids) {
    const pd::Box box = quadBox(solid.corners);
    for (int32_t y = box.y0; y < box.y1; ++y)
      for (int32_t x = box.x0; x < box.x1; ++x)
        if (pd::InsideQuad(solid.corners, centre(x), centre(y))) ground[static_cast<size_t>(y) * size + x] = pd::kRock;
  }

  std::vector<uint8_t> land(pixels), sea(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    land[i] = ground[i] != pd::kSea;
    sea[i] = ground[i] == pd::kSea;
  }
  const std::vector<float> toLand = pd::DistanceTo(land, size);
  const std::vector<float> toSea = pd::DistanceTo(sea, size);
  // Turns band widths given in map units into pixels, so coast bands keep their width on the map
  // at any size: at 2048 pixels for 2880 units, 60 units are about 43 pixels.
  const float pixelsPerUnit = 1.0f / scale;

  // Open ground shows the area of a point a little way off, so that the
  // borders between bush, hills, forest and sand fray as they do in the
  // land; roads, tracks, rock and the coast stay where the mesh has them.
  const auto isOpen = [](uint8_t area) { return area == 1 || area == 3 || area == 5 || area == 6; };
  // Samples are read from `ground` and written to `shown`, so a pixel already changed cannot
  // spread further and the scan order does not matter.
  std::vector<uint8_t> shown(ground);
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      const size_t i = static_cast<size_t>(y) * size + x;
      if (!isOpen(ground[i])) continue;
      const float wx = centre(static_cast<int32_t>(x)), wz = centre(static_cast<int32_t>(y));
      // Noise of 0 to 1 becomes an offset of -28 to 28 units. The two axes use different seeds so
      // that they do not shift in step.
      const float dx = (pd::Fbm(wx / 70.0f, wz / 70.0f, 41, 4) - 0.5f) * pd::kFray * 2.0f;
      const float dz = (pd::Fbm(wx / 70.0f, wz / 70.0f, 43, 4) - 0.5f) * pd::kFray * 2.0f;
      const auto sx = static_cast<int32_t>((wx + dx) / scale), sz = static_cast<int32_t>((wz + dz) / scale);
      if (sx < 0 || sz < 0 || sx >= static_cast<int32_t>(size) || sz >= static_cast<int32_t>(size)) continue;
      const uint8_t other = ground[static_cast<size_t>(sz) * size + static_cast<size_t>(sx)];
      // When the sample hits a road, track, rock or sea, the pixel keeps its own area, so those
      // never widen.
      if (isOpen(other)) shown[i] = other;
    }
  }

  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      const size_t i = static_cast<size_t>(y) * size + x;
      const float wx = centre(static_cast<int32_t>(x)), wz = centre(static_cast<int32_t>(y));
      // The three scales are in map units, so the pattern stays put when the picture size changes.
      const float grain = pd::Fbm(wx / 9.0f, wz / 9.0f, 7, 3);
      const float patches = pd::Fbm(wx / 140.0f, wz / 140.0f, 19, 4);
      const float dryness = pd::Fbm(wx / 400.0f, wz / 400.0f, 23, 3);
      pd::Rgb colour;
      if (ground[i] == pd::kSea) {
        // Shallow water along the coast, deep blue beyond.
        const float depth = std::min(1.0f, toLand[i] / (60.0f * pixelsPerUnit));
        // Thirty units from land the depth is 0.5, halfway between the two blues; from 60 units on
        // it stays at 1.
        colour = pd::Mix({0.28f, 0.52f, 0.58f}, {0.07f, 0.17f, 0.30f}, depth);
        colour = pd::Scale(colour, 0.92f + 0.16f * patches);
      } else if (ground[i] == pd::kRock) {
        colour = pd::Scale({0.42f, 0.40f, 0.37f}, 0.7f + 0.6f * grain);
      } else {
        colour = pd::AreaColour(shown[i]);
        // Only bush dries out: nothing up to a dryness of 0.35, then rising to the cap of 0.8 at
        // about 0.71.
        if (shown[i] == 1)
          colour = pd::Mix(colour, {0.58f, 0.55f, 0.33f}, std::clamp((dryness - 0.35f) * 2.2f, 0.0f, 0.8f));
        // Light from the north-west over a rolling height field.
        const float h = pd::Fbm(wx / 60.0f, wz / 60.0f, 31, 4);
        const float hx = pd::Fbm((wx + 6.0f) / 60.0f, wz / 60.0f, 31, 4);
        const float hz = pd::Fbm(wx / 60.0f, (wz + 6.0f) / 60.0f, 31, 4);
        // How strongly the height differences show: most on hills, hardly at all on roads.
        const float relief = shown[i] == 5 ? 7.0f : (shown[i] == 2 ? 0.5f : 2.5f);
        const float light = 1.0f + ((h - hx) + (h - hz)) * relief;
        // The clamp holds the light alone; the patches then vary the result by up to 12 per cent
        // either way.
        colour = pd::Scale(colour, std::clamp(light, 0.6f, 1.35f) * (0.88f + 0.24f * patches));
        if (shown[i] == 6) colour = pd::Scale(colour, 0.75f + 0.5f * grain);
        // A hard threshold instead of a blend, which gives the bush distinct dark spots.
        if (shown[i] == 1) colour = pd::Mix(colour, {0.30f, 0.36f, 0.18f}, grain > 0.62f ? 0.6f : 0.0f);
        // Beaches where the land meets the sea.
        const float beach = toSea[i] / (10.0f * pixelsPerUnit);
        // Mixed in after the light, so the sand is not shaded. Five units inland it is half sand,
        // half ground. Roads and tracks get it too; rock does not, as it takes the other branch.
        if (beach < 1.0f) colour = pd::Mix({0.82f, 0.76f, 0.58f}, colour, beach);
      }
      uint8_t* p = &picture.rgba[i * 4];
      p[0] = pd::Byte(colour.r);
      p[1] = pd::Byte(colour.g);
      p[2] = pd::Byte(colour.b);
      p[3] = 255;
    }
  }

  // Buildings: towns as rows of roofs, other places as a few sheds in a yard.
  for (const Site& site : sites) {
    for (const auto& area : site.areas) {
      // The corners are used as given, so x0 and y0 must be the lower ones; a reversed area gives
      // an empty box. The ground is not consulted, so buildings also cover sea or rock inside the
      // area.
      const pd::Box box = pd::PixelBox(area[0], area[1], area[2], area[3], scale, size);
      for (int32_t y = box.y0; y < box.y1; ++y) {
        for (int32_t x = box.x0; x < box.x1; ++x) {
          // Cells are counted from the area's own corner, so its first street runs along that
          // corner's edges. In a town 50 units in is cell 4 with fx about 0.167, which is street.
          // A pixel centre just outside the corner gives a negative fraction and is street as
          // well.
          const float wx = centre(x) - area[0], wz = centre(y) - area[1];
          const float cell = site.city ? 12.0f : 20.0f;
          const auto cx = static_cast<int32_t>(wx / cell), cz = static_cast<int32_t>(wz / cell);
          const float fx = wx / cell - static_cast<float>(cx), fz = wz / cell - static_cast<float>(cz);
          const uint32_t h = pd::Hash(cx, cz, site.city ? 3u : 5u);
          const bool street = fx < 0.18f || fz < 0.18f;
          // The hash is the same for a whole cell, so a block is built or empty as one: about four
          // in five in towns, one in three elsewhere.
          const bool built = site.city ? (h % 5) != 0 : (h % 3) == 0;
          pd::Rgb colour;
          if (street) {
            colour = site.city ? pd::Rgb{0.60f, 0.57f, 0.52f} : pd::Rgb{0.56f, 0.47f, 0.34f};
          } else if (built) {
            static const pd::Rgb kRoofs[4] = {
                {0.66f, 0.36f, 0.26f}, {0.55f, 0.55f, 0.55f}, {0.72f, 0.66f, 0.55f}, {0.45f, 0.30f, 0.24f}};
            colour = kRoofs[(h >> 4) % 4];
            if (fx > 0.55f) colour = pd::Scale(colour, 0.78f);  // the roof's shaded side
          } else {
            // An empty plot keeps the ground painted earlier.
            continue;
          }
          uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * size + x) * 4];
          p[0] = pd::Byte(colour.r);
          p[1] = pd::Byte(colour.g);
          p[2] = pd::Byte(colour.b);
        }
      }
    }
  }
  return picture;
}

std::string TileName(uint32_t column, uint32_t row) {
  char name[32];
  // Two ten-digit numbers still fit: 29 characters and the terminator.
  std::snprintf(name, sizeof(name), "wmap%u_%u.dds", column, row);
  return name;
}

std::vector<uint8_t> TileDds(const Picture& picture, uint32_t column, uint32_t row) {
  // 2048 pixels give tiles of 512. A size that is a multiple of 16 leaves no remainder and makes
  // each tile a whole number of 4-pixel blocks; otherwise the right and bottom pixels would be
  // dropped.
  const uint32_t tile = picture.size / kTilesPerSide;
  if (tile == 0 || column >= kTilesPerSide || row >= kTilesPerSide) return {};
  return pd::SquareDds(picture, column * tile, row * tile, tile);
}

std::vector<uint8_t> PictureDds(const Picture& picture) {
  // An empty result stands for failure, and the command-line tool's WriteBytes reports it as a
  // file it cannot write.
  if (picture.size == 0 || picture.rgba.size() != static_cast<size_t>(picture.size) * picture.size * 4) return {};
  return pd::SquareDds(picture, 0, 0, picture.size);
}

}  // namespace Kit::WorldMap
