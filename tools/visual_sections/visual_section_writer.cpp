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

void WriteEmptyLightScene(LevelStream::CByteWriter& out) {
  out.U8(0);   // lighting environments
  out.U32(0);  // parameters
  out.U32(0);  // light instances
}

void WriteEmptyWaterScene(LevelStream::CByteWriter& out) {
  out.U8(1);   // the version without an environment texture
  out.U32(0);  // instances
}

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

void WriteEmptyVolumeFX(LevelStream::CByteWriter& out) {
  out.U32(0);  // templates
  out.U32(0);  // instances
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
    if (section.version >= 2) WriteList(out, record.furtherLists[1]);
    if (section.version >= 3) WriteList(out, record.furtherLists[2]);
  }
}

void WriteVisualPart(LevelStream::CByteWriter& out, const VisualPart& part) {
  WriteHeightfield(out, part.heightfield);
  WriteEmptyLightScene(out);
  WriteEmptyWaterScene(out);
  out.Bytes(part.ambientSection.empty() ? LevelStream::WriteAmbientSection({}, {}) : part.ambientSection);
  WriteEmptyTerrain(out);
  WriteEmptyVolumeFX(out);
  WriteGroups(out, part.groups);
}

}  // namespace Kit::VisualSections
