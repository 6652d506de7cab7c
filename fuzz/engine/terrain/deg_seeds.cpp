/*
 * Builds three ground material tables: one whose last entry repeats index 0 and the name mud, an
 * empty one, and the first again with the writer's second argument set to true.
 */
#include <cstdint>
#include <vector>

#include "tools/terrain_sections/terrain_section_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  const std::vector<TerrainSections::GroundMaterial> table = {
      {0, "mud", "mud.dds", "mud_n.dds", 0, 0, 64, 64, 2.0f, 2.0f, 1},
      {1, "scorch", "fx.dds", "fx_n.dds", 64, 0, 32, 32, 1.5f, 1.5f, 0},
      {0, "mud", "mud.dds", "mud_n.dds", 0, 0, 1, 1, 1.0f, 1.0f, 0},
  };
  return {TerrainSections::WriteGroundMaterials(table), TerrainSections::WriteGroundMaterials({}),
          TerrainSections::WriteGroundMaterials(table, true)};
}
