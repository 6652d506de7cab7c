/*
 * Fills a CFightFiles in one of two ways: from the files of a built level folder, or in memory
 * from the demo's text sources. Reading goes by position in the name table, so the table, the
 * count and the indexes belong together. Building needs its order: the navigation source becomes a
 * tile, the tile a block, and the mesh loaded back from that block is what the position grid is
 * made from. Both ways stop at the first failure and return false with the reason in error.
 */
#include <memory>

#include "code_shared/navigation/mesh_recast.h"
#include "presentation/equipment_table.h"
#include "tools/fight/fight.h"
#include "tools/kit_files/kit_files.h"
#include "tools/level_stream/level_stream_source.h"
#include "tools/navmesh/navmesh_source.h"
#include "tools/navmesh/navmesh_writer.h"
#include "tools/ngrid/ngrid_generate.h"

namespace Kit::Fight {

namespace {

// ReadInputFile delivers binary files in a string too; going by its length keeps zero bytes inside
// the data.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Just the length of this prefix is used, to cut it off CEquipment's names: "configs/weapons.txt"
// loses 8 characters and becomes "weapons.txt".
constexpr const char* kEquipmentFolder = "configs/";

}  // namespace

// ReadFightFiles picks its texts by position here. Moving an entry would put a file's content into
// the wrong member without an error, so a new file needs the count, this table and those indexes
// changed together.
const char* const kFightFileNames[kFightFileCount] = {"fight.lvl",
                                                      "fight.nav",
                                                      "fight.ngrid",
                                                      "fight.navsrc",
                                                      "fight_visual.txt",
                                                      "characters.txt",
                                                      "perception.txt",
                                                      "templatesAIdescription.txt",
                                                      "main_sectors.txt",
                                                      "main_locations.txt",
                                                      "weapons.txt",
                                                      "clothings.txt",
                                                      "items.txt",
                                                      "ammunition.txt",
                                                      "consumables.txt",
                                                      "collectibles.txt",
                                                      "main_worldnavmesh.nav"};

// All texts are read into local strings before the first member is set, so a file that can't be
// read leaves the caller's struct as it was.
bool ReadFightFiles(const std::string& folder, CFightFiles& files, std::string& error) {
  std::string texts[kFightFileCount];
  for (int i = 0; i < kFightFileCount; ++i) {
    const std::string path = folder + "/" + kFightFileNames[i];
    if (!ReadInputFile(path, texts[i], error)) return false;
  }
  files.logic = Bytes(texts[0]);
  files.navMesh = Bytes(texts[1]);
  files.grid = Bytes(texts[2]);
  files.navSource = texts[3];
  files.visualSource = texts[4];
  files.characters = texts[5];
  files.perception = texts[6];
  files.templates = texts[7];
  files.sectors = texts[8];
  files.locations = texts[9];
  // Entries 10 to 15 are the equipment, in the order of the equipment array: i = 5 takes
  // texts[15], the collectibles. The world mesh follows at 16.
  for (int i = 0; i < 6; ++i) files.equipment[i] = texts[10 + i];
  files.worldNavMesh = Bytes(texts[16]);
  return true;
}

// Writes into files as it goes, so after a false return some members may already be filled and the
// struct should not be used.
bool BuildFightFiles(const std::string& contentFolder, CFightFiles& files, std::string& error) {
  const std::string world = contentFolder + "/world/";
  const std::string configs = contentFolder + "/packages/configs/";
  std::string logicSource;
  // The || chain stops at the first source that fails, which leaves error as that read set it. The
  // characters come from "main_characters.txt" here, while a built folder names them
  // "characters.txt".
  if (!ReadInputFile(world + "fight_logic.txt", logicSource, error) ||
      !ReadInputFile(world + "fight.navsrc", files.navSource, error) ||
      !ReadInputFile(world + "fight_visual.txt", files.visualSource, error) ||
      !ReadInputFile(configs + "main_characters.txt", files.characters, error) ||
      !ReadInputFile(configs + "perception.txt", files.perception, error) ||
      !ReadInputFile(configs + "templatesAIdescription.txt", files.templates, error) ||
      !ReadInputFile(configs + "main_sectors.txt", files.sectors, error) ||
      !ReadInputFile(configs + "main_locations.txt", files.locations, error)) {
    return false;
  }
  for (int i = 0; i < 6; ++i) {
    // The equipment files are named below "configs/" in the package.
    const std::string name =
        std::string(Game::KS::CEquipment::kFileNames[i]).substr(std::string(kEquipmentFolder).size());
    if (!ReadInputFile(configs + name, files.equipment[i], error)) return false;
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
  // The grid is generated against the mesh loaded back from the finished block, the same bytes the
  // fight will load, and not against the source alone.
  const std::unique_ptr<CNavMeshRECAST> mesh = LoadNavBlock(files.navMesh);
  if (!mesh || !GenerateNGrid(source, *mesh, files.grid)) {
    error = "fight.navsrc: no position grid can be generated";
    return false;
  }
  // The world map's mesh has its own source and needs no grid, so it ends at the block.
  NavMeshSource worldSource;
  std::vector<uint8_t> worldTile;
  if (!ReadNavMeshSourceFile(world + "main_worldnavmesh.navsrc", worldSource, error) ||
      !BuildNavTile(worldSource, worldTile, error)) {
    error = "main_worldnavmesh.navsrc: " + error;
    return false;
  }
  files.worldNavMesh = MakeNavMeshBlock(worldTile);
  return true;
}

}  // namespace Kit::Fight
