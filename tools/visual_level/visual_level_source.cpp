/*
 * Reads the line-based text of a visual level into a `Source` and turns a `Source` into the bytes
 * and texts of the built level. `ParseSource` keeps at most one block open (template, entity,
 * water kind or volume effect) and hands each line to it; outside a block, light and terrain
 * statements go to their own parsers, and checks that need the whole text run after the last line.
 * Light maps are kept beside the environments, index by index, until `WriteVisualPart` joins them.
 * The `sunlightmaps` statements are only recorded here, so `BakeSunLight` must run before writing
 * for their maps to be included.
 */
#include "tools/visual_level/visual_level_source.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <sstream>

#include "tools/kit_files/source_lines.h"

namespace Kit::VisualLevel {

namespace {

// These tables turn the words of the source into the codes kept in its records. A word that is not
// in its table makes the statement fail.
const std::map<std::string, uint8_t> kKinds = {
    {"resource", 0}, {"animation", 1}, {"effect", 2}, {"physic", 3}, {"shadow", 4}};
const std::map<std::string, uint8_t> kShapes = {{"box", 0}, {"sphere", 1}, {"capsule", 2}};
const std::map<std::string, uint8_t> kActors = {{"static", 0}, {"dynamic", 1}, {"kinematic", 2}};
const std::map<std::string, uint16_t> kVolumeMaterials = {{"color", 0x434D}, {"texture", 0x5432}, {"fog", 0x5646}};

// Stops at the first value that does not read, with the values before it already stored, so a
// caller must treat the target as spoiled on false.
template <class T>
bool ReadAll(std::istringstream& in, T* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!(in >> values[i])) return false;
  }
  return true;
}

// `out` keeps its former value when the word is unknown.
bool Lookup(const std::map<std::string, uint8_t>& table, const std::string& word, uint8_t& out) {
  const auto found = table.find(word);
  if (found == table.end()) return false;
  out = found->second;
  return true;
}

// Identifiers may be written -1 for none.
bool ReadId(std::istringstream& in, uint32_t& id) {
  // Read as a wider signed number so that both -1 and the full 32-bit range pass. -1 is stored as
  // 0xFFFFFFFF, the same as writing 4294967295; -2 is refused.
  long long value = 0;
  if (!(in >> value) || value < -1 || value > 0xFFFFFFFFll) return false;
  id = static_cast<uint32_t>(value);
  return true;
}

// One statement of a volume-effect block: a parameter by index. The lists
// grow to the highest index given.
bool ReadVolumeParameter(const std::string& word, std::istringstream& in, VisualSections::VolumeFXTemplate& volume) {
  size_t index = 0;
  if (!(in >> index) || index >= 13) return false;
  // Grows the list only when needed and returns the place to write. `scalar 4 0.5` on an empty
  // list makes five entries, the first four with default values.
  const auto fit = [index](auto& list) {
    if (list.size() <= index) list.resize(index + 1);
    return &list[index];
  };
  if (word == "vector") return static_cast<bool>(ReadAll(in, fit(volume.vectors)->data(), 3));
  // The narrower limit is tested before `fit` runs, so a refused index does not lengthen the list.
  // The limits are 0 to 12 for vectors, 0 to 9 for scalars and 0 to 3 for strings.
  if (word == "scalar") return index < 10 && static_cast<bool>(in >> *fit(volume.scalars));
  // A string value is a single word, as reading stops at white space.
  if (word == "string") return index < 4 && static_cast<bool>(in >> *fit(volume.strings));
  return false;
}

const std::map<std::string, size_t> kLightStates = {{"high", 0}, {"base", 1}, {"low", 2}};

