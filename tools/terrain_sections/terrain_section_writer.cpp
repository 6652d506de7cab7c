/*
 * Writes the ground material table as a byte vector of its own, and the parts of a terrain section
 * into a stream the caller supplies. WriteTerrain calls the part writers one after another with no
 * tag or length between them, so their order is part of the format. FlatPatch builds a patch whose
 * list sizes agree with its cell counts, ready for WritePatch.
 */
#include "tools/terrain_sections/terrain_section_writer.h"

namespace Kit::TerrainSections {

using LevelStream::CByteWriter;

std::vector<uint8_t> WriteGroundMaterials(const std::vector<GroundMaterial>& entries, bool bigEndian) {
  CByteWriter out(bigEndian);
  out.U32(static_cast<uint32_t>(entries.size()));
  for (const GroundMaterial& e : entries) {
    out.U32(e.kind);
    out.String(e.name);
    out.String(e.colourTexture);
    out.String(e.normalTexture);
    out.U32(e.left);
    out.U32(e.top);
    out.U32(e.width);
    out.U32(e.height);
    out.F32(e.sizeX);
    out.F32(e.sizeZ);
    // Taken from its own field and not worked out from normalTexture, so the caller keeps the two
    // in step.
    out.U8(e.hasNormal);
  }
  return out.TakeBytes();
}

void WritePatterns(CByteWriter& out, const std::vector<Pattern>& patterns) {
  out.U16(static_cast<uint16_t>(patterns.size()));
  for (const Pattern& p : patterns) {
    out.U16(p.colourTexture);
    out.U16(p.normalTexture);
    out.U16(p.maskTexture);
    out.F32(p.angle);
    out.F32(p.scaleU);
    out.F32(p.scaleV);
    out.String(p.physicsMaterial);
  }
}

void WritePatternTextures(CByteWriter& out, const std::vector<std::optional<std::string>>& textures) {
  out.U16(static_cast<uint16_t>(textures.size()));
  for (const auto& name : textures) {
    // An absent texture still takes its flag byte, so the entries after it keep their positions in
    // the list.
    out.U8(name ? 1 : 0);
    if (name) out.String(*name);
  }
}

void WriteLayerMasks(CByteWriter& out, const std::vector<std::vector<uint8_t>>& images,
                     const std::vector<LayerMaskPlacement>& placements) {
  out.U16(static_cast<uint16_t>(images.size()));
  for (const auto& image : images) {
    out.U32(static_cast<uint32_t>(image.size()));
    out.Bytes(image);
  }
  // Placements have their own count and need not match the images in number.
  out.U16(static_cast<uint16_t>(placements.size()));
  for (const LayerMaskPlacement& p : placements) {
    out.U16(p.texture);
    for (float v : p.rect) out.F32(v);
    out.U16(p.value1);
    out.U16(p.value2);
  }
}

namespace {

// The version decides the fields of a present placement: version 1 has idA and rectA, 2 adds
// rectB, and 3 adds idB between idA and rectA. With its flag byte a placement takes 21, 37 or 41
// bytes. An absent one is the flag alone, but still counts in the set's size.
void WriteLightMapSet(CByteWriter& out, uint8_t version, const std::vector<std::optional<LightMapPlacement>>& set) {
  out.U32(static_cast<uint32_t>(set.size()));
  for (const auto& placement : set) {
    out.U8(placement ? 1 : 0);
    if (!placement) continue;
    out.U32(placement->idA);
    if (version >= 3) out.U32(placement->idB);
    for (float v : placement->rectA) out.F32(v);
    if (version >= 2) {
      for (float v : placement->rectB) out.F32(v);
    }
  }
}

}  // namespace

void WriteLightMaps(CByteWriter& out, const LightMaps& lightMaps) {
  out.U8(lightMaps.version);
  // These versions have no set count. When there is no set at all, an empty one is written, so the
  // placement count of 0 that a reader expects is still there.
  if (lightMaps.version < 4) {
    static const std::vector<std::optional<LightMapPlacement>> kEmpty;
    WriteLightMapSet(out, lightMaps.version, lightMaps.sets.empty() ? kEmpty : lightMaps.sets.front());
    return;
  }
  out.U8(static_cast<uint8_t>(lightMaps.sets.size()));
  for (const auto& set : lightMaps.sets) WriteLightMapSet(out, lightMaps.version, set);
}

// Most lists here carry a count, but the four patterns and the heights do not. A reader has to
// work out the number of heights from columns and rows, so the list must hold (columns + 1) *
// (rows + 1) values or everything after it shifts.
void WritePatch(CByteWriter& out, const Patch& p) {
  out.U8(p.flags);
  out.U8(p.columns);
  out.U8(p.rows);
  for (float v : p.origin) out.F32(v);
  out.U32(p.layerMask);
  out.U8(static_cast<uint8_t>(p.lightMaps.size()));
  for (uint32_t index : p.lightMaps) out.U32(index);
  out.U16(p.heightBase);
  out.U16(p.further1);
  out.U16(p.further2);
  for (float v : p.boundsMin) out.F32(v);
  for (float v : p.boundsMax) out.F32(v);
  out.U8(p.detailLevel);
  out.U32(p.id);
  out.U32(static_cast<uint32_t>(p.neighbours.size()));
  for (uint32_t id : p.neighbours) out.U32(id);
  out.U32(static_cast<uint32_t>(p.border.size()));
  for (const BorderEntry& e : p.border) {
    out.U8(e.horizontalSlot);
    out.U8(e.row);
    out.U8(e.verticalSlot);
    out.U8(e.column);
  }
  out.U32(static_cast<uint32_t>(p.cellLayers.size()));
  out.Bytes(p.cellLayers);
  for (uint16_t index : p.patterns) out.U16(index);
  // Heights are raw little-endian bytes whatever the stream's byte order.
  for (int16_t h : p.heights) {
    // Going through unsigned keeps the two's complement bits and makes the shift well defined: -2
    // becomes 0xFFFE and goes out as FE FF.
    const auto u = static_cast<uint16_t>(h);
    out.Bytes({static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)});
  }
}

