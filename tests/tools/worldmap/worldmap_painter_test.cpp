// The world map's pictures: land and sea where the mesh has floor, the
// ground by its travel areas, rock where solids stand, buildings on the
// locations, and the sixteen tiles the map screen reads.
#include "tools/worldmap/worldmap_painter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/dxt.h"
#include "tools/navmesh/navmesh_source.h"

namespace {

// A square of land in the map's north-west with a road across it, a band
// of forest and a wall of rock; a town on it.
NavMeshSource Source() {
  NavMeshSource source;
  std::string error;
  EXPECT_TRUE(
      ParseNavMeshSource("area 1\n"
                         "ground 0 0 1440 1440 0\n"
                         "strip 0 700 1440 700 40 2\n"
                         "mark 0 -1 1000 1440 1 1300 6\n"
                         "wall 300 100 300 500 40 -1 30\n",
                         "", source, error))
      << error;
  return source;
}

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int Green(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

TEST(WorldMapPainter, PaintsSeaLandRoadsForestRockAndTowns) {
  std::vector<Kit::WorldMap::Site> sites;
  std::string error;
  ASSERT_TRUE(
      Kit::WorldMap::ReadSites("// two places\nLocation(\"Town\", 1, 1)\n{\n  Area 900 300 1000 400\n  City\n}\n"
                               "Location(\"Well\", 2, 1)\n{\n  Area 10 10 20 20\n}\n",
                               sites, error))
      << error;
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_TRUE(sites[0].city);
  EXPECT_FALSE(sites[1].city);
  const Kit::WorldMap::Picture picture = Kit::WorldMap::PaintWorldMap(Source(), sites, 256);
  ASSERT_EQ(picture.rgba.size(), 256u * 256u * 4u);
  // Open sea: blue above red and green; the land: green above blue.
  const uint32_t sea = picture.ColourAt(2500, 2500);
  EXPECT_GT(Blue(sea), Red(sea));
  EXPECT_GT(Blue(sea), Green(sea));
  const uint32_t bush = picture.ColourAt(600, 300);
  EXPECT_GT(Green(bush), Blue(bush));
  // The road is greyer than the bush, the forest darker, the rock grey.
  const uint32_t road = picture.ColourAt(720, 700);
  EXPECT_LT(std::abs(Red(road) - Blue(road)), std::abs(Green(bush) - Blue(bush)));
  const uint32_t forest = picture.ColourAt(700, 1150);
  EXPECT_LT(Red(forest) + Green(forest), Red(bush) + Green(bush));
  const uint32_t rock = picture.ColourAt(300, 300);
  EXPECT_LT(std::abs(Red(rock) - Blue(rock)), 40);
  // Outside the map nothing is painted.
  EXPECT_EQ(picture.ColourAt(-5, 10), 0u);
  EXPECT_EQ(picture.ColourAt(3000, 10), 0u);

  // Sixteen tiles of a quarter of the picture a side, each a DXT1 texture
  // with its full mip chain whose first block is the picture's corner.
  for (uint32_t row = 0; row < Kit::WorldMap::kTilesPerSide; ++row) {
    for (uint32_t column = 0; column < Kit::WorldMap::kTilesPerSide; ++column) {
      const std::vector<uint8_t> dds = Kit::WorldMap::TileDds(picture, column, row);
      ASSERT_GT(dds.size(), 128u);
      EXPECT_EQ(std::memcmp(dds.data(), "DDS ", 4), 0);
      uint32_t width = 0, height = 0, levels = 0;
      std::memcpy(&height, &dds[12], 4);
      std::memcpy(&width, &dds[16], 4);
      std::memcpy(&levels, &dds[28], 4);
      EXPECT_EQ(width, 64u);
      EXPECT_EQ(height, 64u);
      EXPECT_EQ(levels, 7u);
      EXPECT_EQ(std::memcmp(&dds[84], "DXT1", 4), 0);
    }
  }
  uint8_t block[16][4];
  const std::vector<uint8_t> last = Kit::WorldMap::TileDds(picture, 3, 3);
  ASSERT_TRUE(d3dx9::DecodeDxtBlock(d3dx9::fmt::kDXT1, &last[128], block));
  const uint8_t* corner = &picture.rgba[(192u * 256u + 192u) * 4u];
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(block[0][c], corner[c], 24) << c;
  EXPECT_EQ(Kit::WorldMap::TileName(2, 3), "wmap2_3.dds");
  EXPECT_TRUE(Kit::WorldMap::TileDds(picture, 4, 0).empty());
}

// A level's picture lies as the map lays the level out: a wall at the level's
// x 60 to 70 across z -100 to 100 shows as a band of rock across the
// picture's rows 160 to 170 (x + 100 of the square about (0, 0)); the
// level's ground is land, and nothing outside the square is painted.
TEST(WorldMapPainter, PaintsALevelTurnedAsTheMapLaysItOut) {
  NavMeshSource source;
  std::string error;
  ASSERT_TRUE(
      ParseNavMeshSource("area 1\nground -100 -100 100 100 0\nwall 65 -100 65 100 10 0 30\n", "", source, error))
      << error;
  const Kit::WorldMap::Picture picture = Kit::WorldMap::PaintLevelMap(source, 0.0f, 0.0f, 200.0f, 64);
  ASSERT_EQ(picture.rgba.size(), 64u * 64u * 4u);
  const uint32_t rock = picture.ColourAt(20.0f, 165.0f);
  const uint32_t land = picture.ColourAt(165.0f, 20.0f);
  EXPECT_LT(std::abs(Red(rock) - Blue(rock)), 40);
  EXPECT_GT(Green(land), Blue(land) + 30);
  EXPECT_EQ(picture.ColourAt(210.0f, 20.0f), 0u);

  // One DXT1 texture of the whole picture with its mip chain.
  const std::vector<uint8_t> dds = Kit::WorldMap::PictureDds(picture);
  ASSERT_GT(dds.size(), 128u);
  uint32_t width = 0, levels = 0;
  std::memcpy(&width, &dds[16], 4);
  std::memcpy(&levels, &dds[28], 4);
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(levels, 7u);
  EXPECT_TRUE(Kit::WorldMap::PictureDds(Kit::WorldMap::Picture{}).empty());
}

TEST(WorldMapPainter, RefusesLocationsItCannotRead) {
  std::vector<Kit::WorldMap::Site> sites;
  std::string error;
  EXPECT_FALSE(Kit::WorldMap::ReadSites("Area 1 2 3 4\n", sites, error));
  EXPECT_EQ(error.rfind("line 1:", 0), 0u) << error;
  EXPECT_FALSE(Kit::WorldMap::ReadSites("Location(\"A\", 1, 1)\n{\n  Area 1 2 three 4\n}\n", sites, error));
  EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
  EXPECT_FALSE(Kit::WorldMap::ReadSites("City\n", sites, error));
}

}  // namespace
