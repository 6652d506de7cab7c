// The strategic map of the built demo on the OpenGL device (headless): one
// frame of the map with every layer it draws (the tiles under the veil, the
// grid, the crosshair, the places' ground, the monitor frame, a fight, the
// markers, a moving squad's route and the route a click would order)
// against one cleared and presented frame; and the planning of a route
// across the map as the map does it for the pointer (the path, its travel
// hours and its preview) against the route planner alone.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "bench/client/demo_campaign.h"
#include "bench/client/demo_environment.h"
#include "client/interface/desktop.h"
#include "client/interface/satellite.h"
#include "client/interface/strategic_map.h"
#include "client/system.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/controls.h"
#include "presentation/system.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_player_squad.h"

namespace strategic_map_bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kOldMine = 4;
constexpr int32_t kVarnoMarket = 1;
// Across the map: from the mine road below Varno to the landing beach.
const CMatVector2 kFar[2] = {{230.0f, 600.0f}, {2040.0f, 470.0f}};

// The demo's folder with its packages mounted, fresh settings without the
// intro, the display device; the campaign begun with the demo's team on
// the strategic map, one squad marching on the mine and fighting there,
// another selected on its way to Varno.
struct Environment : CDemoBenchEnvironment {
  Environment() : CDemoBenchEnvironment(kWidth, kHeight) {
    if (!ready) return;
    ready = false;
    campaign = std::make_unique<CDemoBenchCampaign>(*this);
    if (!campaign->NewGame() || !campaign->Hire({"Brann Tolle", "Ilse Varga", "Otto Kern"}, true)) return;
    campaign->Begin();
    Client::Interface::CDesktop& desktop = *campaign->desktop;
    Logic::KS::CWorld* world = campaign->world;
    map =
        dynamic_cast<Client::Interface::CStrategicMap*>(desktop.GetModule(Client::Interface::CDesktop::kStrategicMap));
    if (map == nullptr) return;
    Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    Logic::KS::CWorldObjectPlayerSquad& raiders = *troops.GetPlayerSquad(0);
    Logic::KS::CWorldObjectPlayerSquad& walkers = troops.GetFreePlayerSquad();
    walkers.AddMember(*troops.GetPlayer(2));
    raiders.RemoveMember(*troops.GetPlayer(2));
    raiders.SetPosition({230.0f, 900.0f});
    walkers.SetPosition({1500.0f, 330.0f});
    Logic::KS::CWorldLocations& locations = world->GetMap().GetLocations();
    raiders.SetDestination(locations.GetLocation(kOldMine), 1, 0);
    world->SetSpeed(16);
    for (int32_t frame = 0; frame < 4000 && world->GetFights().empty(); ++frame) Frame();
    world->SetSpeed(0);
    walkers.SetDestination(locations.GetLocation(kVarnoMarket), 1, 0);
    map->GetWindow()->GetSatellite()->SetZoom(1.5f);
    map->GetWindow()->GetSatellite()->SetCentre({1100.0f, 600.0f});
    controls.values = values.data();
    controls.x = kWidth / 2;
    controls.y = kHeight / 2 + 120;
    Frame();        // the map offers the mine's fight first
    values[2] = 1;  // key 2: squad B
    Frame();
    values[2] = 0;
    for (int32_t i = 0; i < 120; ++i) Frame();
    ready = !world->GetFights().empty() && map->GetWindow()->GetSatellite()->GetSelection() == &walkers;
  }
  ~Environment() { campaign.reset(); }

  // The map's frame as the client runs it: the interface takes the input,
  // the world runs at its speed, then the screen is drawn and presented.
  void Frame() {
    campaign->desktop->OnMouse(controls, kFrame);
    campaign->system->GetGame()->UpdateLogicWorld(kFrame);
    if (!CDspMain::Instance->BeginFrame()) return;
    campaign->system->Render();
    CDspMain::Instance->EndFrame();
  }

  std::unique_ptr<CDemoBenchCampaign> campaign;
  Client::Interface::CStrategicMap* map = nullptr;
  std::array<int32_t, 217> values{};
  CUIControls controls;
};

Environment& Shared() { return SharedDemoEnvironment<Environment>(); }

void OursMapFrame(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("the campaign did not come up on the map");
  for (auto _ : state) environment.Frame();
}

void BaseClearAndPresent(benchmark::State& state) {
  if (!Shared().ready) return state.SkipWithError("the campaign did not come up on the map");
  CDspView* view = CDspMain::Instance->CreateScreenView(4, 1);
  for (auto _ : state) {
    if (!CDspMain::Instance->BeginFrame()) continue;
    if (view->Begin(1, true, true)) {
      view->Clear(3, 0);
      view->End(nullptr, true);
    }
    CDspMain::Instance->EndFrame();
  }
  view->Release();
}

// The pointer in turn at the two ends of the map with the squad selected:
// every frame plans anew, as a moving pointer makes the map do.
void OursPlanAcrossTheMap(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("the campaign did not come up on the map");
  Client::Interface::CStrategicMapSatellite& satellite = *environment.map->GetWindow()->GetSatellite();
  int64_t hours = 0;
  size_t end = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const CUIPoint p = satellite.Project(kFar[end], false, false);
    environment.controls.x = p.x;
    environment.controls.y = p.y;
    environment.controls.consumed = 0;
    end ^= 1;
    state.ResumeTiming();
    satellite.OnMouse(environment.controls, 0.0f);
    hours += satellite.GetPlannedHours();
  }
  if (hours <= 0) state.SkipWithError("no route was planned");
}

void BasePlanAcrossTheMap(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("the campaign did not come up on the map");
  auto* squad =
      dynamic_cast<Logic::KS::CWorldObjectPlayerSquad*>(environment.map->GetWindow()->GetSatellite()->GetSelection());
  Logic::KS::CWorldObjectSquad::CSegment route;
  size_t end = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(squad->PlanPath(route, kFar[end], 0, false));
    end ^= 1;
  }
}

}  // namespace strategic_map_bench

BENCHMARK(strategic_map_bench::OursMapFrame)->Name("ours/map_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(strategic_map_bench::BaseClearAndPresent)->Name("base/map_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(strategic_map_bench::OursPlanAcrossTheMap)->Name("ours/plan_across_the_map")->Unit(benchmark::kMillisecond);
BENCHMARK(strategic_map_bench::BasePlanAcrossTheMap)->Name("base/plan_across_the_map")->Unit(benchmark::kMillisecond);
