// kst-worldmap NAVSRC LOCATIONS FOLDER [SIZE [PNG]]: paints the strategic map
// from the world navigation mesh's source and "locations.txt" at SIZE pixels
// a side (default 2048, a multiple of 16) and writes its sixteen tiles
// "wmap<column>_<row>.dds" into FOLDER; with PNG, the whole picture too, to
// look at.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/navmesh/navmesh_source.h"
#include "tools/picture/picture_source.h"
#include "tools/worldmap/worldmap_painter.h"

int main(int argc, char** argv) {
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
  std::string error;
  if (!ReadNavMeshSourceFile(argv[1], source, error)) {
    std::fprintf(stderr, "kst-worldmap: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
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
      const std::vector<uint8_t> bytes = Kit::WorldMap::TileDds(picture, column, row);
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (bytes.empty() || !out) {
        std::fprintf(stderr, "kst-worldmap: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  if (argc == 6) {
    Kit::Picture whole;
    whole.m_width = whole.m_height = picture.size;
    whole.m_rgba = picture.rgba;
    const std::vector<uint8_t> png = Kit::PicturePngBytes(whole);
    std::ofstream out(argv[5], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (png.empty() || !out) {
      std::fprintf(stderr, "kst-worldmap: cannot write %s\n", argv[5]);
      return 1;
    }
  }
  return 0;
}
