// One game day of world-map squad updates (20 squads, an update per game
// minute, new routes planned whenever a squad has arrived) against the
// Detour route queries those updates make alone (the "base" case), both
// counted per update.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/navigation/mesh.h"
#include "code_shared/navigation/path.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_squad.h"
#include "tools/world_texts/world_demo_files.h"

namespace {

constexpr int kSquads = 20;
constexpr int kMinutesPerDay = 24 * 60;

class CBenchSquad : public Logic::KS::CWorldObjectSquad {
 public:
  using CWorldObjectSquad::CWorldObjectSquad;
  int32_t GetMemberCount() const override { return 4; }
};

// Points of the demo map between which the squads shuttle: towns, the farm,
// the mine and the hills.
const std::vector<CMatVector2>& Stops() {
  static const std::vector<CMatVector2> stops = {{220, 210}, {330, 125}, {720, 250}, {240, 740},
                                                 {760, 760}, {900, 100}, {100, 900}, {600, 300}};
  return stops;
}

struct CBenchWorld {
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  Logic::KS::CWorldMap map{"data\\configs\\", "main_", nullptr, nullptr, files};
  std::vector<std::unique_ptr<CBenchSquad>> squads;
  std::vector<size_t> next;

  CBenchWorld() {
    for (int i = 0; i < kSquads; ++i) {
      squads.push_back(std::make_unique<CBenchSquad>(Logic::KS::CWorldObject::kTypeComputerSquad, i, nullptr, map));
      squads.back()->SetPosition(Stops()[static_cast<size_t>(i) % Stops().size()]);
      next.push_back(static_cast<size_t>(i + 3));
    }
  }

  // One minute of every squad; a squad that stands idle is sent on. Counts
  // the routes planned.
  int Minute() {
    int planned = 0;
    for (size_t i = 0; i < squads.size(); ++i) {
      CBenchSquad& squad = *squads[i];
      if (squad.IsRouteEmpty()) {
        squad.PlanRoute(Stops()[next[i] % Stops().size()], 1, 0);
        ++next[i];
        ++planned;
      }
      squad.Update(60.0f);
    }
    return planned;
  }
};

void WorldSquadsDay(benchmark::State& state) {
  int64_t updates = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CBenchWorld world;
    state.ResumeTiming();
    for (int minute = 0; minute < kMinutesPerDay; ++minute) benchmark::DoNotOptimize(world.Minute());
    updates += kMinutesPerDay;
  }
  state.SetItemsProcessed(updates);
}

// The route queries alone: as many Detour path searches per update as the
// day above plans, between the same stops.
void WorldSquadsRouteQueries(benchmark::State& state) {
  CBenchWorld world;
  int planned = 0;
  {
    CBenchWorld counting;
    for (int minute = 0; minute < kMinutesPerDay; ++minute) planned += counting.Minute();
  }
  CNavMesh& mesh = *world.map.GetNavMesh();
  int64_t updates = 0;
  size_t stop = 0;
  for (auto _ : state) {
    for (int i = 0; i < planned; ++i) {
      const CMatVector2& a = Stops()[stop % Stops().size()];
      const CMatVector2& b = Stops()[(stop + 3) % Stops().size()];
      CNavPath path(CMatVector3(a.x, 0, a.y), CMatVector3(b.x, 0, b.y));
      benchmark::DoNotOptimize(mesh.FindPath(path, 6));
      ++stop;
    }
    updates += kMinutesPerDay;
  }
  state.SetItemsProcessed(updates);
}

}  // namespace

BENCHMARK(WorldSquadsDay)->Name("ours/world_squads_day")->Unit(benchmark::kMillisecond);
BENCHMARK(WorldSquadsRouteQueries)->Name("base/world_squads_day")->Unit(benchmark::kMillisecond);
