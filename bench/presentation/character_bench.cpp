// Twenty demo mercenaries on the recording device: each frame animated
// (clips, weapons on the hands, lights) and drawn, against drawing the same
// bodies in the poses they hold, unanimated. And a body dying into its
// ragdoll until it rests, against the physics kit dropping the same ragdoll
// alone for as many steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_layout.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/light.h"
#include "code_shared/scene/list.h"
#include "platform/d3d9/recorder/recorder.h"
#include "presentation/player.h"
#include "presentation/player_animation.h"
#include "presentation/player_bodies.h"
#include "tests/presentation/character_stage.h"

namespace character_bench {

using presentation_test::CCharacterStage;

constexpr int32_t kCount = 20;

CCharacterStage& Stage() {
  static CCharacterStage* stage = new CCharacterStage(320, 240, false);
  return *stage;
}

// The recording device logs every call; each frame starts from an empty
// log, so that a long run does not grow it.
void ClearDeviceLog(benchmark::State& state) {
  state.PauseTiming();
  auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
  static_cast<RecorderDevice9*>(main->GetDeviceObject())->ClearLog();
  state.ResumeTiming();
}

// Twenty armed characters in four rows, half of them walking in place, all
// in view.
void Crowd() {
  CCharacterStage& stage = Stage();
  stage.NewField();
  for (int32_t i = 0; i < kCount; ++i) {
    const CMatVector3 at(25.0f + 10.0f * static_cast<float>(i % 5), 0.0f, 15.0f + 10.0f * static_cast<float>(i / 5));
    Game::KS::CPlayer& player = stage.Add(
        i + 1, i % 2, at, 0.3f * static_cast<float>(i),
        i % 2 == 0 ? std::array<int32_t, 7>{-1, 1, -1, 1, 1, 1, 1} : std::array<int32_t, 7>{1, 2, -1, 3, -1, 2, 1},
        true);
    if (i % 2 == 1) player.OnPlaced(at, CMatVector3(7.0f, 0.0f, 0.0f), 0.0f, 0.0f, 1);
  }
  stage.Look(CMatVector3(45.0f, 60.0f, -60.0f), CMatVector3(45.0f, 5.0f, 30.0f));
  stage.Run(0.2f);
}

void OursAnimateAndDraw(benchmark::State& state) {
  Crowd();
  CCharacterStage& stage = Stage();
  const CMatFrustum frustum = stage.view->GetFrustum();
  CScnList list(256);
  for (auto _ : state) {
    ClearDeviceLog(state);
    for (auto& [id, player] : stage.players)
      player->Update(CCharacterStage::kStep, CCharacterStage::kStep, frustum, nullptr, stage.hiddenGroups, stage.frame);
    ++stage.frame;
    stage.Draw(&list);
    benchmark::DoNotOptimize(list.GetBucket(1).size());
  }
  state.counters["items"] = static_cast<double>(list.GetBucket(0).size() + list.GetBucket(1).size());
  if (list.GetBucket(1).empty()) state.SkipWithError("no character was drawn");
}

void BaseDrawUnanimated(benchmark::State& state) {
  Crowd();
  CCharacterStage& stage = Stage();
  CScnList list(256);
  // The scene's lights as they are, handed to every body (no light set of
  // the list's, no lighting of the character's own).
  CDspContext scene;
  scene.SetAmbientLight(CDspAmbientLight(CMatColor(0.32f, 0.32f, 0.36f)), 0);
  scene.SetDirectionalLight(
      CDspDirectionalLight(CMatVector3(0.4f, -0.8f, 0.45f).GetNormalized(), CMatColor(0.75f, 0.72f, 0.65f)));
  for (auto _ : state) {
    ClearDeviceLog(state);
    list.Begin(*stage.view, 0.0f, 0.0f);
    list.SetEnvironment(scene);
    for (auto& [id, player] : stage.players) {
      list.AddNode(player->GetDisplay(), &scene);
      if (player->GetWeapon() != nullptr) player->GetWeapon()->AddModel(list, &scene, false, false);
    }
    list.Prepare();
    if (stage.view->Begin(1, true, true)) {
      list.RenderPass(*stage.view);
      for (int32_t kind = 2; kind <= 7; ++kind) {
        stage.view->SetPass(kind, true);
        list.RenderPass(*stage.view);
      }
      stage.view->End(nullptr, true);
    }
    benchmark::DoNotOptimize(list.GetBucket(1).size());
  }
  state.counters["items"] = static_cast<double>(list.GetBucket(0).size() + list.GetBucket(1).size());
  if (list.GetBucket(1).empty()) state.SkipWithError("no character was drawn");
}

// Frames of a shot character until its death ragdoll rests.
int32_t g_settleSteps = 0;

void OursRagdollSettles(benchmark::State& state) {
  CCharacterStage& stage = Stage();
  int32_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    stage.NewField();
    Game::KS::CPlayer& body =
        stage.Add(1, 0, CMatVector3(50.0f, 0.0f, 30.0f), 0.0f, std::array<int32_t, 7>{-1, 1, -1, 1, 1, 1, 1}, true);
    stage.Look(CMatVector3(50.0f, 30.0f, -30.0f), CMatVector3(50.0f, 5.0f, 30.0f));
    stage.Run(0.1f);
    const CMatVector3 push(0.0f, 0.0f, 800.0f);
    state.ResumeTiming();
    body.OnDeath(push, 1);
    steps = 0;
    const CMatFrustum frustum = stage.view->GetFrustum();
    while (body.IsRagdollSimulating() && steps < 600) {
      stage.physics->Simulate(CCharacterStage::kStep);
      body.Update(CCharacterStage::kStep, CCharacterStage::kStep, frustum, nullptr, stage.hiddenGroups, steps);
      ++steps;
    }
  }
  g_settleSteps = steps;
  state.counters["frames"] = steps;
  if (steps >= 600) state.SkipWithError("the ragdoll did not rest");
}

void BaseKitRagdollDrops(benchmark::State& state) {
  CCharacterStage& stage = Stage();
  stage.NewField();
  const CPskRagdollLayout* layout = stage.bodies->GetDyingRagdoll().layout.get();
  if (layout == nullptr) {
    state.SkipWithError("no ragdoll");
    return;
  }
  const int32_t steps = g_settleSteps > 0 ? g_settleSteps : 150;
  for (auto _ : state) {
    state.PauseTiming();
    CMatTransform at = kMatIdentityTransform;
    at.position = CMatVector3(50.0f, 0.0f, 30.0f);
    auto ragdoll = std::make_unique<CPskRagdoll>(*layout, at);
    state.ResumeTiming();
    for (int32_t i = 0; i < steps; ++i) stage.physics->Simulate(CCharacterStage::kStep);
    state.PauseTiming();
    ragdoll.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] = steps;
}

BENCHMARK(OursAnimateAndDraw)->Name("ours/animate_draw_20")->Unit(benchmark::kMicrosecond);
BENCHMARK(BaseDrawUnanimated)->Name("base/animate_draw_20")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursRagdollSettles)->Name("ours/ragdoll_settle")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseKitRagdollDrops)->Name("base/ragdoll_settle")->Unit(benchmark::kMillisecond);

}  // namespace character_bench
