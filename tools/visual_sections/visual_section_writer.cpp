/*
 * Turns the plain structs of a level's visual part into bytes, each function appending to the
 * writer it is handed. WriteVisualPart is the way in for a whole part and fixes the order of the
 * sections. No tag or length is put between them here, so order and field widths are part of the
 * format. A section without content still takes its place, with its counts at zero.
 */
#include "tools/visual_sections/visual_section_writer.h"

#include "tools/level_stream/ambient_section_writer.h"

namespace Kit::VisualSections {

namespace {

void WriteList(LevelStream::CByteWriter& out, const std::vector<uint32_t>& list) {
  out.U32(static_cast<uint32_t>(list.size()));
  for (uint32_t value : list) out.U32(value);
}

}  // namespace

void WriteHeightfield(LevelStream::CByteWriter& out, const Heightfield& section) {
  out.U32(section.columns);
  out.U32(section.rows);
  out.F32(section.origin[0]);
  out.F32(section.origin[1]);
  out.F32(section.extent[0]);
  out.F32(section.extent[1]);
  out.U32(static_cast<uint32_t>(section.heights.size()));
  for (float height : section.heights) out.F32(height);
}

void WriteWaterScene(LevelStream::CByteWriter& out, const WaterScene& section) {
  out.U8(section.version);
  out.U32(static_cast<uint32_t>(section.records.size()));
  for (const WaterRecord& r : section.records) {
    out.U32(r.key);
    out.U16(r.templateId);
    out.U8(r.cellsA);
    out.U8(r.cellsB);
    out.F32(r.cellSize);
    // Version 3 passes both tests and gets the three zero floats as well as the kind byte; version
    // 2 gets just the floats, version 4 just the kind.
    if (section.version <= 3)
      for (int i = 0; i < 3; ++i) out.F32(0.0f);
    if (section.version >= 3) out.U8(r.kind);
    // The scene node: version, position, axes, local box, flags, shadow length.
    out.U8(2);
    for (float v : r.position) out.F32(v);
    const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float v : axes) out.F32(v);
    for (float v : r.localBox) out.F32(v);
    out.U32(r.nodeFlags);
    out.F32(0.0f);
    out.U8(r.waterVersion);
    // Older water parts end in this branch: a zero word, then the texture scale for version 2.
    // Without the continue, version 2 would write its scale a second time below. From version 3
    // the fields add up: 3 has the scale, 4 adds the first light map, 5 the second.
    if (r.waterVersion < 3) {
      out.U32(0);
      if (r.waterVersion == 2)
        for (float v : r.textureScale) out.F32(v);
      continue;
    }
    for (float v : r.textureScale) out.F32(v);
    if (r.waterVersion >= 4) {
      for (float v : r.lightMap0) out.F32(v);
      out.U32(static_cast<uint32_t>(r.lightMapId0));
    }
    if (r.waterVersion >= 5) {
      for (float v : r.lightMap1) out.F32(v);
      out.U32(static_cast<uint32_t>(r.lightMapId1));
    }
  }
  // One texture serves the whole section, after the last record. When it is empty, a size of 0 is
  // still written.
  if (section.version >= 2) {
    out.U32(static_cast<uint32_t>(section.environment.size()));
    out.Bytes(section.environment);
  }
}

void WriteEmptyLightScene(LevelStream::CByteWriter& out) {
  out.U8(0);   // lighting environments
  out.U32(0);  // parameters
  out.U32(0);  // light instances
}

// Five bytes in all: version 1 is below the limit at which WriteWaterScene adds an environment
// size, so nothing follows the count.
void WriteEmptyWaterScene(LevelStream::CByteWriter& out) {
  out.U8(1);   // the version without an environment texture
  out.U32(0);  // instances
}

// The counts differ in width, so each must keep its type as well as its place; together they take
// 29 bytes.
void WriteEmptyTerrain(LevelStream::CByteWriter& out) {
  out.U16(0);  // patterns
  out.U16(0);  // pattern textures
  out.U16(0);  // layer-mask textures
  out.U16(0);  // layer-mask placements
  out.U8(1);   // light-map placements, first version: one set
  out.U32(0);
  out.U32(0);  // patches
  out.U32(0);  // decals: header value, header word, pairs, templates, decals
  out.U16(0);
  out.U16(0);
  out.U16(0);
  out.U16(0);
}

void WriteEmptyVolumeFX(LevelStream::CByteWriter& out) { WriteVolumeFX(out, {}); }

// Both counts come before the first template, and a template likewise gives its four list counts
// together ahead of the values. Groups differ: there WriteList puts each count directly before its
// own list.
void WriteVolumeFX(LevelStream::CByteWriter& out, const VolumeFX& section) {
  out.U32(static_cast<uint32_t>(section.templates.size()));
  out.U32(static_cast<uint32_t>(section.instances.size()));
  for (const VolumeFXTemplate& t : section.templates) {
    out.String(t.name);
    out.U16(t.typeCode);
    out.U8(t.slicing);
    out.U16(t.slices);
    out.U32(t.layerMask);
    out.U32(static_cast<uint32_t>(t.vectors.size()));
    out.U32(static_cast<uint32_t>(t.scalars.size()));
    out.U32(static_cast<uint32_t>(t.words.size()));
    out.U32(static_cast<uint32_t>(t.strings.size()));
    for (const auto& v : t.vectors)
      for (float value : v) out.F32(value);
    for (float value : t.scalars) out.F32(value);
    for (uint32_t value : t.words) out.U32(value);
    for (const std::string& value : t.strings) out.String(value);
  }
  for (const VolumeFXInstance& i : section.instances) {
    out.String(i.templateName);
    out.U32(i.id);
    out.String(i.name);
    for (float value : i.position) out.F32(value);
    for (float value : i.axes) out.F32(value);
    for (float value : i.size) out.F32(value);
  }
}

void WriteGroups(LevelStream::CByteWriter& out, const Groups& section) {
  out.U32(section.version);
  out.U32(static_cast<uint32_t>(section.records.size()));
  for (const GroupRecord& record : section.records) {
    out.U32(record.value);
    out.String(record.name);
    WriteList(out, record.entityIds);
    WriteList(out, record.patchIds);
    WriteList(out, record.furtherLists[0]);
    // A list above the section's version is left out even when filled: at version 2 a record holds
    // four lists and furtherLists[2] is dropped.
    if (section.version >= 2) WriteList(out, record.furtherLists[1]);
    if (section.version >= 3) WriteList(out, record.furtherLists[2]);
  }
}

void WriteVisualPart(LevelStream::CByteWriter& out, const VisualPart& part) {
  WriteHeightfield(out, part.heightfield);
  // No else is needed, as the given bytes are empty exactly when the empty section is written.
  if (part.lightSceneSection.empty()) WriteEmptyLightScene(out);
  out.Bytes(part.lightSceneSection);
  // Without records, the version and environment set in part.water are not used.
  if (part.water.records.empty()) WriteEmptyWaterScene(out);
  else WriteWaterScene(out, part.water);
  out.Bytes(part.ambientSection.empty() ? LevelStream::WriteAmbientSection({}, {}) : part.ambientSection);
  if (part.terrainSection.empty()) WriteEmptyTerrain(out);
  else out.Bytes(part.terrainSection);
  WriteVolumeFX(out, part.volumes);
  WriteGroups(out, part.groups);
}

}  // namespace Kit::VisualSections
