/*
 * Turns ambient sound templates and their placed instances into one section's bytes. Both counts
 * come first, then the templates with their channels nested inside, then the instances. An
 * instance refers to its template by name, and that name is written without checking that such a
 * template exists.
 */
#include "tools/level_stream/ambient_section_writer.h"

#include "tools/level_stream/level_stream_writer.h"

namespace Kit::LevelStream {

void WriteAmbientChannel(CByteWriter& w, const AmbientChannelRecord& c) {
  w.U8(0xAB);  // reserved
  w.U32(c.flags);
  w.F32(c.volume);
  w.F32(c.minDistance);
  w.F32(c.maxDistance);
  w.F32(c.intervalMin);
  w.F32(c.intervalMax);
  w.U8(c.selection);
  w.U8(c.position);
  w.U8(static_cast<uint8_t>(c.entries.size()));
  for (const auto& [weight, name] : c.entries) {
    w.F32(weight);
    w.String(name);
  }
}

std::vector<uint8_t> WriteAmbientSection(const std::vector<AmbientTemplateRecord>& templates,
                                         const std::vector<AmbientInstanceRecord>& instances) {
  CByteWriter w;
  w.U32(static_cast<uint32_t>(templates.size()));
  w.U32(static_cast<uint32_t>(instances.size()));
  for (const AmbientTemplateRecord& t : templates) {
    w.U8(t.hasTag ? 1 : 0);
    w.F32(t.radius);
    w.String(t.name);
    // The flag byte that announces the tag stands before the radius and name, while the tag itself
    // follows them and is left out when the flag is 0.
    if (t.hasTag) w.U32(t.tag);
    w.U8(static_cast<uint8_t>(t.channels.size()));
    for (const AmbientChannelRecord& c : t.channels) WriteAmbientChannel(w, c);
  }
  for (const AmbientInstanceRecord& i : instances) {
    w.U32(i.tag);
    w.String(i.name);
    w.String(i.templateName);
    for (const float coordinate : i.position) w.F32(coordinate);
    w.F32(i.scale);
  }
  return w.TakeBytes();
}

}  // namespace Kit::LevelStream
