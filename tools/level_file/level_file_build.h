#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/level_file/level_file_writer.h"
#include "tools/level_stream/level_stream_writer.h"
#include "tools/visual_level/visual_level_source.h"

// A level file and its campaign's files built from a level's two text
// sources: the visual one (tools/visual_level) and the logic one
// (tools/level_stream).
namespace Kit::LevelFile {

struct Built {
  Level level;
  std::vector<Description> descriptions;
};

// Each distinct template set of the source's entities becomes a static
// description (ids from 1 in order of first use, named after the first of
// its templates), each entity a record of it; an entity with a resource
// gets a state that saves nothing.
Built BuildLevel(const VisualLevel::Source& visual, const LevelStream::LogicPart& logic);

// The level's source with the templates and ground materials of the
// campaign's other sources added, so that the campaign's pack and
// ground-material table hold them all. False with the reason when a
// template id of a kind is defined twice.
bool AddCampaignSources(VisualLevel::Source& level, const std::vector<VisualLevel::Source>& campaign,
                        std::string& error);

// Every file of the level and of its campaign below a data root, as (path
// with '/', bytes): "levels/" + levelFile, campaign + ".vtp", campaign +
// ".dsc", "configs/" + campaign + ".deg", the water texts under
// "configs/water/" and the ground textures under "textures/".
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteLevelFiles(const VisualLevel::Source& visual,
                                                                          const LevelStream::LogicPart& logic,
                                                                          const std::string& levelFile,
                                                                          const std::string& campaign);

}  // namespace Kit::LevelFile
