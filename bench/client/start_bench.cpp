// The game's start and its main menu on the OpenGL device (headless), with
// the built demo: from the client system's construction (physics, the game
// system, the interface with its files) through the campaign's start to the
// main menu's first frame, and one frame of the menu over its video; each
// against one cleared and presented frame on the same device.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "bench/client/demo_environment.h"
#include "client/interface/desktop.h"
#include "client/registry_key.h"
#include "client/system.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/fs/package_key.h"
#include "code_shared/physics/main.h"
#include "platform/d3d9/gl/gl_direct3d.h"

namespace start_bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;

// The demo's folder, fresh settings and the display device.
struct Environment : CDemoBenchEnvironment {
  Environment() : CDemoBenchEnvironment(kWidth, kHeight) {}
};

Environment& Shared() { return SharedDemoEnvironment<Environment>(); }

std::unique_ptr<Client::CSystem> StartToMenu(Environment& environment) {
  auto system = std::make_unique<Client::CSystem>("bin_win32\\", environment.UserFolder(), nullptr, nullptr);
  system->StartCampaign(1);
  return system;
}

void MenuFrame(Client::CSystem& system) {
  system.Update(kFrame);
  if (!CDspMain::Instance->BeginFrame()) return;
  system.Render();
  CDspMain::Instance->EndFrame();
}

void ClearAndPresent(CDspView* view) {
  if (!CDspMain::Instance->BeginFrame()) return;
  if (view->Begin(1, true, true)) {
    view->Clear(3, 0);
    view->End(nullptr, true);
  }
  CDspMain::Instance->EndFrame();
}

void OursStartToMainMenu(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("no OpenGL device");
  for (auto _ : state) {
    std::unique_ptr<Client::CSystem> system = StartToMenu(environment);
    MenuFrame(*system);
    state.PauseTiming();
    if (system->GetDesktop() == nullptr ||
        system->GetDesktop()->GetCurrentModule() != Client::Interface::CDesktop::kMainMenu)
      state.SkipWithError("the main menu did not come up");
    system.reset();
    if (CPskMain::Instance != nullptr) CPskMain::Instance->Release();
    state.ResumeTiming();
  }
}

void OursMainMenuFrame(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("no OpenGL device");
  std::unique_ptr<Client::CSystem> system = StartToMenu(environment);
  for (auto _ : state) MenuFrame(*system);
  system.reset();
  if (CPskMain::Instance != nullptr) CPskMain::Instance->Release();
}

void BaseClearAndPresent(benchmark::State& state) {
  if (!Shared().ready) return state.SkipWithError("no OpenGL device");
  CDspView* view = CDspMain::Instance->CreateScreenView(4, 1);
  for (auto _ : state) ClearAndPresent(view);
  view->Release();
}

}  // namespace start_bench

BENCHMARK(start_bench::OursStartToMainMenu)->Name("ours/start_to_main_menu")->Unit(benchmark::kMillisecond);
BENCHMARK(start_bench::BaseClearAndPresent)->Name("base/start_to_main_menu")->Unit(benchmark::kMillisecond);
BENCHMARK(start_bench::OursMainMenuFrame)->Name("ours/main_menu_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(start_bench::BaseClearAndPresent)->Name("base/main_menu_frame")->Unit(benchmark::kMillisecond);
