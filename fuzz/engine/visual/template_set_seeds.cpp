/*
 * Writes one template pack of three sets, appends five raw ids after it, and returns the result
 * both whole and cut short.
 */
#include <cstdint>
#include <vector>

#include "tools/template_pack/template_pack_writer.h"

using namespace Kit::TemplatePack;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Template walker;
  walker.id = 3;
  walker.name = "walker";
  walker.parts = {{"walk", 1, {"a.ani", "b.ani"}}};
  Template crate;
  crate.id = 5;
  crate.name = "crate";
  crate.parts = {{"hull", 0, {"hull.cpx"}}};
  crate.shapes = {{0, "wood", {0, 1, 0}, {1, 1, 1}, {}}};
  std::vector<uint8_t> seed = WritePack({{1, {walker}}, {3, {crate}}, {0, {crate}}});
  // Each id goes out low byte first, and 5 comes twice.
  for (const uint32_t id : {5u, 3u, 0xFFFFFFFFu, 5u, 7u}) {
    for (int shift = 0; shift < 32; shift += 8) seed.push_back(static_cast<uint8_t>(id >> shift));
  }
  // Leaves one byte of the last id's four.
  std::vector<uint8_t> cut(seed.begin(), seed.end() - 3);
  return {seed, cut};
}
