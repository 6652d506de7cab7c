/*
 * Serialises a level and its entity descriptions into byte vectors through the little-endian byte
 * writer of the logic part. A level goes out as version byte, visual part, entity records, states
 * and logic part, and the visual and logic parts are copied as ready-made bytes. The entity and
 * state helpers also serve the offset calculation, so the offsets follow the written layout.
 */
#include "tools/level_file/level_file_writer.h"

#include "tools/level_stream/level_stream_writer.h"

namespace Kit::LevelFile {

namespace {

void WriteEntities(LevelStream::CByteWriter& out, const Level& level) {
  out.U32(static_cast<uint32_t>(level.entities.size()));
  for (const EntityRecord& entity : level.entities) {
    out.U32(entity.description);
    for (float v : entity.position) out.F32(v);
    for (float v : entity.axes) out.F32(v);
    out.U32(entity.entityId);
    out.U32(entity.variant);
    out.U32(entity.timeOfDay);
    if (level.version >= 2) out.U8(entity.renderFlags);
  }
}

// The states are gathered in their own writer because their total byte count goes in front of
// them. Two states of 3 and 0 bytes give a count of 2 + 3 + 2 + 0 = 7.
void WriteStates(LevelStream::CByteWriter& out, const Level& level) {
  LevelStream::CByteWriter block;
  for (const std::vector<uint8_t>& state : level.states) {
    block.U16(static_cast<uint16_t>(state.size()));
    block.Bytes(state);
  }
  out.U32(static_cast<uint32_t>(block.GetBytes().size()));
  out.Bytes(block.GetBytes());
}

}  // namespace

std::vector<uint8_t> WriteLevel(const Level& level) {
  LevelStream::CByteWriter out;
  out.U8(level.version);
  out.Bytes(level.visualPart);
  WriteEntities(out, level);
  WriteStates(out, level);
  if (level.version != 0) out.Bytes(level.logicPart);
  return out.TakeBytes();
}

// The first part starts at 1, after the version byte. Entities and states are written again just
// to measure them. For version 0 the last two offsets are equal.
std::array<size_t, 5> PartOffsets(const Level& level) {
  LevelStream::CByteWriter entities;
  WriteEntities(entities, level);
  LevelStream::CByteWriter states;
  WriteStates(states, level);
  std::array<size_t, 5> at{};
  at[0] = 1;
  at[1] = at[0] + level.visualPart.size();
  at[2] = at[1] + entities.GetBytes().size();
  at[3] = at[2] + states.GetBytes().size();
  at[4] = at[3] + (level.version != 0 ? level.logicPart.size() : 0);
  return at;
}

std::vector<uint8_t> WriteDescriptions(const std::vector<NameRecord>& names,
                                       const std::vector<Description>& descriptions) {
  LevelStream::CByteWriter out;
  out.U8(1);
  out.U32(static_cast<uint32_t>(names.size()));
  for (const NameRecord& name : names) {
    out.U32(name.id);
    out.U8(name.flag);
    out.String(name.name);
  }
  out.U8(0);
  out.U32(static_cast<uint32_t>(descriptions.size()));
  for (const Description& description : descriptions) {
    out.U32(description.id);
    out.U8(description.kind);
    // A kind other than 0 ends here, after five bytes.
    if (description.kind != 0) continue;
    out.U8(0);
    out.U8(description.flag);
    out.String(description.name);
    out.U32(description.value);
    for (uint32_t id : description.templates) out.U32(id);
  }
  return out.TakeBytes();
}

}  // namespace Kit::LevelFile