// The light-scene statements; false with the expected form in `error`.
bool ParseLightStatement(const std::string& word, std::istringstream& in, Source& source, std::string& error) {
  LightScene::Section& lights = source.lights;
  if (word == "light-environment") {
    LightScene::Environment environment;
    // Read into an unsigned and narrowed after the range check: the stream would read a uint8_t as
    // one character, so "3" would become the character's code.
    unsigned variant = 0;
    if (!(in >> variant >> environment.flags) || variant > 7 || !ReadAll(in, environment.colors[0].data(), 3) ||
        !ReadAll(in, environment.colors[2].data(), 3)) {
      error = "light-environment VARIANT(0-7) FLAGS AMBIENT_R G B SUN_R G B";
      return false;
    }
    environment.variant = static_cast<uint8_t>(variant);
    lights.environments.push_back(environment);
    // Each environment gets its block of light maps at the same index. `lightmap`, the sun bake
    // and `WriteVisualPart` depend on the two lists staying in step.
    source.lightMaps.emplace_back();
    return true;
  }
  // The rest of a variant's environment: the sun's direction, the second
  // ambient colour, the fog and the environment textures.
  if (word == "light-sun" || word == "light-ambient2" || word == "light-fog" || word == "light-textures") {
    // These statements complete an environment that an earlier line made. The pointer leads into
    // the list, so it must not be kept past this call: the next `light-environment` may move the
    // entries.
    unsigned variant = 0;
    LightScene::Environment* environment = nullptr;
    if (in >> variant) {
      for (auto& candidate : lights.environments)
        if (candidate.variant == variant) environment = &candidate;
    }
    if (environment == nullptr) {
      error = word + ": no light-environment of that variant before it";
      return false;
    }
    bool read = false;
    if (word == "light-sun") {
      read = ReadAll(in, environment->vectors[0].data(), 3);
    } else if (word == "light-ambient2") {
      read = ReadAll(in, environment->colors[1].data(), 3);
    } else if (word == "light-fog") {
      // The two pairs fill the first two components of their vectors, and the third keeps its
      // default.
      read = ReadAll(in, environment->vectors[1].data(), 2) && ReadAll(in, environment->vectors[2].data(), 2) &&
             ReadAll(in, environment->colors[3].data(), 3);
    } else {
      // Texture 1 has no place in the statement and keeps its default.
      read = static_cast<bool>(in >> environment->textures[0] >> environment->textures[2] >> environment->textures[3]);
    }
    if (!read) {
      error =
          "light-sun VARIANT X Y Z | light-ambient2 VARIANT R G B | light-fog VARIANT NEAR FAR A B R G B | "
          "light-textures VARIANT CUBE SLOT10 SLOT11";
      return false;
    }
    return true;
  }
  if (word == "light-parameter") {
    LightScene::Parameter parameter;
    // Read as unsigned for the same reason as the variant: these fields are one byte wide.
    unsigned wave = 0;
    unsigned spot = 0;
    if (!(in >> parameter.name >> wave >> spot >> parameter.variantMask >> parameter.frequency >>
          parameter.amplitude) ||
        wave > 255 || spot > 1) {
      error = "light-parameter NAME WAVE SPOT(0 or 1) VARIANT_MASK FREQUENCY AMPLITUDE";
      return false;
    }
    parameter.wave = static_cast<uint8_t>(wave);
    parameter.spot = static_cast<uint8_t>(spot);
    lights.parameters.push_back(parameter);
    return true;
  }
  if (word == "light-state") {
    std::string which;
    LightScene::LightState state;
    // When no word can be read, the empty name is looked up, is not in the table and ends in the
    // same error as an unknown state.
    const auto found = kLightStates.find(in >> which ? which : "");
    // A state belongs to the latest `light-parameter`. The test for an empty list must come first,
    // as back() below needs an element.
    if (lights.parameters.empty() || found == kLightStates.end() || !ReadAll(in, state.color.data(), 3) ||
        !(in >> state.range >> state.coneA >> state.coneB)) {
      error = "light-state high|base|low R G B RANGE CONE_A CONE_B, after a light-parameter";
      return false;
    }
    // Giving the same state again replaces the earlier one.
    lights.parameters.back().states[found->second] = state;
    return true;
  }
  if (word == "light") {
    LightScene::Instance instance;
    std::string parameter;
    if (!(in >> instance.name >> parameter) || !ReadAll(in, instance.position.data(), 3) ||
        !(in >> instance.rangeScale >> instance.secondRange)) {
      error = "light NAME PARAMETER X Y Z RANGE_SCALE SECOND_RANGE";
      return false;
    }
    const auto named = std::find_if(lights.parameters.begin(), lights.parameters.end(),
                                    [&](const LightScene::Parameter& p) { return p.name == parameter; });
    if (named == lights.parameters.end()) {
      error = "no light-parameter \"" + parameter + "\" before this light";
      return false;
    }
    // The light refers to its parameter by position, so the parameters must keep their order from
    // here on: a light naming the third parameter stores 2. Of several with one name, the first is
    // taken.
    instance.parameter = static_cast<uint16_t>(named - lights.parameters.begin());
    lights.instances.push_back(instance);
    return true;
  }
  if (word == "lightmap") {
    unsigned variant = 0;
    LightScene::LightMap map;
    uint32_t size = 0;
    LightScene::Vec3 color;
    if (!(in >> variant >> map.id) || !ReadAll(in, map.box.data(), 6) || !(in >> size) ||
        !ReadAll(in, color.data(), 3) || size == 0 || size % 4 != 0 || size > 1024) {
      error = "lightmap VARIANT ID MIN_X MIN_Y MIN_Z MAX_X MAX_Y MAX_Z SIZE(a multiple of 4) R G B";
      return false;
    }
    // Finds the position of the variant's environment, which is also that of its block in
    // `source.lightMaps`.
    size_t index = 0;
    while (index < lights.environments.size() && lights.environments[index].variant != variant) ++index;
    if (index == lights.environments.size()) {
      error = "no light-environment " + std::to_string(variant) + " before this light map";
      return false;
    }
    if (!LightScene::EncodeImage(LightScene::LightPoolPixels(size, color), size, size, 4, 0, map.image, error))
      return false;
    // The map is added only once its image is encoded, so a failure leaves the block unchanged.
    source.lightMaps[index].maps.push_back(map);
    return true;
  }
  // Only records the request. Whether the variant has an environment is checked by `BakeVariant`,
  // so this line may stand before its `light-environment`. FIRST_ID stops at 0xFFFFFF00 because
  // the bake adds 1 and the patch's index to it in 32 bits: at that limit, the patch with index
  // 254 gets 0xFFFFFFFF.
  if (word == "sunlightmaps") {
    SunLightMaps request;
    unsigned variant = 0;
    if (!(in >> variant >> request.firstId >> request.size) || !ReadAll(in, request.shade.data(), 3) || variant > 7 ||
        request.size == 0 || request.size % 4 != 0 || request.size > 1024 || request.firstId > 0xFFFFFF00u) {
      error = "sunlightmaps VARIANT FIRST_ID SIZE(a multiple of 4) R G B";
      return false;
    }
    request.variant = static_cast<uint8_t>(variant);
    // After a request for variant 0 with FIRST_ID 100 and SIZE 64, one for variant 1 must repeat
    // 100 and 64, and a second one for variant 0 is refused.
    for (const SunLightMaps& earlier : source.sunLightMaps) {
      // The patches name their maps by id whatever the variant: every
      // variant's maps take the same ids and size.
      if (earlier.variant == request.variant || earlier.firstId != request.firstId || earlier.size != request.size) {
        error = "sunlightmaps: once for each variant, with the FIRST_ID and SIZE of the first";
        return false;
      }
    }
    source.sunLightMaps.push_back(request);
    return true;
  }
  // Reached by words that merely begin with "light", since `ParseSource` sends them all here.
  error = "\"" + word + "\" is not a statement";
  return false;
}

}  // namespace

