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

#include "bench/client/demo_campaign.h"
#include "bench/client/demo_environment.h"
#include "client/interface/combat_hud.h"
#include "client/interface/desktop.h"
#include "client/interface/quick_bar.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/controls.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"

namespace combat_hud_bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
// Two more mercenaries beside the demo's four, made from their descriptions.
constexpr const char* kExtra[2][2] = {{"Brann Tolle", "Jasper Tolle"}, {"Ilse Varga", "Nadia Varga"}};

// The demo's campaign begun with six mercenaries in one squad, which has
// entered the Old Mine: the level is loaded and the HUD shows six quick bars.
struct Environment : CDemoBenchEnvironment {
  Environment() : CDemoBenchEnvironment(kWidth, kHeight) {
    if (!ready) return;
    ready = false;
    campaign = std::make_unique<CDemoBenchCampaign>(*this);
    if (!campaign->NewGame() || !campaign->Hire({"Brann Tolle", "Ilse Varga", "Otto Kern", "Cora Lind"}, false)) return;
    Logic::KS::CWorld& world = *campaign->world;
    for (const auto& [definition, name] : kExtra) {
      Logic::KS::CWorldCharacter* character = world.CreateCharacter(definition, -1);
      if (character == nullptr) return;
      character->SetName(name);
      if (!world.HireMercenary(*character, 0)) return;
    }
    campaign->Begin();
    if (!campaign->EnterLocation("Old Mine")) return;
    Client::Interface::CDesktop& desktop = *campaign->desktop;
    hud = desktop.GetCombatHUD();
    if (hud == nullptr) return;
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
    campaign.reset();
  }

  // The interface's frame over the level, with or without its update.
  void Frame(bool update) {
    Client::Interface::CDesktop& desktop = *campaign->desktop;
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

  std::unique_ptr<CDemoBenchCampaign> campaign;
  Client::Interface::CCombatHUD* hud = nullptr;
  CDspView* view = nullptr;
  std::array<int32_t, 217> values{};
};

Environment& Shared() { return SharedDemoEnvironment<Environment>(); }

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
