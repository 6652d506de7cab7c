#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "code_shared/navigation/mesh_recast.h"
#include "presentation/equipment_table.h"
#include "tools/fight/fight.h"
#include "tools/level_stream/level_stream_source.h"
#include "tools/navmesh/navmesh_fixture.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"
#include "tools/ngrid/ngrid_generate.h"

namespace Kit::Fight {

namespace {

// The whole of a regular file; a folder, a missing file or a failed read
// gives false with the reason.
bool ReadWhole(const std::string& path, std::string& text, std::string& reason) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    reason = std::filesystem::exists(path, code) ? "is not a file" : "does not exist";
    return false;
  }
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      reason = "cannot be opened";
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      reason = "cannot be read";
      return false;
    }
  } catch (const std::exception& failure) {
    reason = std::string("cannot be read (") + failure.what() + ")";
    return false;
  }
  return true;
}

bool ReadWhole(const std::string& path, std::string& text) {
  std::string reason;
  return ReadWhole(path, text, reason);
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

constexpr const char* kEquipmentFolder = "configs/";

}  // namespace

const char* const kFightFileNames[15] = {
    "fight.lvl",        "fight.nav",        "fight.ngrid",      "fight.navsrc",  "characters.txt",
    "perception.txt",   "templatesAIdescription.txt",           "main_sectors.txt", "main_locations.txt",
    "weapons.txt",      "clothings.txt",    "items.txt",        "ammunition.txt", "consumables.txt",
    "collectibles.txt"};

bool ReadFightFiles(const std::string& folder, CFightFiles& files, std::string& error) {
  std::string texts[15];
  for (int i = 0; i < 15; ++i) {
    const std::string path = folder + "/" + kFightFileNames[i];
    std::string reason;
    if (!ReadWhole(path, texts[i], reason)) {
      error = path + " " + reason;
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
  for (int i = 0; i < 6; ++i) files.equipment[i] = texts[9 + i];
  return true;
}

bool BuildFightFiles(const std::string& contentFolder, CFightFiles& files, std::string& error) {
  const std::string world = contentFolder + "/world/";
  const std::string configs = contentFolder + "/packages/configs/";
  std::string logicSource;
  bool read = ReadWhole(world + "fight_logic.txt", logicSource) && ReadWhole(world + "fight.navsrc", files.navSource) &&
              ReadWhole(configs + "main_characters.txt", files.characters) &&
              ReadWhole(configs + "perception.txt", files.perception) &&
              ReadWhole(configs + "templatesAIdescription.txt", files.templates) &&
              ReadWhole(configs + "main_sectors.txt", files.sectors) &&
              ReadWhole(configs + "main_locations.txt", files.locations);
  for (int i = 0; i < 6 && read; ++i) {
    // The equipment files are named below "configs/" in the package.
    const std::string name = std::string(Game::KS::CEquipment::kFileNames[i]).substr(std::string(kEquipmentFolder).size());
    read = ReadWhole(configs + name, files.equipment[i]);
  }
  if (!read) {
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
