/*
 * Writes a version and a group count, then each group's value, name and id lists, each list led by
 * its own length.
 */
#include "tools/groups_section/groups_section_writer.h"

namespace Kit::GroupsSection {

namespace {

void List(LevelStream::CByteWriter& out, const std::vector<uint32_t>& ids) {
  out.U32(static_cast<uint32_t>(ids.size()));
  for (uint32_t id : ids) out.U32(id);
}

}  // namespace

void WriteGroups(LevelStream::CByteWriter& out, uint32_t version, const std::vector<Group>& groups) {
  out.U32(version);
  out.U32(static_cast<uint32_t>(groups.size()));
  for (const Group& g : groups) {
    out.U32(g.value);
    out.String(g.name);
    List(out, g.entities);
    List(out, g.patches);
    List(out, g.third);
    // With version 1 a group ends after its third list.
    if (version >= 2) List(out, g.fourth);
    if (version >= 3) List(out, g.fifth);
  }
}

}  // namespace Kit::GroupsSection