bool ParseSource(const std::string& text, Source& source, std::string& error) {
  int number = 0;
  // At most one of these four is set: the open block. They point into the source's lists, which is
  // sound because the lines of a block never add to the list that holds it, and "end" clears them
  // before another block can begin.
  TemplatePack::Template* templ = nullptr;
  Entity* entity = nullptr;
  WaterKind* waterKind = nullptr;
  VisualSections::VolumeFXTemplate* volume = nullptr;
  // Uses the current line number by reference, so each failure names the line being read.
  const auto fail = [&](const std::string& reason) {
    error = LineError(number, reason);
    return false;
  };
  for (const SourceLine& line : ReadSourceLines(text)) {
    number = line.number;
    std::istringstream in(line.text);
    std::string word;
    in >> word;
    if (word == "end") {
      if (templ == nullptr && entity == nullptr && waterKind == nullptr && volume == nullptr)
        return fail("\"end\" outside a block");
      templ = nullptr;
      entity = nullptr;
      waterKind = nullptr;
      volume = nullptr;
      continue;
    }
    // Open blocks are served before the general statements. This is why blocks do not nest: an
    // `entity` line inside a template is refused as an unknown template statement.
    if (volume != nullptr) {
      if (!ReadVolumeParameter(word, in, *volume)) return fail("vector I X Y Z | scalar I VALUE | string I TEXT");
      continue;
    }
    if (waterKind != nullptr) {
      Water::TemplateLine templateLine{word, {}};
      for (float value; in >> value;) templateLine.values.push_back(value);
      // The loop also stops at a word that is no number, and then text is left over: "KEY 1 2 x"
      // fails here, while "KEY 1 2" has reached the end. The keyword itself is not checked.
      if (!in.eof()) return fail("a water template line is KEYWORD and numbers");
      waterKind->text.lines.push_back(templateLine);
      continue;
    }
    if (templ != nullptr) {
      if (word == "part") {
        TemplatePack::Part part;
        int mode = 0;
        if (!(in >> part.name >> mode) || mode < 0 || mode > 255) return fail("part NAME MODE ASSET ...");
        part.mode = static_cast<uint8_t>(mode);
        // Takes the rest of the line, so a part may name several assets or none.
        for (std::string asset; in >> asset;) part.assets.push_back(asset);
        templ->parts.push_back(part);
      } else if (word == "transform") {
        // Sets the position alone; the axes keep their default. The part is matched by name later,
        // so it may be defined after its transform.
        TemplatePack::PartTransform transform;
        if (!(in >> transform.part) || !ReadAll(in, transform.position.data(), 3)) return fail("transform PART X Y Z");
        templ->transforms.push_back(transform);
      } else if (word == "shape") {
        TemplatePack::Shape shape;
        std::string kind;
        if (!(in >> kind) || !Lookup(kShapes, kind, shape.type) || !(in >> shape.material) ||
            !ReadAll(in, shape.position.data(), 3) || !ReadAll(in, shape.size.data(), 3)) {
          return fail("shape box|sphere|capsule MATERIAL PX PY PZ SX SY SZ");
        }
        templ->shapes.push_back(shape);
      } else if (word == "actor") {
        std::string kind;
        if (!(in >> kind) || !Lookup(kActors, kind, templ->actorKind)) return fail("actor static|dynamic|kinematic");
      } else {
        return fail("\"" + word + "\" is not a template statement");
      }
      continue;
    }
    if (entity != nullptr) {
      if (word == "templates") {
        // Every slot must be given, in order, with -1 for a slot without a template.
        for (uint32_t& id : entity->templates) {
          if (!ReadId(in, id)) return fail("templates RESOURCE ANIMATION EFFECT PHYSIC SECOND");
        }
      } else if (word == "position") {
        if (!ReadAll(in, entity->position.data(), 3)) return fail("position X Y Z");
      } else if (word == "heading") {
        if (!(in >> entity->heading)) return fail("heading RADIANS");
      } else if (word == "variant") {
        if (!(in >> entity->variant)) return fail("variant N");
      } else if (word == "scale") {
        // Written as "not above 0" so that NaN fails too; infinity needs the separate test.
        if (!(in >> entity->scale) || !(entity->scale > 0.0f) || !std::isfinite(entity->scale))
          return fail("scale FACTOR (above 0)");
      } else if (word == "flags") {
        unsigned flags = 0;
        if (!(in >> flags) || flags > 255) return fail("flags N (0 to 255)");
        entity->levelFlags = static_cast<uint8_t>(flags);
      } else if (word == "static") {
        entity->isStatic = true;
      } else {
        return fail("\"" + word + "\" is not an entity statement");
      }
      continue;
    }
    if (word == "heightfield") {
      auto& field = source.part.heightfield;
      if (!(in >> field.columns >> field.rows) || !ReadAll(in, field.origin.data(), 2) ||
          !ReadAll(in, field.extent.data(), 2)) {
        return fail("heightfield COLUMNS ROWS ORIGIN_X ORIGIN_Z EXTENT_X EXTENT_Z");
      }
    } else if (word == "heights") {
      // Heights may be spread over many lines, each adding to the list. Reading stops at the first
      // word that is no number, and the total is compared with the grid after the last line.
      for (float height; in >> height;) source.part.heightfield.heights.push_back(height);
    } else if (word == "template") {
      std::string kindName;
      uint8_t kind = 0;
      TemplatePack::Template added;
      if (!(in >> kindName) || !Lookup(kKinds, kindName, kind) || !(in >> added.id >> added.name)) {
        return fail("template resource|animation|effect|physic|shadow ID NAME");
      }
      // Templates of one kind share a group, made when the kind first appears, so the groups stand
      // in the order of first use and not of the codes.
      TemplatePack::Group* group = nullptr;
      for (auto& existing : source.templates) group = existing.kind == kind ? &existing : group;
      if (group == nullptr) group = &source.templates.emplace_back(TemplatePack::Group{kind, {}});
      templ = &group->templates.emplace_back(added);
    } else if (word == "entity") {
      Entity added;
      if (!(in >> added.id)) return fail("entity ID");
      entity = &source.entities.emplace_back(added);
    } else if (word == "waterkind") {
      WaterKind added;
      // The name becomes a file name: letters, digits, '_' and '-' only.
      if (!(in >> added.id >> added.name) || added.id < 0 || added.id > 0xFFFF ||
          added.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
              std::string::npos) {
        return fail("waterkind ID NAME (NAME of letters, digits, '_' and '-')");
      }
      // With '.' and '/' excluded from the name, the path that `WriteWaterTexts` builds stays a
      // single file directly in configs/water.
      waterKind = &source.waterKinds.emplace_back(added);
    } else if (word == "water") {
      VisualSections::WaterRecord record;
      unsigned kind = 0, columns = 0, rows = 0;
      if (!(in >> record.key >> kind >> columns >> rows >> record.cellSize) ||
          !ReadAll(in, record.position.data(), 3) || kind > 0xFFFF || columns == 0 || columns > 255 || rows == 0 ||
          rows > 255 || !(record.cellSize > 0.0f)) {
        return fail("water KEY KIND COLUMNS ROWS CELL X Y Z (1 to 255 cells each way)");
      }
      record.templateId = static_cast<uint16_t>(kind);
      record.cellsA = static_cast<uint8_t>(columns);
      record.cellsB = static_cast<uint8_t>(rows);
      const float width = static_cast<float>(columns) * record.cellSize;
      const float depth = static_cast<float>(rows) * record.cellSize;
      // The surface runs from the position towards +x and -z, and its box reaches 1 below it. With
      // 10 columns and 4 rows of cells of size 2, the box is (0, -1, -8) to (20, 0, 0).
      record.localBox = {0.0f, -1.0f, -depth, width, 0.0f, 0.0f};
      source.part.water.records.push_back(record);
    } else if (word.rfind("light", 0) == 0 || word == "sunlightmaps") {
      // The light parser gives only the reason; the line number is put before it here.
      if (!ParseLightStatement(word, in, source, error)) return fail(error);
    } else if (word == "group") {
      VisualSections::GroupRecord record;
      if (!(in >> record.name)) return fail("group NAME ID ... [patches ID ...]");
      // The ids go to the entities until the word "patches" switches the target. A second
      // "patches" is taken as an id and fails.
      std::vector<uint32_t>* ids = &record.entityIds;
      for (std::string token; in >> token;) {
        if (token == "patches" && ids == &record.entityIds) {
          ids = &record.patchIds;
          continue;
        }
        // This stream hides the line number within the loop only; `fail` still uses the outer one.
        // The test for the end of the token refuses ids such as "12a".
        std::istringstream number(token);
        uint32_t id = 0;
        if (!(number >> id) || !number.eof()) return fail("group NAME ID ... [patches ID ...]");
        ids->push_back(id);
      }
      source.part.groups.records.push_back(record);
    } else if (word == "volumefx") {
      VisualSections::VolumeFXTemplate added;
      std::string material;
      unsigned slicing = 0;
      unsigned slices = 0;
      const bool read = static_cast<bool>(in >> added.name >> material >> slicing >> slices >> added.layerMask);
      const auto code = kVolumeMaterials.find(material);
      if (!read || code == kVolumeMaterials.end() || slicing > 255 || slices > 0xFFFF) {
        return fail("volumefx NAME color|texture|fog SLICING SLICES MASK");
      }
      // The code and the two counts are stored only after the range checks, as the record's fields
      // are narrower than the values read.
      added.typeCode = code->second;
      added.slicing = static_cast<uint8_t>(slicing);
      added.slices = static_cast<uint16_t>(slices);
      volume = &source.part.volumes.templates.emplace_back(added);
    } else if (word == "volume") {
      VisualSections::VolumeFXInstance added;
      if (!(in >> added.id >> added.templateName) || !ReadAll(in, added.position.data(), 3) ||
          !ReadAll(in, added.size.data(), 3)) {
        return fail("volume ID TEMPLATE X Y Z SX SY SZ [HEADING]");
      }
      // The instance's name is made from its id. The template is kept by name and not looked up
      // here, so the `volumefx` block may follow later.
      added.name = "volume_" + std::to_string(added.id);
      // A heading turns the box about the vertical axis.
      if (float heading = 0.0f; in >> heading) {
        // Without a heading, the default axes stay. A heading of 0 gives the unit axes, and a
        // quarter turn gives (0, 0, -1), (0, 1, 0), (1, 0, 0).
        const float c = std::cos(heading);
        const float s = std::sin(heading);
        added.axes = {c, 0, -s, 0, 1, 0, s, 0, c};
      }
      source.part.volumes.instances.push_back(added);
    } else {
      // The terrain parser has two answers: false for a statement of its own that is malformed,
      // and `known` left false for a word that is not one of its statements.
      bool known = false;
      std::string reason;
      if (!ParseTerrainStatement(word, in, source.terrain, known, reason)) return fail(reason);
      if (!known) return fail("\"" + word + "\" is not a statement");
    }
  }
  // The checks from here on concern the whole text, so their errors name its last line.
  number = LastLineNumber(text);
  if (templ != nullptr || entity != nullptr || waterKind != nullptr || volume != nullptr)
    return fail("a block has no \"end\"");
  const auto& field = source.part.heightfield;
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and match an empty list.
  // A 3 x 2 field needs 6 heights; a source without a heightfield passes if its default size is 0
  // and it gives no heights.
  if (uint64_t{field.columns} * field.rows != field.heights.size()) {
    return fail("the heightfield has " + std::to_string(field.heights.size()) + " heights for " +
                std::to_string(field.columns) + " x " + std::to_string(field.rows));
  }
  if (std::string reason; !CheckTerrain(source.terrain, reason)) return fail(reason);
  return true;
}

