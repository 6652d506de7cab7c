// kst-worldmap NAVSRC LOCATIONS FOLDER [SIZE [PNG]]: paints the strategic map
// from the world navigation mesh's source and "locations.txt" at SIZE pixels
// a side (default 2048, a multiple of 16) and writes its sixteen tiles
// "wmap<column>_<row>.dds" into FOLDER; with PNG, the whole picture too, to
// look at.
// kst-worldmap level NAVSRC CENTRE_X CENTRE_Z SIDE SIZE DDS [PNG]: paints a
// tactical level's own map picture, the square of SIDE level units about the
// level point (CENTRE_X, CENTRE_Z) of its navigation source, at SIZE pixels a
// side (a power of two from 16 to 4096), into the texture DDS; with PNG, as a
// picture to look at too.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/navmesh/navmesh_source.h"
#include "tools/picture/picture_source.h"
#include "tools/worldmap/worldmap_painter.h"

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!bytes.empty() && out) return true;
  std::fprintf(stderr, "kst-worldmap: cannot write %s\n", path.c_str());
  return false;
}

std::vector<uint8_t> PngOf(const Kit::WorldMap::Picture& picture) {
  Kit::Picture whole;
  whole.m_width = whole.m_height = picture.size;
  whole.m_rgba = picture.rgba;
  return Kit::PicturePngBytes(whole);
}

bool ReadSource(const char* path, NavMeshSource& source) {
  std::string error;
  if (ReadNavMeshSourceFile(path, source, error)) return true;
  std::fprintf(stderr, "kst-worldmap: %s: %s\n", path, error.c_str());
  return false;
}

bool ReadNumber(const char* text, float& value) {
  char* end = nullptr;
  value = std::strtof(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

int PaintLevel(int argc, char** argv) {
  if (argc < 8 || argc > 9) {
    std::fprintf(stderr, "usage: kst-worldmap level NAVSRC CENTRE_X CENTRE_Z SIDE SIZE DDS [PNG]\n");
    return 2;
  }
  float centreX = 0.0f, centreZ = 0.0f, side = 0.0f;
  if (!ReadNumber(argv[3], centreX) || !ReadNumber(argv[4], centreZ) || !ReadNumber(argv[5], side) || side <= 0.0f) {
    std::fprintf(stderr, "kst-worldmap: the centre must be two numbers and the side a number above 0\n");
    return 2;
  }
  const long size = std::strtol(argv[6], nullptr, 10);
  if (size < 16 || size > 4096 || (size & (size - 1)) != 0) {
    std::fprintf(stderr, "kst-worldmap: the size must be a power of two from 16 to 4096\n");
    return 2;
  }
  NavMeshSource source;
  if (!ReadSource(argv[2], source)) return 1;
  const Kit::WorldMap::Picture picture =
      Kit::WorldMap::PaintLevelMap(source, centreX, centreZ, side, static_cast<uint32_t>(size));
  if (!WriteBytes(argv[7], Kit::WorldMap::PictureDds(picture))) return 1;
  return argc == 9 && !WriteBytes(argv[8], PngOf(picture)) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "level") return PaintLevel(argc, argv);
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: kst-worldmap NAVSRC LOCATIONS FOLDER [SIZE [PNG]]\n");
    return 2;
  }
  const long size = argc >= 5 ? std::strtol(argv[4], nullptr, 10) : 2048;
  if (size < 16 || size > 8192 || size % 16 != 0) {
    std::fprintf(stderr, "kst-worldmap: the size must be a multiple of 16 from 16 to 8192\n");
    return 2;
  }
  NavMeshSource source;
  if (!ReadSource(argv[1], source)) return 1;
  std::string error;
  std::ifstream locations(argv[2], std::ios::binary);
  std::stringstream text;
  if (!locations || !(text << locations.rdbuf())) {
    std::fprintf(stderr, "kst-worldmap: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<Kit::WorldMap::Site> sites;
  if (!Kit::WorldMap::ReadSites(text.str(), sites, error)) {
    std::fprintf(stderr, "kst-worldmap: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  const Kit::WorldMap::Picture picture = Kit::WorldMap::PaintWorldMap(source, sites, static_cast<uint32_t>(size));
  for (uint32_t row = 0; row < Kit::WorldMap::kTilesPerSide; ++row) {
    for (uint32_t column = 0; column < Kit::WorldMap::kTilesPerSide; ++column) {
      const std::string path = std::string(argv[3]) + "/" + Kit::WorldMap::TileName(column, row);
      if (!WriteBytes(path, Kit::WorldMap::TileDds(picture, column, row))) return 1;
    }
  }
  return argc == 6 && !WriteBytes(argv[5], PngOf(picture)) ? 1 : 0;
}
