/*
 * Builds three starting inputs with the description writer: empty lists, one record with one
 * description, and two records with three descriptions, the last repeating id 1.
 */
#include <cstdint>
#include <vector>

#include "tools/level_file/level_file_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::LevelFile::Description crate;
  crate.id = 1;
  crate.name = "crate";
  crate.templates = {2, ~0u, ~0u, ~0u, 4};
  Kit::LevelFile::Description other = crate;
  other.id = 9;
  other.kind = 3;
  return {Kit::LevelFile::WriteDescriptions({}, {}), Kit::LevelFile::WriteDescriptions({{1, 0, "crates"}}, {crate}),
          Kit::LevelFile::WriteDescriptions({{1, 1, "a"}, {2, 0, "b"}}, {crate, other, crate})};
}
