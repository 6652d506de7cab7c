#include <fstream>
#include <iterator>
#include <memory>

#include "code_shared/navigation/mesh_recast.h"
#include "tools/fight/fight.h"
#include "tools/level_stream/level_stream_source.h"
#include "tools/navmesh/navmesh_fixture.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"
#include "tools/ngrid/ngrid_generate.h"

namespace Kit::Fight {

namespace {

bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

bool ReadFightFiles(const std::string& folder, CFightFiles& files, std::string& error) {
  std::string texts[9];
  for (int i = 0; i < 9; ++i) {
    const std::string path = folder + "/" + kFightFileNames[i];
    if (!ReadWhole(path, texts[i])) {
      error = "cannot read " + path;
      return false;
    }
  }
  files.logic = Bytes(texts[0]);
  files.navMesh = Bytes(texts[1]);
  files.grid = Bytes(texts[2]);
  files.navSource = texts[3];
  files.characters = texts[4];
  files.perception = texts[5];
  files.templates = texts[6];
  files.sectors = texts[7];
  files.locations = texts[8];
  return true;
}

bool BuildFightFiles(const std::string& contentFolder, CFightFiles& files, std::string& error) {
  const std::string world = contentFolder + "/world/";
  const std::string configs = contentFolder + "/packages/configs/";
  std::string logicSource;
  if (!ReadWhole(world + "fight_logic.txt", logicSource) || !ReadWhole(world + "fight.navsrc", files.navSource) ||
      !ReadWhole(configs + "main_characters.txt", files.characters) ||
      !ReadWhole(configs + "perception.txt", files.perception) ||
      !ReadWhole(configs + "templatesAIdescription.txt", files.templates) ||
      !ReadWhole(configs + "main_sectors.txt", files.sectors) ||
      !ReadWhole(configs + "main_locations.txt", files.locations)) {
    error = "cannot read the fight level's sources below " + contentFolder;
    return false;
  }
  LevelStream::LogicPart part;
  if (!LevelStream::ParseLogicPartSource(logicSource, part, error, world)) {
    error = "fight_logic.txt: " + error;
    return false;
  }
  files.logic = LevelStream::WriteLogicPart(part);
  NavMeshSource source;
  std::vector<uint8_t> tile;
  if (!ParseNavMeshSource(files.navSource, world, source, error) || !BuildNavTile(source, tile, error)) {
    error = "fight.navsrc: " + error;
    return false;
  }
  files.navMesh = MakeNavMeshBlock(tile);
  const std::unique_ptr<CNavMeshRECAST> mesh = LoadNavBlock(files.navMesh);
  if (!mesh || !GenerateNGrid(source, *mesh, files.grid)) {
    error = "fight.navsrc: no position grid can be generated";
    return false;
  }
  return true;
}

}  // namespace Kit::Fight