std::vector<uint8_t> WriteTemplatePack(const Source& source) { return TemplatePack::WritePack(source.templates); }

std::vector<uint8_t> WriteVisualPart(const Source& source) {
  LevelStream::CByteWriter out;
  // Works on a copy, so the source is not changed and can be written again.
  VisualSections::VisualPart part = source.part;
  part.terrainSection = WriteTerrainSection(source.terrain);
  // The light section is set only when there is an environment or a parameter. Lights need no test
  // of their own, as each one names an earlier parameter.
  if (!source.lights.environments.empty() || !source.lights.parameters.empty()) {
    LightScene::Section lights = source.lights;
    // The blocks are rebuilt from `source.lightMaps`, in the order of the environments. Maps that
    // have not been added by now, such as those of the sun bake, are left out.
    lights.blocks.clear();
    for (const LightScene::LightMapBlock& block : source.lightMaps)
      lights.blocks.push_back(LightScene::LightMapBlockBytes(block));
    part.lightSceneSection = LightScene::LightSceneBytes(lights);
  }
  VisualSections::WriteVisualPart(out, part);
  return out.TakeBytes();
}

// Returns pairs of a relative path and its text: one text for each water kind, then the level's
// list of them. A level without water kinds gets no list either.
std::vector<std::pair<std::string, std::string>> WriteWaterTexts(const Source& source, const std::string& level) {
  std::vector<std::pair<std::string, std::string>> texts;
  if (source.waterKinds.empty()) return texts;
  std::vector<Water::ConfigEntry> entries;
  for (const WaterKind& kind : source.waterKinds) {
    // The list names each kind's text by its bare file name, while the pair's path includes the
    // folder; the two must be changed together.
    entries.push_back({kind.id, kind.name, kind.name + ".txt"});
    texts.emplace_back("configs/water/" + kind.name + ".txt", Water::WriteTemplate(kind.text));
  }
  texts.emplace_back("configs/water/" + level + ".txt", Water::WriteConfig(entries));
  return texts;
}

}  // namespace Kit::VisualLevel
