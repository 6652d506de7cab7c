// Frame times of the demo's fight in the Old Mine as the game runs it: the
// client system started with two mercenaries hired and the mine entered
// (through the messages of the main menu, the game start and the map),
// the camera over the middle of every character at its widest, then one
// game frame after another (update, world, interface, present, finished on
// the device) on the OpenGL device (headless, software) at 1280 x 720,
// against a frame that only clears and presents. Each case reports its
// median and worst frame in milliseconds; "on_screen" counts the
// characters inside the picture, beside "characters" in the level. The
// undrawn case runs the frames a window test leaves undrawn while it waits.
// The fight frame is also set against the level alone from the same camera:
// the same update, then the world view given only the level's own items (its
// water and its footprints), no character and no interface.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/client/demo_campaign.h"
#include "bench/client/demo_environment.h"
#include "client/system.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/main.h"
#include "code_shared/display/view.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/vector4.h"
#include "engine/game/level.h"
#include "engine/game/move_effects.h"
#include "engine/game/water_effects.h"
#include "engine/game/world_view.h"
#include "presentation/camera_control.h"
#include "presentation/system.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_interfaces.h"
#include "rules/campaign/system.h"

namespace fight_frame_bench {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kFrame = 1.0f / 60.0f;
// Frames until the level is in (a load runs inside a frame) and until the
// camera has come to rest over the fight.
constexpr int32_t kMaxStartFrames = 2000;
constexpr int32_t kSettleFrames = 90;
constexpr int64_t kFrames = 300;
// A character's middle above its feet, in the game's units.
constexpr float kBodyMiddle = 9.0f;

struct Environment : CDemoBenchEnvironment {
  Environment() : CDemoBenchEnvironment(kWidth, kHeight) {}
};

Environment& Shared() { return SharedDemoEnvironment<Environment>(); }

Logic::KS::CCombat* Combat(Client::CSystem& system) {
  Logic::KS::CSystem* logic = system.GetGame() != nullptr ? system.GetGame()->GetCampaignLogicSystem() : nullptr;
  Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
  return level != nullptr ? level->GetCombat() : nullptr;
}

class Frames {
 public:
  explicit Frames(CDspMain& main) : m_main(static_cast<CDspMainDX9&>(main)) {
    if (m_main.GetDeviceObject()->CreateQuery(D3DQUERYTYPE_EVENT, &m_query) != D3D_OK) m_query = nullptr;
  }
  ~Frames() {
    if (m_query != nullptr) m_query->Release();
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  bool Ready() const { return m_query != nullptr; }
  // The device has finished every command given so far.
  void Finish() {
    m_query->Issue(D3DISSUE_END);
    while (m_query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {}
  }

 private:
  CDspMainDX9& m_main;
  IDirect3DQuery9* m_query = nullptr;
};

// An undrawn frame runs as the game runs one while a window test waits: its
// update and drawing whole, the window's pixels discarded.
void GameFrame(Client::CSystem& system, Frames& frames, bool drawn = true) {
  CDspMain::SetFrameUndrawn(!drawn);
  system.Update(kFrame);
  if (CDspMain::Instance->BeginFrame()) {
    CDspMain::SetWindowDrawsDiscarded(!drawn);
    system.Render();
    CDspMain::SetWindowDrawsDiscarded(false);
    frames.Finish();
    CDspMain::Instance->EndFrame();
  }
  CDspMain::SetFrameUndrawn(false);
}

// The fight with the camera over every character.
struct Fight {
  explicit Fight(Environment& environment) : frames(*CDspMain::Instance), campaign(environment) {
    if (!frames.Ready() || !campaign.NewGame() || !campaign.Hire({"Brann Tolle", "Ilse Varga"}, true)) return;
    campaign.Begin();
    if (!campaign.EnterLocation("Old Mine")) return;
    Client::CSystem& system = *campaign.system;
    for (int32_t frame = 0; frame < kMaxStartFrames && Combat(system) == nullptr; ++frame) GameFrame(system, frames);
    Logic::KS::CCombat* combat = Combat(system);
    if (combat == nullptr || combat->GetPlayers().empty()) return;
    CMatVector3 middle(0.0f, 0.0f, 0.0f);
    for (const auto& [id, player] : combat->GetPlayers()) middle = middle + player->GetPosition();
    middle = middle * (1.0f / static_cast<float>(combat->GetPlayers().size()));
    Game::KS::CCameraControl& camera = system.GetGame()->GetCameraControl();
    camera.LookAt(middle, false);
    camera.Reset();
    for (int32_t frame = 0; frame < kSettleFrames; ++frame) GameFrame(system, frames);
    ready = true;
  }
  Fight(const Fight&) = delete;
  Fight& operator=(const Fight&) = delete;

  // Characters whose middle projects inside the picture.
  int64_t OnScreen() const {
    Logic::KS::CCombat* combat = Combat(*campaign.system);
    Game::CWorldView* view = campaign.system->GetGame()->GetWorldView();
    if (combat == nullptr || view == nullptr || view->GetMainView() == nullptr) return 0;
    const CDspViewMatrices& matrices = view->GetMainView()->GetMatrices();
    int64_t inside = 0;
    for (const auto& [id, player] : combat->GetPlayers()) {
      const CMatVector3 at = player->GetPosition();
      const CMatVector4 clip =
          TransformVector4ByMatrix4(CMatVector4(at.x, at.y + kBodyMiddle, at.z, 1.0f), matrices.ViewProjection);
      if (clip.w > 0.0f && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w) ++inside;
    }
    return inside;
  }

  Frames frames;
  CDemoBenchCampaign campaign;
  bool ready = false;
};

void Report(benchmark::State& state, std::vector<double>& milliseconds) {
  if (milliseconds.empty()) return;
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["worst_ms"] = milliseconds.back();
}

double FrameMilliseconds(Fight& fight, bool drawn) {
  const auto begin = std::chrono::steady_clock::now();
  GameFrame(*fight.campaign.system, fight.frames, drawn);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The fight's frames drawn, or undrawn as while a window test waits for the
// fight; the undrawn case also reports its median against that of as many
// drawn frames that follow it ("of_drawn").
void FightFrames(benchmark::State& state, bool drawn) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("no OpenGL device");
  Fight fight(environment);
  if (!fight.ready) return state.SkipWithError("the Old Mine's fight did not come up (build demo_content)");
  const Logic::KS::CCombat* combat = Combat(*fight.campaign.system);
  state.counters["characters"] = static_cast<double>(combat->GetPlayers().size());
  state.counters["on_screen"] = static_cast<double>(fight.OnScreen());
  std::vector<double> milliseconds;
  milliseconds.reserve(kFrames);
  for (auto _ : state) milliseconds.push_back(FrameMilliseconds(fight, drawn));
  Report(state, milliseconds);
  if (drawn || milliseconds.empty()) return;
  std::vector<double> drawnFrames;
  for (size_t i = 0; i < milliseconds.size(); ++i) drawnFrames.push_back(FrameMilliseconds(fight, true));
  std::sort(drawnFrames.begin(), drawnFrames.end());
  const double drawnMedian = drawnFrames[drawnFrames.size() / 2];
  if (drawnMedian > 0.0) state.counters["of_drawn"] = milliseconds[milliseconds.size() / 2] / drawnMedian;
}

void OursFightFrame(benchmark::State& state) { FightFrames(state, true); }
void OursUndrawnFightFrame(benchmark::State& state) { FightFrames(state, false); }

void BaseLevelAlone(benchmark::State& state) {
  Environment& environment = Shared();
  if (!environment.ready) return state.SkipWithError("no OpenGL device");
  Fight fight(environment);
  if (!fight.ready) return state.SkipWithError("the Old Mine's fight did not come up (build demo_content)");
  Client::CSystem& system = *fight.campaign.system;
  Game::CSystem& game = *system.GetGame();
  std::vector<Game::CWorldViewItem*> items;
  int32_t frame = kMaxStartFrames + kSettleFrames;
  std::vector<double> milliseconds;
  milliseconds.reserve(kFrames);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    system.Update(kFrame);
    if (CDspMain::Instance->BeginFrame()) {
      items = {game.GetLevel()->GetWaterManager(), game.GetLevel()->GetMoveEffectManager()};
      game.GetWorldView()->Render(nullptr, items, ++frame);
      fight.frames.Finish();
      CDspMain::Instance->EndFrame();
    }
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
  }
  Report(state, milliseconds);
}

void BaseClearAndPresent(benchmark::State& state) {
  if (!Shared().ready) return state.SkipWithError("no OpenGL device");
  Frames frames(*CDspMain::Instance);
  if (!frames.Ready()) return state.SkipWithError("no event query");
  CDspView* view = CDspMain::Instance->CreateScreenView(4, 1);
  std::vector<double> milliseconds;
  milliseconds.reserve(kFrames);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    if (CDspMain::Instance->BeginFrame()) {
      if (view->Begin(1, true, true)) {
        view->Clear(3, 0);
        view->End(nullptr, true);
      }
      frames.Finish();
      CDspMain::Instance->EndFrame();
    }
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
  }
  view->Release();
  Report(state, milliseconds);
}

}  // namespace fight_frame_bench

BENCHMARK(fight_frame_bench::OursFightFrame)
    ->Name("ours/old_mine_fight_frame")
    ->Iterations(fight_frame_bench::kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fight_frame_bench::OursUndrawnFightFrame)
    ->Name("ours/old_mine_fight_frame_undrawn")
    ->Iterations(fight_frame_bench::kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fight_frame_bench::OursFightFrame)
    ->Name("ours/old_mine_fight_frame_over_the_level_alone")
    ->Iterations(fight_frame_bench::kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fight_frame_bench::BaseLevelAlone)
    ->Name("base/old_mine_fight_frame_over_the_level_alone")
    ->Iterations(fight_frame_bench::kFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fight_frame_bench::BaseClearAndPresent)
    ->Name("base/old_mine_fight_frame")
    ->Iterations(fight_frame_bench::kFrames)
    ->Unit(benchmark::kMillisecond);
