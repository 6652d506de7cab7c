// The combat HUD of the built demo on the OpenGL device (headless), six
// mercenaries in the Old Mine: one interface frame as the game runs it over
// a level (the HUD follows the logic: quick bars, portraits, action bar,
// markers and the mini-map's offscreen map; then everything is drawn),
// against the same interface only drawn, its windows as they stand,
// without any update.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "bench/client/demo_environment.h"
#include "client/interface/combat_hud.h"
#include "client/interface/desktop.h"
#include "client/interface/quick_bar.h"
#include "client/system.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/physics/main.h"
#include "code_shared/ui/controls.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"

namespace combat_hud_bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kNewGame = 3200;
constexpr int32_t kBeginCampaign = 3232;
constexpr int32_t kEnterLocation = 2228;
constexpr const char* kOldMine = "Old Mine";
// The demo's four mercenaries and two more made from their descriptions.
constexpr const char* kHired[4] = {"Brann Tolle", "Ilse Varga", "Otto Kern", "Cora Lind"};
constexpr const char* kExtra[2][2] = {{"Brann Tolle", "Jasper Tolle"}, {"Ilse Varga", "Nadia Varga"}};

// The demo's campaign begun with six mercenaries in one squad, which has
// entered the Old Mine: the level is loaded and the HUD shows six quick bars.
struct Environment : CDemoBenchEnvironment {
  Environment() : CDemoBenchEnvironment(kWidth, kHeight) {
    if (!ready) return;
    ready = false;
    system = std::make_unique<Client::CSystem>("bin_win32\\", UserFolder(), nullptr, nullptr);
    if (!system->StartCampaign(1) || system->GetDesktop() == nullptr) return;
    Client::Interface::CDesktop& desktop = *system->GetDesktop();
    desktop.OnMessage(0, kNewGame, 0);
    Logic::KS::CWorld* world = desktop.GetWorld();
    if (world == nullptr) return;
    for (const char* name : kHired) {
      Logic::KS::CWorldCharacter* character = world->FindCharacter(name);
      if (character == nullptr || !world->HireMercenary(*character, 0)) return;
    }
    for (const auto& [definition, name] : kExtra) {
      Logic::KS::CWorldCharacter* character = world->CreateCharacter(definition, -1);
      if (character == nullptr) return;
      character->SetName(name);
      if (!world->HireMercenary(*character, 0)) return;
    }
    desktop.OnMessage(0, kBeginCampaign, 0);
    Logic::KS::CWorldObjectPlayerSquad* squad = world->GetTroops().GetPlayerSquadCount() > 0
                                                    ? world->GetTroops().GetPlayerSquad(0)
                                                    : nullptr;
    if (squad == nullptr) return;
    for (const auto& [number, location] : world->GetMap().GetLocations().GetLocations()) {
      if (location->GetName() != kOldMine) continue;
      squad->SetPosition(location->GetPosition());
      world->SetPendingEntry({location->GetPosition().x, location->GetPosition().y, squad});
      desktop.OnMessage(0, kEnterLocation, number);
      break;
    }
    hud = desktop.GetCombatHUD();
    if (!desktop.IsLevelLoaded() || hud == nullptr) return;
    view = CDspMain::Instance->CreateScreenView(4, 1);
    desktop.GetControls().values = values.data();
    desktop.GetControls().x = kWidth / 2;
    desktop.GetControls().y = kHeight / 2;
    for (int32_t i = 0; i < 60; ++i) Frame(true);
    int32_t shown = 0;
    for (int32_t row = 0; row < Client::Interface::CCombatHUD::kRows; ++row)
      shown += hud->GetQuickbar(row)->IsVisible() ? 1 : 0;
    ready = shown == Client::Interface::CCombatHUD::kRows;
  }
  ~Environment() {
    if (view != nullptr) view->Release();
    system.reset();
    if (CPskMain::Instance != nullptr) CPskMain::Instance->Release();
  }

  // The interface's frame over the level, with or without its update.
  void Frame(bool update) {
    Client::Interface::CDesktop& desktop = *system->GetDesktop();
    if (update) {
      desktop.Update(kFrame);
      desktop.PreRender();
    }
    if (!CDspMain::Instance->BeginFrame()) return;
    if (view->Begin(1, true, true)) {
      view->Clear(3, 0);
      view->End(nullptr, true);
    }
    desktop.Render(static_cast<float>(kWidth), static_cast<float>(kHeight));
    CDspMain::Instance->EndFrame();
  }

  std::unique_ptr<Client::CSystem> system;
  Client::Interface::CCombatHUD* hud = nullptr;
  CDspView* view = nullptr;
  std::array<int32_t, 217> values{};
};

Environment& Shared() {
  static Environment environment;
  return environment;
}

void OursHudFrame(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("six mercenaries did not come up in the Old Mine");
  for (auto _ : state) environment.Frame(true);
}

void BaseTemplatesDrawn(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("six mercenaries did not come up in the Old Mine");
  for (auto _ : state) environment.Frame(false);
}

}  // namespace combat_hud_bench

BENCHMARK(combat_hud_bench::OursHudFrame)->Name("ours/hud_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(combat_hud_bench::BaseTemplatesDrawn)->Name("base/hud_frame")->Unit(benchmark::kMillisecond);
