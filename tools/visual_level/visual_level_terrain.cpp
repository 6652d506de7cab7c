/*
 * Turns the terrain lines of a level's text into terrain data, then into bytes and texture files.
 * The parser takes one statement at a time and appends what it reads to a shared TerrainSource, so
 * statement order matters where one names a texture declared by another. References that may point
 * forward, from patches to patterns and from decals to templates, wait for the check that runs
 * over the finished source. The writers only read that source and draw their images from colours
 * and a repeatable scatter, so equal text gives equal pixels.
 */
#include "tools/visual_level/visual_level_terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/dds/dds_writer.h"

namespace Kit::VisualLevel {

namespace {

// Takes exactly six hex digits, so "ff8000" becomes 255, 128, 0 in red, green, blue order. The
// digits are checked before std::stoul because that function would throw on text that is no number
// and accept a leading sign. On failure the colour keeps its old value.
bool ReadColour(std::istringstream& in, std::array<uint8_t, 3>& colour) {
  std::string text;
  if (!(in >> text) || text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  const unsigned long value = std::stoul(text, nullptr, 16);
  colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return true;
}

// The index is the number a pattern stores. It also fits terrain.terrain.textures, because the
// texture statement appends to both lists together. With duplicate names the first one wins; -1
// means none.
int32_t TextureIndex(const TerrainSource& terrain, const std::string& name) {
  for (size_t i = 0; i < terrain.textures.size(); ++i)
    if (terrain.textures[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// Unlike TextureIndex this also looks through the decal textures, after the ground ones. The
// pointer goes into one of the two vectors, so it holds only until a texture is added to that
// vector.
const GroundTexture* FindTexture(const TerrainSource& terrain, const std::string& name) {
  for (const auto* list : {&terrain.textures, &terrain.decalTextures}) {
    for (const GroundTexture& texture : *list)
      if (texture.name == name) return &texture;
  }
  return nullptr;
}

// A fixed scatter of 0..1 per texel, the same on every run.
float Mottle(uint32_t x, uint32_t y) {
  // Unsigned arithmetic wraps by definition, which keeps the hash the same on every platform. The
  // low 8 bits divided by 255 give 256 steps with both 0 and 1 included; texel 0, 0 hashes to 0
  // and yields exactly 0.
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 255u) / 255.0f;
}

// Expects four bytes per texel in blue, green, red, alpha order, row by row, and adds the mip
// chain itself.
std::vector<uint8_t> Dds32(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgra) {
  Dds::Texture texture;
  texture.width = width;
  texture.height = height;
  texture.levels = {Dds::BuildMipChain(bgra, width, height)};
  return Dds::WriteDds(texture);
}

}  // namespace

// Handles one statement whose first word has already been taken from the stream. A word that is
// not a terrain statement returns true with known set to false, so the caller must look at known
// before it counts the line as handled. False means a known statement that could not be read, with
// the reason filled in.
bool ParseTerrainStatement(const std::string& word, std::istringstream& in, TerrainSource& terrain, bool& known,
                           std::string& reason) {
  known = true;
  namespace TS = TerrainSections;
  if (word == "texture") {
    GroundTexture texture;
    // The name becomes a file name: letters, digits, '_' and '-' only.
    if (!(in >> texture.name >> texture.size) || texture.size < 1 || texture.size > 1024 ||
        texture.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
            std::string::npos ||
        !ReadColour(in, texture.first) || !ReadColour(in, texture.second)) {
      reason = "texture NAME SIZE RRGGBB RRGGBB (name of letters, digits, '_' and '-'; size 1 to 1024)";
      return false;
    }
    terrain.textures.push_back(texture);
    // Keeps this list in step with terrain.textures, since patterns use one index for both.
    terrain.terrain.textures.emplace_back(texture.name);
  } else if (word == "decaltexture") {
    GroundTexture texture;
    texture.spot = true;
    if (!(in >> texture.name >> texture.size) || texture.size < 4 || texture.size > 1024 ||
        texture.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") !=
            std::string::npos ||
        !ReadColour(in, texture.first)) {
      reason = "decaltexture NAME SIZE RRGGBB (name of letters, digits, '_' and '-'; size 4 to 1024)";
      return false;
    }
    // A spot has a single colour; its variation comes from the alpha drawn in WriteGroundTextures.
    // Decal textures stay out of the terrain's texture list, so a pattern cannot name one.
    texture.second = texture.first;
    terrain.decalTextures.push_back(texture);
  } else if (word == "cubetexture" || word == "flattexture") {
    SceneTexture texture;
    texture.cube = word == "cubetexture";
    bool read = static_cast<bool>(in >> texture.name >> texture.size) && texture.size >= 1 && texture.size <= 1024 &&
                texture.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
                    std::string::npos;
    // A cube reads three colours of six digits, top, horizon and bottom; a flat texture reads one
    // of eight digits. The loop ends at the first colour that fails.
    for (int i = 0; read && i < (texture.cube ? 3 : 1); ++i) {
      std::array<uint8_t, 3> rgb{};
      std::string text;
      if (!texture.cube && (in >> text) && text.size() == 8 &&
          text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
        const unsigned long value = std::stoul(text, nullptr, 16);
        // Alpha comes first in the text but is stored last: "80ff0000" becomes red 255, green 0,
        // blue 0, alpha 128.
        texture.colours[0] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 24)};
        continue;
      }
      // A flat texture gets here only when its eight digits did not match, so read turns false. A
      // cube colour is stored with full alpha.
      read = texture.cube && ReadColour(in, rgb);
      texture.colours[static_cast<size_t>(i)] = {rgb[0], rgb[1], rgb[2], 255};
    }
    if (!read) {
      reason = "cubetexture NAME SIZE TOP HORIZON BOTTOM | flattexture NAME SIZE AARRGGBB";
      return false;
    }
    terrain.sceneTextures.push_back(texture);
  } else if (word == "groundmaterial") {
    TS::GroundMaterial material;
    std::string colour;
    std::string normal;
    unsigned kind = 0;
    if (!(in >> material.name >> colour >> normal >> material.sizeX >> material.sizeZ)) {
      reason = "groundmaterial NAME COLOUR NORMAL SIZE_X SIZE_Z [KIND]";
      return false;
    }
    // The kind is optional: without it the material keeps its default, and values above 1 are
    // lowered to 1.
    if (in >> kind) material.kind = std::min(kind, 1u);
    const GroundTexture* image = FindTexture(terrain, colour);
    // A "-" stands for no normal texture, so only a real name is looked up.
    if (image == nullptr || (normal != "-" && FindTexture(terrain, normal) == nullptr)) {
      reason = "groundmaterial: its textures must be named by texture or decaltexture statements before it";
      return false;
    }
    material.colourTexture = colour + ".dds";
    material.normalTexture = normal != "-" ? normal + ".dds" : std::string();
    material.hasNormal = normal != "-" ? 1 : 0;
    // The material takes its pixel size from the colour image alone, which is square; the normal
    // texture may differ in size.
    material.width = material.height = image->size;
    terrain.groundMaterials.push_back(material);
  } else if (word == "pattern") {
    std::string names[3];
    TS::Pattern pattern;
    float scale = 1.0f;
    if (!(in >> names[0] >> names[1] >> names[2] >> scale >> pattern.angle)) {
      reason = "pattern COLOUR NORMAL MASK SCALE ANGLE [MATERIAL]";
      return false;
    }
    in >> pattern.physicsMaterial;
    // The three names fill the colour, normal and mask slots in this order, and each must belong
    // to an earlier texture statement.
    uint16_t* slots[3] = {&pattern.colourTexture, &pattern.normalTexture, &pattern.maskTexture};
    for (int i = 0; i < 3; ++i) {
      const int32_t index = TextureIndex(terrain, names[i]);
      if (index < 0) {
        reason = "pattern: no texture \"" + names[i] + "\" before it";
        return false;
      }
      *slots[i] = static_cast<uint16_t>(index);
    }
    pattern.scaleU = pattern.scaleV = scale;
    terrain.terrain.patterns.push_back(pattern);
  } else if (word == "layermask") {
    if (!(in >> terrain.layerMaskWidth >> terrain.layerMaskHeight) || terrain.layerMaskWidth < 1 ||
        terrain.layerMaskHeight < 1 || terrain.layerMaskWidth > 1024 || terrain.layerMaskHeight > 1024) {
      reason = "layermask WIDTH HEIGHT V ... (sides 1 to 1024)";
      return false;
    }
    // A later layermask statement replaces the earlier one. Reading stops at the end of the line
    // or at the first word that is not a number, and the count check below then decides whether
    // enough values came.
    terrain.layerMask.clear();
    for (unsigned value; in >> value;) {
      if (value > 255) {
        reason = "layermask values are 0 to 255";
        return false;
      }
      terrain.layerMask.push_back(static_cast<uint8_t>(value));
    }
    if (terrain.layerMask.size() != size_t{terrain.layerMaskWidth} * terrain.layerMaskHeight) {
      reason = "layermask needs WIDTH x HEIGHT values";
      return false;
    }
  } else if (word == "patch") {
    uint32_t id = 0;
    unsigned columns = 0, rows = 0;
    float x = 0, z = 0;
    int height = 0;
    std::array<unsigned, 4> patterns{};
    if (!(in >> id >> columns >> rows >> x >> z >> height >> patterns[0] >> patterns[1] >> patterns[2] >>
          patterns[3]) ||
        columns < 1 || rows < 1 || (columns + 1) * (rows + 1) > 1681 || height < std::numeric_limits<int16_t>::min() ||
        height > std::numeric_limits<int16_t>::max()) {
      reason = "patch ID COLUMNS ROWS X Z HEIGHT P0 P1 P2 P3 (at most 41 x 41 samples)";
      return false;
    }
    TS::Patch patch = TS::FlatPatch(id, static_cast<uint8_t>(columns), static_cast<uint8_t>(rows),
                                    static_cast<int16_t>(height), kTerrainCellSize, kTerrainHeightRange, {x, 0, z});
    // Clamping before the narrowing keeps a large number from wrapping onto a low, existing
    // pattern: 65536 would become 0, but is stored as 65535 and left for CheckTerrain to judge.
    // The patterns may be declared after the patch, so they are not looked up here.
    for (size_t i = 0; i < 4; ++i) patch.patterns[i] = static_cast<uint16_t>(std::min(patterns[i], 65535u));
    // The patch's own index serves as its mask number, because WriteTerrainSection makes one
    // placement per patch in the same order. Reordering or removing patches later would break that
    // link.
    patch.layerMask = static_cast<uint32_t>(terrain.terrain.patches.size());
    terrain.terrain.patches.push_back(patch);
  } else if (word == "decalpair") {
    TS::TexturePair pair;
    if (!(in >> pair.key >> pair.colour >> pair.normal)) {
      reason = "decalpair KEY COLOUR NORMAL";
      return false;
    }
    if (pair.normal == "-") pair.normal.clear();
    terrain.terrain.decals.pairs.push_back(pair);
  } else if (word == "decaltemplate") {
    TS::DecalTemplate decalTemplate;
    unsigned kind = 0;
    if (!(in >> decalTemplate.id >> decalTemplate.pairKey >> decalTemplate.sizeX >> decalTemplate.sizeZ)) {
      reason = "decaltemplate ID KEY SIZE_X SIZE_Z [KIND]";
      return false;
    }
    // Read through an unsigned because extracting into a uint8_t would take a single character,
    // turning the digit 1 into 49.
    if (in >> kind) decalTemplate.kind = static_cast<uint8_t>(std::min(kind, 1u));
    terrain.terrain.decals.templates.push_back(decalTemplate);
  } else if (word == "decal") {
    TS::Decal decal;
    if (!(in >> decal.templateId >> decal.x >> decal.z >> decal.angle >> decal.scaleX >> decal.scaleZ >>
          decal.opacity >> decal.sortKey)) {
      reason = "decal TEMPLATE X Z ANGLE SCALE_X SCALE_Z OPACITY SORT_KEY";
      return false;
    }
    // Every lighting variant shows it.
    decal.layerMask = 0xFFFFFFFFu;
    // Ids count from 1 in statement order.
    decal.id = static_cast<uint32_t>(terrain.terrain.decals.decals.size() + 1);
    terrain.terrain.decals.decals.push_back(decal);
  } else {
    known = false;
  }
  return true;
}

// Meant for the time after the last statement, when forward references can be resolved. It stops
// at the first problem and reports only that one.
bool CheckTerrain(const TerrainSource& terrain, std::string& reason) {
  const auto& t = terrain.terrain;
  for (const auto& patch : t.patches) {
    for (uint16_t pattern : patch.patterns) {
      if (pattern >= t.patterns.size()) {
        reason =
            "patch " + std::to_string(patch.id) + " names pattern " + std::to_string(pattern) + ", which is not there";
        return false;
      }
    }
  }
  // A mask is required only when there are patches; without them WriteTerrainSection writes
  // nothing and never uses it.
  if (!t.patches.empty() && terrain.layerMask.empty()) {
    reason = "the patches need a layermask";
    return false;
  }
  for (const auto& decal : t.decals.decals) {
    const bool found = std::any_of(t.decals.templates.begin(), t.decals.templates.end(),
                                   [&](const auto& templ) { return templ.id == decal.templateId; });
    if (!found) {
      reason = "a decal names template " + std::to_string(decal.templateId) + ", which is not there";
      return false;
    }
  }
  return true;
}

// Without patches the result is empty, not a section with zero patches. The work is done on a
// copy, so the source stays as parsed and can be written again.
std::vector<uint8_t> WriteTerrainSection(const TerrainSource& source) {
  if (source.terrain.patches.empty()) return {};
  TerrainSections::Terrain terrain = source.terrain;
  // The layer mask lies over the box of all patches; each patch gets the
  // part above it.
  float minX = terrain.patches[0].origin[0], maxX = minX, minZ = terrain.patches[0].origin[2], maxZ = minZ;
  for (const auto& patch : terrain.patches) {
    minX = std::min(minX, patch.origin[0]);
    minZ = std::min(minZ, patch.origin[2]);
    maxX = std::max(maxX, patch.origin[0] + patch.columns * kTerrainCellSize);
    maxZ = std::max(maxZ, patch.origin[2] + patch.rows * kTerrainCellSize);
  }
  const float width = maxX - minX, depth = maxZ - minZ;
  std::vector<uint8_t> bgra;
  // The mask value goes into the red channel, third in the blue, green, red, alpha order.
  for (uint8_t value : source.layerMask) bgra.insert(bgra.end(), {0, 0, value, 255});
  terrain.maskImages = {Dds32(source.layerMaskWidth, source.layerMaskHeight, bgra)};
  terrain.maskPlacements.clear();
  for (const auto& patch : terrain.patches) {
    TerrainSections::LayerMaskPlacement placement;
    const float farZ = patch.origin[2] + patch.rows * kTerrainCellSize;
    // The first two numbers are the patch's share of the whole box, the last two its offset within
    // it. The z offset is measured back from maxZ, so the mask's zero edge lies at the far side.
    // Two equal patches side by side along x get 0.5, 1, 0, 0 and 0.5, 1, 0.5, 0.
    placement.rect = {patch.columns * kTerrainCellSize / width, patch.rows * kTerrainCellSize / depth,
                      (patch.origin[0] - minX) / width, (maxZ - farZ) / depth};
    terrain.maskPlacements.push_back(placement);
  }
  LevelStream::CByteWriter out;
  TerrainSections::WriteTerrain(out, terrain);
  return out.TakeBytes();
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteSceneTextures(const TerrainSource& terrain) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const SceneTexture& texture : terrain.sceneTextures) {
    Dds::Texture dds;
    dds.width = dds.height = texture.size;
    dds.cube = texture.cube;
    const uint32_t n = texture.size;
    // Faces in the order +x, -x, +y, -y, +z, -z; a texel's height on the
    // unit cube picks its colour between top, horizon and bottom.
    for (int face = 0; face < (texture.cube ? 6 : 1); ++face) {
      std::vector<uint8_t> bgra;
      for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
          std::array<uint8_t, 4> colour = texture.colours[0];
          if (texture.cube) {
            // Samples at texel centres, from the top row down: with n = 4 the first row gives v =
            // 0.75 and the last -0.75.
            const float v = 1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
            const float u = 2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(n) - 1.0f;
            float up = v;
            if (face == 2) up = 1.0f;
            if (face == 3) up = -1.0f;
            const float length = std::sqrt(1.0f + u * u + v * v);
            // Dividing by the length turns the cube position into a direction, which makes the
            // faces meet without a seam: a corner gives 1 / sqrt(3), about 0.577, on the top face
            // and on the side faces alike.
            const float height = (face == 2 || face == 3) ? up / length : v / length;
            const auto& top = texture.colours[0];
            const auto& middle = texture.colours[1];
            const auto& bottom = texture.colours[2];
            const auto& far = height >= 0.0f ? top : bottom;
            // The blend reaches the full top or bottom colour at a height of 2/3, before straight
            // up or down. A height of 0.5 gives t = 0.75, and the horizon itself keeps the middle
            // colour.
            const float t = std::min(std::fabs(height) * 1.5f, 1.0f);
            for (size_t c = 0; c < 3; ++c)
              colour[c] = static_cast<uint8_t>(middle[c] + (far[c] - middle[c]) * t + 0.5f);
          }
          bgra.insert(bgra.end(), {colour[2], colour[1], colour[0], colour[3]});
        }
      }
      dds.levels.push_back(Dds::BuildMipChain(bgra, n, n));
    }
    files.emplace_back(texture.name, Dds::WriteDds(dds));
  }
  return files;
}

