#pragma once
// Paints the campaign's world map as seen from above: land and sea from the
// walkable floor of a world navigation mesh source, the ground by its travel
// areas (bush, road, sand, track, hills, forest), the solids as bare rock,
// and the locations' areas as buildings. The picture covers the whole map
// square; it is cut into a 4 x 4 grid of tiles for the map screen.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/navmesh/navmesh_writer.h"

namespace Kit::WorldMap {

inline constexpr float kMapSize = 2880.0f;
inline constexpr uint32_t kTilesPerSide = 4;

// A location's areas (x0, y0, x1, y1 on the map) and whether it is a town.
struct Site {
  std::vector<std::array<float, 4>> areas;
  bool city = false;
};

// RGBA, 4 bytes a pixel, rows from the map's top (y 0) down; the picture
// covers a square of `side` units from (0, 0).
struct Picture {
  uint32_t size = 0;
  float side = kMapSize;
  std::vector<uint8_t> rgba;
  // The colour at a point of the square (nearest pixel); black outside.
  uint32_t ColourAt(float x, float y) const;
};

// The sites of a "locations.txt" text; false with "line N: problem" for
// an entry it cannot read.
bool ReadSites(const std::string& text, std::vector<Site>& sites, std::string& error);

// The map square painted at `size` pixels a side (a multiple of 16).
Picture PaintWorldMap(const NavMeshSource& source, const std::vector<Site>& sites, uint32_t size);

// A tactical level's own map picture, which the mini-map shows in place of
// the world map's tiles: the square of `side` units centred on the level
// point (centreX, centreZ) of the level's navigation source, painted as the
// world map paints the land and turned as the map lays a level out, the
// picture's columns along the level's z and its rows along the level's x.
Picture PaintLevelMap(const NavMeshSource& source, float centreX, float centreZ, float side, uint32_t size);

// Tile (column, row) of the picture as a DXT1 texture with its mip chain.
std::vector<uint8_t> TileDds(const Picture& picture, uint32_t column, uint32_t row);
// The whole picture as one such texture.
std::vector<uint8_t> PictureDds(const Picture& picture);
// "wmap<column>_<row>.dds".
std::string TileName(uint32_t column, uint32_t row);

}  // namespace Kit::WorldMap
