#pragma once

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/terrain_sections/terrain_section_writer.h"

// The terrain statements of a level's visual source:
//
//   texture NAME SIZE RRGGBB RRGGBB   (a SIZE x SIZE image mottled between the
//                                       two colours, written as
//                                       textures\NAME.dds; the world's layer
//                                       textures in statement order)
//   pattern COLOUR NORMAL MASK SCALE ANGLE [MATERIAL]   (texture names)
//   layermask WIDTH HEIGHT V ...      (layer 1's weight 0-255 per texel, row
//                                       0 at the terrain's far (largest z)
//                                       edge, stretched over all patches)
//   patch ID COLUMNS ROWS X Z HEIGHT P0 P1 P2 P3   (5-metre cells, every
//                                       sample HEIGHT, patterns by index)
//   decalpair KEY COLOUR NORMAL       (texture names; NORMAL "-" for none)
//   decaltemplate ID KEY SIZE_X SIZE_Z [KIND]
//   decal TEMPLATE X Z ANGLE SCALE_X SCALE_Z OPACITY SORT_KEY
//   decaltexture NAME SIZE RRGGBB     (a SIZE x SIZE round spot of the colour
//                                       fading out towards its edge, written
//                                       as textures\NAME.dds)
//   cubetexture NAME SIZE TOP HORIZON BOTTOM   (a cube map of a sky from the
//                                       top colour through the horizon's to
//                                       the bottom's, textures\NAME.dds)
//   flattexture NAME SIZE AARRGGBB    (one colour, textures\NAME.dds)
//   groundmaterial NAME COLOUR NORMAL SIZE_X SIZE_Z [KIND]   (an entry of the
//                                       ground material table, ".deg", that
//                                       shows all of the colour texture;
//                                       NORMAL "-" for none)
namespace Kit::VisualLevel {

struct GroundTexture {
  std::string name;
  uint32_t size = 8;
  std::array<uint8_t, 3> first{0, 0, 0};
  std::array<uint8_t, 3> second{0, 0, 0};
  bool spot = false;
};

// A texture the scene names besides the ground's: environment cubes and
// plain colours.
struct SceneTexture {
  std::string name;
  uint32_t size = 8;
  bool cube = false;
  // Cubes: top, horizon, bottom; flat: the colour (with alpha in [3]).
  std::array<std::array<uint8_t, 4>, 3> colours{};
};

struct TerrainSource {
  std::vector<GroundTexture> textures;
  // Decal images: files of their own, not layers of the world.
  std::vector<GroundTexture> decalTextures;
  std::vector<SceneTexture> sceneTextures;
  std::vector<uint8_t> layerMask;
  uint32_t layerMaskWidth = 0;
  uint32_t layerMaskHeight = 0;
  TerrainSections::Terrain terrain;
  std::vector<TerrainSections::GroundMaterial> groundMaterials;
};

// Cell size and height range of the game's terrain.
inline constexpr float kTerrainCellSize = 5.0f;
inline constexpr float kTerrainHeightRange = 819.175f;

// `known` tells whether the word is a terrain statement; false with the
// reason when it is one but cannot be read.
bool ParseTerrainStatement(const std::string& word, std::istringstream& in, TerrainSource& terrain, bool& known,
                           std::string& reason);
// Checks what the statements refer to; false with the reason.
bool CheckTerrain(const TerrainSource& terrain, std::string& reason);
// The level stream's terrain section; empty without patches.
std::vector<uint8_t> WriteTerrainSection(const TerrainSource& terrain);
// The ground material table (".deg"); a table without entries when there
// are none.
std::vector<uint8_t> WriteGroundMaterialTable(const TerrainSource& terrain);
// (name, DDS bytes) of every cubetexture and flattexture statement.
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteSceneTextures(const TerrainSource& terrain);
// (name, DDS bytes) of every texture and decaltexture statement.
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteGroundTextures(const TerrainSource& terrain);

}  // namespace Kit::VisualLevel