std::vector<uint8_t> WriteGroundMaterialTable(const TerrainSource& terrain) {
  return TerrainSections::WriteGroundMaterials(terrain.groundMaterials);
}

// Returns the ground textures first, then the decal textures, each under its bare name; the ".dds"
// that ground materials refer to is not part of it.
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteGroundTextures(const TerrainSource& terrain) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::vector<GroundTexture> all = terrain.textures;
  all.insert(all.end(), terrain.decalTextures.begin(), terrain.decalTextures.end());
  for (const GroundTexture& texture : all) {
    std::vector<uint8_t> bgra;
    if (texture.spot) {
      // Opaque in the middle, clear at the rim, a little ragged.
      const float half = static_cast<float>(texture.size) * 0.5f;
      for (uint32_t y = 0; y < texture.size; ++y) {
        for (uint32_t x = 0; x < texture.size; ++x) {
          const float dx = (static_cast<float>(x) + 0.5f - half) / half;
          const float dy = (static_cast<float>(y) + 0.5f - half) / half;
          // Full strength up to 0.6 of the radius, then a linear fall to 0 at the rim: a distance
          // of 0.8 gives 0.5. The corners lie beyond 1 and would go negative without the clamp.
          const float edge = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * 2.5f, 0.0f, 1.0f);
          // The scatter takes away up to a quarter, so alpha in the middle runs from 191 to 255.
          const float alpha = edge * (0.75f + 0.25f * Mottle(x, y));
          // The colour is written even where alpha is 0, so smoothing across the rim does not mix
          // in another colour.
          for (int c = 2; c >= 0; --c) bgra.push_back(texture.first[static_cast<size_t>(c)]);
          bgra.push_back(static_cast<uint8_t>(alpha * 255.0f + 0.5f));
        }
      }
      files.emplace_back(texture.name, Dds32(texture.size, texture.size, bgra));
      continue;
    }
    for (uint32_t y = 0; y < texture.size; ++y) {
      for (uint32_t x = 0; x < texture.size; ++x) {
        const float t = Mottle(x, y);
        for (int c = 2; c >= 0; --c) {
          const size_t k = static_cast<size_t>(c);
          // The result lies between the two colours and is never negative, so adding 0.5 before
          // the cast rounds to nearest. From 100 to 200 with t = 0.5 it gives 150.
          bgra.push_back(static_cast<uint8_t>(texture.first[k] + (texture.second[k] - texture.first[k]) * t + 0.5f));
        }
        bgra.push_back(255);
      }
    }
    files.emplace_back(texture.name, Dds32(texture.size, texture.size, bgra));
  }
  return files;
}

}  // namespace Kit::VisualLevel
