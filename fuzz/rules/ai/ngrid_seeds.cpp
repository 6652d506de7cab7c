/*
 * Produces four grid files: one without cells, one with a single cell, one with an empty and a
 * repeated cell, and a shortened copy of the second.
 */
#include <cstdint>
#include <vector>

#include "tools/ngrid/ngrid_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::NGridPoint point;
  point.flags = 1;
  point.position[0] = 115.0f;
  point.position[2] = 95.0f;
  point.sectors[0] = {{-1.5707964f, 1.5707964f}};
  // The second pair ends below its start, from 2.0 to -3.0.
  point.sectors[2] = {{0.0f, 1.0471976f}, {2.0f, -3.0f}};
  Kit::NGridCell first{12, {point, point}};
  Kit::NGridCell empty{13, {}};
  Kit::NGridCell repeated{12, {point}};
  std::vector<std::vector<uint8_t>> seeds(4);
  Kit::WriteNGrid({}, seeds[0]);
  Kit::WriteNGrid({first}, seeds[1]);
  Kit::WriteNGrid({first, empty, repeated}, seeds[2]);
  seeds[3] = seeds[1];
  seeds[3].resize(seeds[3].size() - 3);
  return seeds;
}
