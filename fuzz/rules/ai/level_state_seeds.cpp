#include <cstdint>
#include <vector>

#include "tests/rules/ai/level_instance_fixture.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  level_instance_test::CLevelWorld world;
  auto empty = world.Start();
  if (!empty) return seeds;
  seeds.push_back(world.Save(*empty));
  empty.reset();
  auto fight = world.Start();
  world.Populate(*fight);
  for (int i = 0; i < 120; ++i) fight->Update(1.0f / 60.0f);
  const std::vector<uint8_t> saved = world.Save(*fight);
  seeds.push_back(saved);
  // Older blocks: version 1 without vehicles, doors and AI records, version 3
  // without doors. The version byte follows the level description (a 6-byte
  // header, "data\", "Dry_Hills.lvl" and the centre).
  constexpr size_t kVersionAt = 6 + 4 + 5 + 4 + 13 + 12;
  for (uint8_t version : {1, 3}) {
    std::vector<uint8_t> older = saved;
    older[kVersionAt] = version;
    seeds.push_back(older);
  }
  return seeds;
}
