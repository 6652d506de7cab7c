// The AI's per-frame work for 30 computer characters over one second of game
// time (30 logic frames): attackers, building defenders and self defenders
// on the tactical test ground with three enemies in sight of some of them.
// Only the army's update is timed, not the crowd or the combat; the
// per_character_frame counter gives the cost of one character in one frame.
// There is no baseline to compare with.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/rules/ai/squad_fixture.h"

namespace {

constexpr int32_t kCharacters = 30;
constexpr int32_t kFrames = 30;

void AIUpdate(benchmark::State& state) {
  ai_test::CSquadWorld squad;
  if (!squad.Init()) {
    state.SkipWithError("the test ground cannot be built");
    return;
  }
  squad.services.sightRange = 80.0f;
  for (int32_t i = 0; i < 3; ++i) {
    squad.Add(1 + i, 0, CMatVector3(150.0f, 0.0f, 20.0f + 10.0f * static_cast<float>(i)));
  }
  const int32_t roles[3] = {Logic::KS::Role::kAttacker, Logic::KS::Role::kBuildingDefender,
                            Logic::KS::Role::kSelfDefender};
  for (int32_t i = 0; i < kCharacters; ++i) {
    const CMatVector3 at(10.0f + 8.0f * static_cast<float>(i % 10), 0.0f, 10.0f + 12.0f * static_cast<float>(i / 10));
    Logic::KS::CTacticalCharacter& character = squad.Add(100 + i, ai_test::kAISide, at);
    const int32_t role = roles[i % 3];
    squad.army->AddControl(character, *squad.world->combat, ai_test::Orders(role, role == 0 ? 9 : 1),
                           Logic::KS::CBrainAssignment());
  }
  ai_test::CWalkingBehaviours walking;
  for (int32_t i = 0; i < kCharacters; ++i) {
    Logic::KS::CPlayerControlAI* ai = squad.army->GetAIControl(100 + i);
    if (ai != nullptr && ai->GetBrain() != nullptr) ai->GetBrain()->SetBehaviourSource(&walking);
  }
  for (auto _ : state) {
    double seconds = 0.0;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      squad.army->Update(ai_test::kSquadStep, *squad.world->combat);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      squad.crowd->Update(ai_test::kSquadStep);
      squad.world->combat->Update(ai_test::kSquadStep, true);
    }
    state.SetIterationTime(seconds);
  }
  state.counters["per_character_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCharacters * kFrames,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(AIUpdate)->Name("ours/ai_update_30_characters_1s")->UseManualTime()->Unit(benchmark::kMicrosecond);
