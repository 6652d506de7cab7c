/*
 * Builds two template packs as starting inputs, one with mixed sections and one empty.
 */
#include <cstdint>
#include <vector>

#include "tools/template_pack/template_pack_writer.h"

using namespace Kit::TemplatePack;

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Template house;
  house.id = 7;
  house.name = "house";
  // The name a is used by two parts, so a lookup by name meets a duplicate.
  house.parts = {{"a", 0, {"wall.msh"}}, {"b", 1, {"x", "y"}}, {"a", 2, {"roof.msh"}}};
  house.transforms = {{"b", {1, 2, 3}, {0, 1, 0, -1, 0, 0, 0, 0, 1}}};
  Template crate;
  crate.id = 8;
  crate.name = "crate";
  crate.parts = {{"hull", 0, {"hull.cpx"}}};
  crate.shapes = {{0, "wood", {0, 1, 0}, {1, 1, 1}, {0, 0.5f, 0}},
                  {1, "wood", {}, {1, 1, 1}, {}},
                  {2, "metal", {}, {1, 0.2f, 0.5f}, {}}};
  Template spark;
  spark.id = 9;
  spark.name = "spark";
  spark.parts = {{"p", 0, {"spark.eff"}}};
  // The house is written under both 0 and 4 and the spark under both 2 and 1, which repeats their
  // ids within the pack.
  return {WritePack({{0, {house}}, {4, {house}}, {3, {crate}}, {2, {spark}}, {1, {spark}}}), WritePack({})};
}
