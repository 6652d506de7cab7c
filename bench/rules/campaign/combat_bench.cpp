// A frame of the combat state's neighbour look-ups: every character asks
// who stands within 40 units of it (how perception and re-planning ask),
// through the combat's grid rebuilt once per frame, against the obvious
// scan over every character for each question.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/campaign/combat.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace combat_bench {

constexpr float kRadius = 40.0f;

void Populate(tactical_fixtures::CTacticalWorld& world, int32_t count) {
  for (int32_t id = 0; id < count; ++id) {
    const float x = static_cast<float>((id * 37) % 197) + 1.0f;
    const float z = static_cast<float>((id * 61) % 193) + 3.0f;
    world.AddCharacter(id, "c" + std::to_string(id), id % 3, CMatVector3(x, 0.0f, z));
  }
}

void CombatOursRadius(benchmark::State& state) {
  tactical_fixtures::CTacticalWorld world;
  Populate(world, static_cast<int32_t>(state.range(0)));
  std::vector<Logic::KS::CPlayer*> found;
  for (auto _ : state) {
    world.combat->Update(0.0f, true);
    world.log.clear();
    size_t total = 0;
    for (const auto& [id, player] : world.combat->GetPlayers()) {
      found.clear();
      world.combat->QueryPlayersInRadius(player->GetPosition(), kRadius, found, Logic::KS::CCombat::kGridMaskAll,
                                         Logic::KS::CSideFilter{}, 0);
      total += found.size();
    }
    benchmark::DoNotOptimize(total);
  }
}

void CombatBaseRadius(benchmark::State& state) {
  tactical_fixtures::CTacticalWorld world;
  Populate(world, static_cast<int32_t>(state.range(0)));
  std::vector<Logic::KS::CPlayer*> found;
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& [id, player] : world.combat->GetPlayers()) {
      found.clear();
      const CMatVector3 centre = player->GetPosition();
      for (const auto& [otherId, other] : world.combat->GetPlayers()) {
        if ((other->GetPosition() - centre).Length() < kRadius) found.push_back(other.get());
      }
      total += found.size();
    }
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace combat_bench

BENCHMARK(combat_bench::CombatOursRadius)->Name("ours/combat_radius_frame")->Arg(200);
BENCHMARK(combat_bench::CombatBaseRadius)->Name("base/combat_radius_frame")->Arg(200);
