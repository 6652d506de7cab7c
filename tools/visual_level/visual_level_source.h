#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/light_scene/light_scene_writer.h"
#include "tools/template_pack/template_pack_writer.h"
#include "tools/visual_level/visual_level_terrain.h"
#include "tools/visual_sections/visual_section_writer.h"
#include "tools/water/water_text_writer.h"

// The text source of a level's visual part: its templates (written as the
// level's ".vtp"), its sections (written as the visual part of the level
// stream) and the entities the level places. One statement per line, '#'
// starts a comment:
//
//   heightfield COLUMNS ROWS ORIGIN_X ORIGIN_Z EXTENT_X EXTENT_Z
//   heights H1 H2 ...                 (columns x rows values, may repeat)
//   template KIND ID NAME             (KIND: resource animation effect physic
//     part NAME MODE ASSET ...         shadow; MODE 0 all, 1 and 2 one by
//     transform PART X Y Z             variant)
//     shape box|sphere|capsule MATERIAL PX PY PZ SX SY SZ   (physic only)
//     actor static|dynamic|kinematic                        (physic only)
//   end
//   entity ID
//     templates RESOURCE ANIMATION EFFECT PHYSIC SECOND   (-1 for none)
//     position X Y Z
//     heading RADIANS                 (about y)
//     scale FACTOR                    (of the model, in the entity's axes)
//     variant N
//     flags N                         (the level flags)
//     static                          (kept in the scene's trie)
//   end
//   group NAME ID ... [patches ID ...]  (entity ids, then terrain patch ids)
//   waterkind ID NAME                 (a water template: configs\water\NAME.txt,
//     KEYWORD VALUES ...               listed in configs\water\LEVEL.txt)
//   end
//   water KEY KIND COLUMNS ROWS CELL X Y Z   (a water surface of that kind:
//                                      a grid from X Z towards -z at height Y)
//   volumefx NAME color|texture|fog SLICING SLICES MASK   (SLICING 0-2 across
//     vector I X Y Z                    X, Y, Z, 3 facing the viewer; MASK
//     scalar I VALUE                    the lighting variants shown)
//     string I TEXT
//   end
//   volume ID TEMPLATE X Y Z SX SY SZ [HEADING]   (a box from its corner)
//   light-environment VARIANT FLAGS AMBIENT_R G B SUN_R G B
//   light-sun VARIANT X Y Z           (the direction the sunlight falls in)
//   light-ambient2 VARIANT R G B      (the second ambient colour)
//   light-fog VARIANT NEAR FAR A B R G B   (the fog's range, its two further
//                                      values and colour; FLAGS bit 1 turns it on)
//   light-textures VARIANT CUBE SLOT10 SLOT11   (the environment textures)
//   light-parameter NAME WAVE SPOT VARIANT_MASK FREQUENCY AMPLITUDE
//   light-state high|base|low R G B RANGE CONE_A CONE_B   (of the last parameter)
//   light NAME PARAMETER X Y Z RANGE_SCALE SECOND_RANGE   (pointing down)
//   lightmap VARIANT ID MIN_X MIN_Y MIN_Z MAX_X MAX_Y MAX_Z SIZE R G B
//                                     (a SIZE x SIZE pool of light, colour 0-255)
//   sunlightmaps VARIANT FIRST_ID SIZE R G B   (the ground's sunlight and
//                                     the shade's light R G B 0-255, baked by
//                                     sun_light_bake.h; once for each variant,
//                                     all with one FIRST_ID and SIZE)
// and the terrain statements of visual_level_terrain.h.
namespace Kit::VisualLevel {

struct Entity {
  uint32_t id = 0;
  std::array<uint32_t, 5> templates{~0u, ~0u, ~0u, ~0u, ~0u};
  std::array<float, 3> position{0, 0, 0};
  float heading = 0.0f;
  float scale = 1.0f;
  uint32_t variant = 0;
  uint8_t levelFlags = 0;
  bool isStatic = false;
};

struct WaterKind {
  int32_t id = 0;
  std::string name;
  Water::Template text;
};

// What a sunlightmaps statement asks for.
struct SunLightMaps {
  uint8_t variant = 0;
  uint32_t firstId = 0;
  uint32_t size = 0;
  LightScene::Vec3 shade{0, 0, 0};
};

struct Source {
  std::vector<TemplatePack::Group> templates;
  std::vector<WaterKind> waterKinds;
  VisualSections::VisualPart part;
  std::vector<Entity> entities;
  TerrainSource terrain;
  // The light scene; lightMaps[i] is the block of lights.environments[i].
  LightScene::Section lights;
  std::vector<LightScene::LightMapBlock> lightMaps;
  // In the order of the statements, one variant each.
  std::vector<SunLightMaps> sunLightMaps;
};

// False with "line N: reason" in error for anything it cannot read.
bool ParseSource(const std::string& text, Source& source, std::string& error);

std::vector<uint8_t> WriteTemplatePack(const Source& source);
std::vector<uint8_t> WriteVisualPart(const Source& source);
// The water texts of a level (its list of water kinds and their templates)
// as (path below the data root with '/', text); none without water kinds.
std::vector<std::pair<std::string, std::string>> WriteWaterTexts(const Source& source, const std::string& level);

}  // namespace Kit::VisualLevel
