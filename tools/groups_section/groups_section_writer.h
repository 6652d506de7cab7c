#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"

// Writer of the "Groups" section of a level's visual part.
namespace Kit::GroupsSection {

struct Group {
  uint32_t value = 0;
  std::string name;
  std::vector<uint32_t> entities;
  std::vector<uint32_t> patches;
  std::vector<uint32_t> third, fourth, fifth;  // the fourth from version 2, the fifth from 3
};

void WriteGroups(LevelStream::CByteWriter& out, uint32_t version, const std::vector<Group>& groups);

}  // namespace Kit::GroupsSection
