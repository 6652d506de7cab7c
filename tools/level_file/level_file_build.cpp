/*
 * Assembles a level and its campaign's files in memory as pairs of relative path and bytes,
 * leaving the disk to the caller. BuildLevel turns visual entities into records that refer to
 * shared descriptions by id, and WriteLevelFiles serialises both along with the packs, tables,
 * texts and textures of the same source. AddCampaignSources has to run first if other sources are
 * to contribute, since it merges them into that source.
 */
#include "tools/level_file/level_file_build.h"

#include <algorithm>
#include <cmath>

namespace Kit::LevelFile {

namespace {

// The first match in any group wins, whatever the group's kind; an unknown id gives "entity"
// instead of an error.
std::string TemplateName(const VisualLevel::Source& visual, uint32_t id) {
  for (const auto& group : visual.templates) {
    for (const auto& templ : group.templates)
      if (templ.id == id) return templ.name;
  }
  return "entity";
}

}  // namespace

Built BuildLevel(const VisualLevel::Source& visual, const LevelStream::LogicPart& logic) {
  Built built;
  built.level.visualPart = VisualLevel::WriteVisualPart(visual);
  built.level.logicPart = LevelStream::WriteLogicPart(logic);
  for (const VisualLevel::Entity& entity : visual.entities) {
    // Entities with equal template lists share one description. Order counts, so {5, 7} and {7, 5}
    // make two.
    const auto same = [&](const Description& d) { return d.templates == entity.templates; };
    auto found = std::find_if(built.descriptions.begin(), built.descriptions.end(), same);
    if (found == built.descriptions.end()) {
      Description description;
      // Ids run from 1 in order of first use, so description n sits at index n - 1.
      description.id = static_cast<uint32_t>(built.descriptions.size() + 1);
      description.templates = entity.templates;
      const auto first =
          std::find_if(entity.templates.begin(), entity.templates.end(), [](uint32_t id) { return id != ~0u; });
      // ~0u marks an unused slot; {~0u, 5} is named after template 5.
      description.name = first != entity.templates.end() ? TemplateName(visual, *first) : "entity";
      built.descriptions.push_back(description);
      // push_back may move the vector, so the iterator is taken again.
      found = built.descriptions.end() - 1;
    }
    EntityRecord record;
    record.description = found->id;
    record.position = entity.position;
    const float k = entity.scale;
    // The scale is folded into sine and cosine: heading 0 and scale 2 give 2 on the diagonal and 0
    // elsewhere.
    const float c = std::cos(entity.heading) * k;
    const float s = std::sin(entity.heading) * k;
    // The turn about y the visual world makes of a heading, row by row, each
    // axis as long as the entity's scale.
    record.axes = {c, 0.0f, s, 0.0f, k, 0.0f, -s, 0.0f, c};
    record.entityId = entity.id;
    record.variant = entity.variant;
    record.renderFlags = entity.levelFlags;
    built.level.entities.push_back(record);
    // States stay parallel to entities, one for each. Only slot 0 decides between a single zero
    // byte and an empty state.
    built.level.states.push_back(entity.templates[0] != ~0u ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});
  }
  return built;
}

// Merges in place and stops at the first clash; what was merged before it stays in level, so use
// the result only after true.
bool AddCampaignSources(VisualLevel::Source& level, const std::vector<VisualLevel::Source>& campaign,
                        std::string& error) {
  for (const VisualLevel::Source& source : campaign) {
    for (const TemplatePack::Group& group : source.templates) {
      auto same = std::find_if(level.templates.begin(), level.templates.end(),
                               [&](const TemplatePack::Group& g) { return g.kind == group.kind; });
      if (same == level.templates.end()) {
        level.templates.push_back({group.kind, {}});
        same = level.templates.end() - 1;
      }
      for (const TemplatePack::Template& templ : group.templates) {
        // An id has to be unique only within its kind. Templates added from earlier sources are in
        // this list too, so clashes between campaign sources are also found.
        const bool taken = std::any_of(same->templates.begin(), same->templates.end(),
                                       [&](const TemplatePack::Template& t) { return t.id == templ.id; });
        if (taken) {
          error = "template " + std::to_string(templ.id) + " (" + templ.name + ") is defined twice";
          return false;
        }
        same->templates.push_back(templ);
      }
    }
    // Appended after the level's own, so materials already there keep their positions.
    level.terrain.groundMaterials.insert(level.terrain.groundMaterials.end(), source.terrain.groundMaterials.begin(),
                                         source.terrain.groundMaterials.end());
  }
  return true;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteLevelFiles(const VisualLevel::Source& visual,
                                                                          const LevelStream::LogicPart& logic,
                                                                          const std::string& levelFile,
                                                                          const std::string& campaign) {
  const Built built = BuildLevel(visual, logic);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.emplace_back("levels/" + levelFile, WriteLevel(built.level));
  files.emplace_back(campaign + ".vtp", VisualLevel::WriteTemplatePack(visual));
  // The descriptions must come from the same BuildLevel run as the level, because its records hold
  // their ids.
  files.emplace_back(campaign + ".dsc", WriteDescriptions({}, built.descriptions));
  files.emplace_back("configs/" + campaign + ".deg", VisualLevel::WriteGroundMaterialTable(visual.terrain));
  for (const auto& [name, text] : VisualLevel::WriteWaterTexts(visual, campaign))
    files.emplace_back(name, std::vector<uint8_t>(text.begin(), text.end()));
  // Texture names get their folder and extension here, while water text names are used as
  // returned.
  for (const auto& [name, bytes] : VisualLevel::WriteGroundTextures(visual.terrain))
    files.emplace_back("textures/" + name + ".dds", bytes);
  for (const auto& [name, bytes] : VisualLevel::WriteSceneTextures(visual.terrain))
    files.emplace_back("textures/" + name + ".dds", bytes);
  return files;
}

}  // namespace Kit::LevelFile