// Fields not set here keep the defaults of Patch, among them the flags, the detail level and the
// empty light map and neighbour lists.
Patch FlatPatch(uint32_t id, uint8_t columns, uint8_t rows, int16_t height, float cellSize, float heightRange,
                const std::array<float, 3>& origin) {
  Patch p;
  p.id = id;
  p.columns = columns;
  p.rows = rows;
  p.origin = origin;
  // A patch of 3 x 2 cells gets 2 * 3 + 2 * 2 = 10 entries, one of 3 x 0 gets 4. A default entry
  // has 255 in both slots.
  p.border.assign(rows == 0 ? columns + 1u : 2u * columns + 2u * rows, BorderEntry{});
  p.cellLayers.assign(size_t{columns} * rows, 0);
  // Heights sit at cell corners, one more than the cells each way: 3 x 2 cells need 4 * 3 = 12.
  p.heights.assign(size_t{columns + 1u} * (rows + 1u), height);
  // 32767 stands for the full height range: with a range of 100, height 32767 gives 100 and -32767
  // gives -100. Both bounds share this y because the patch is flat.
  const float y = static_cast<float>(height) * heightRange / 32767.0f;
  p.boundsMin = {origin[0], y, origin[2]};
  p.boundsMax = {origin[0] + cellSize * columns, y, origin[2] + cellSize * rows};
  return p;
}

// Pair keys and template ids are written as given, without a check that the lists hold them.
void WriteDecals(CByteWriter& out, const Decals& d) {
  out.U32(d.headerValue);
  out.U16(d.headerWord);
  out.U16(static_cast<uint16_t>(d.pairs.size()));
  for (const TexturePair& pair : d.pairs) {
    out.U32(pair.key);
    out.String(pair.colour);
    out.String(pair.normal);
  }
  out.U16(static_cast<uint16_t>(d.templates.size()));
  for (const DecalTemplate& t : d.templates) {
    out.U16(t.id);
    out.U8(t.kind);
    out.U32(t.pairKey);
    out.F32(t.sizeX);
    out.F32(t.sizeZ);
    for (float v : t.uv) out.F32(v);
    out.U8(t.normalFlag);
  }
  out.U16(static_cast<uint16_t>(d.decals.size()));
  for (const Decal& decal : d.decals) {
    out.U16(decal.templateId);
    out.U32(decal.layerMask);
    out.U32(decal.id);
    // This list fixes the order of the floats in the output. A new field of Decal is not written
    // until it is added here, and moving one changes the format.
    for (float v : {decal.angle, decal.scaleX, decal.scaleZ, decal.x, decal.z, decal.opacity, decal.low, decal.high,
                    decal.lightCentre, decal.lightWidth})
      out.F32(v);
    out.U32(decal.sortKey);
  }
}

void WriteTerrain(CByteWriter& out, const Terrain& t) {
  WritePatterns(out, t.patterns);
  WritePatternTextures(out, t.textures);
  WriteLayerMasks(out, t.maskImages, t.maskPlacements);
  WriteLightMaps(out, t.lightMaps);
  out.U32(static_cast<uint32_t>(t.patches.size()));
  // Patches follow each other without a length, so a reader finds the next one only by reading the
  // whole of the one before.
  for (const Patch& p : t.patches) WritePatch(out, p);
  WriteDecals(out, t.decals);
}

}  // namespace Kit::TerrainSections
