/*
 * Writes the same two groups as versions 1 and 3. The name building_inn matches the prefix the
 * target searches for, while trees does not and has no members.
 */
#include <cstdint>
#include <vector>

#include "tools/groups_section/groups_section_writer.h"

using namespace Kit;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  GroupsSection::Group building;
  building.name = "building_inn";
  building.entities = {1, 2};
  building.patches = {3};
  building.fifth = {9};
  GroupsSection::Group other;
  other.name = "trees";
  for (uint32_t version : {1u, 3u}) {
    LevelStream::CByteWriter out;
    GroupsSection::WriteGroups(out, version, {building, other});
    seeds.push_back(out.TakeBytes());
  }
  return seeds;
}
