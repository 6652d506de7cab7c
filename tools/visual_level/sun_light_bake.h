#pragma once
// The sunlight of a level's ground baked into light maps. The terrain draws
// its ground lit by the ambient light, the nearby lamps and its light maps
// alone: the sun reaches the ground only through them, and so do the
// shadows of the static entities, whose shadow volumes in the game only
// keep the moving casters' shadows from darkening those a second time.
//
// The statement of the visual source that asks for it:
//
//   sunlightmaps VARIANT FIRST_ID SIZE R G B
//
// gives every terrain patch a SIZE x SIZE map (ids FIRST_ID + 1 on, in
// patch order) of the variant's sunlight on the ground, shadowed by the
// shadow models (the second template) of the level's entities, and all of
// them the one map FIRST_ID of the even light R G B (0-255) that the ground
// gets in the shade too. The maps are added to the variant's light maps
// and the patches' light-map placements when `BakeSunLight` runs, which
// reads the shadow models from the built data. Each lighting variant may
// have its statement (a night's moon beside a day's sun): the patches name
// their maps by id, so every variant's maps take the same ids, and the
// level's chosen variant decides which of them the ground is lit by.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/visual_level/visual_level_source.h"

namespace Kit::VisualLevel {

// The triangles of a model, in its own units.
struct Occluder {
  std::vector<std::array<float, 3>> points;
  std::vector<uint32_t> indices;
};

// Reads the model an asset name (as the templates give it) stands for;
// false with the reason.
using OccluderReader = std::function<bool(const std::string& asset, Occluder& occluder, std::string& error)>;

// Models below a data root: the first geometry chunk of the asset's file.
OccluderReader ModelsUnder(const std::string& dataRoot);

// The slots of an entity's templates: its resource, and the second resource
// that holds a static entity's shadow model.
inline constexpr size_t kResourceSlot = 0;
inline constexpr size_t kShadowSlot = 4;

// Appends the triangles of the models that the entity's template in `slot`
// names, placed in the world as the entity stands (scale, heading, position)
// and as the template places each part; nothing for a slot without a
// template. False with the reason, naming the asset and the entity, when a
// model cannot be read.
bool PlaceEntityModels(const Source& source, const Entity& entity, size_t slot, const OccluderReader& models,
                       std::vector<std::array<std::array<float, 3>, 3>>& triangles, std::string& error);

// Bakes what the source's sunlightmaps statements ask for (nothing without
// one); false with the reason, naming the model, when a shadow model cannot
// be read.
bool BakeSunLight(Source& source, const OccluderReader& models, std::string& error);

// The sunlight falling on one point of the ground with the normal given,
// 0 to 1 of the sun's colour: the share of four rays towards the sun (from
// the corners of a square of side `spread` around the point) that no
// triangle stops, times the cosine of the sun's angle to the normal.
float SunlitShare(const std::array<float, 3>& point, const std::array<float, 3>& normal,
                  const std::array<float, 3>& towardsSun, float spread,
                  const std::vector<std::array<std::array<float, 3>, 3>>& triangles);

}  // namespace Kit::VisualLevel
