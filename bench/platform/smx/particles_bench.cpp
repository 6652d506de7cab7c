// 10,000 live particles updated and their quads written for a frame: the
// runtime's effect advanced and each particle's record copied to its four
// corners as the element nodes do (ours), against the same motion and the
// same vertices filled in a plain loop (base).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/smx/smx.h"
#include "tests/platform/smx/recording_layer.h"
#include "tools/effect/effect_writer.h"

namespace particles_bench {

// Ours drives an effect of two equal elements through the SMx runtime, and Base moves an array of
// its own particles. Both advance by the same step per iteration and fill a buffer of 640,000
// bytes, four 16-byte vertices for each particle. Effect creation and the first particle states
// lie outside the timed loops.
constexpr uint32_t kParticles = 10000;
constexpr uint32_t kPerElement = kParticles / 2;
constexpr float kStep = 1.0f / 60.0f;

Smx::EffectDescription TwoClouds() {
  Smx::EffectDescription effect;
  Smx::ElementDescription render;
  render.end = 1000.0f;
  render.render.burst = kPerElement;
  render.render.particleLimit = kPerElement;
  // A life of 1e6 against steps of 1/60 keeps particles from ageing out, so the count can hold
  // steady during the run.
  render.render.lifeMin = render.render.lifeMax = 1e6f;
  render.render.velocity[1] = 1.0f;
  render.render.spread[0] = render.render.spread[2] = 1.0f;
  render.render.acceleration[1] = -1.0f;
  effect.elements = {render, render};
  return effect;
}

void Ours(benchmark::State& state) {
  smx_test::RecordingLayer layer;
  SMxManager* manager = SMxManager::Create(&layer, 0x37, 1.0f);
  smx_test::FileResponder responder(Kit::Effect::WriteEffect(TwoClouds()));
  SMxEffectTemplate* effectTemplate = manager->LoadTemplate("clouds.eft", &responder);
  smx_test::CountingEffectResponder effects;
  SMxEffect* effect = effectTemplate->CreateEffect(&effects);
  // A step of zero before the timing, so that whatever the effect does on its first advance is not
  // measured.
  effect->Advance(0.0f);
  std::vector<uint8_t> stack(static_cast<size_t>(kParticles) * 4 * 16);
  for (auto _ : state) {
    effect->Advance(kStep);
    uint8_t* out = stack.data();
    for (SMxRenderElement* element : effects.renders) {
      // Read again after each Advance, so the copy uses the current vertices and count. The buffer
      // fits because the two elements are limited to 5000 particles each.
      const SMxRenderData& data = element->GetRenderData();
      const auto* in = reinterpret_cast<const uint8_t*>(data.dynamicVertices);
      for (uint32_t q = 0; q < data.quadCount; ++q) {
        for (int corner = 0; corner < 4; ++corner) {
          // The source holds one 16-byte record per quad, not per corner, so the same record is
          // written four times.
          std::memcpy(out, in + 16 * q, 16);
          out += 16;
        }
      }
    }
    benchmark::DoNotOptimize(stack.data());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
  effect->Destroy();
  effectTemplate->Destroy();
  manager->Destroy();
}

void Base(benchmark::State& state) {
  struct Particle {
    float position[3];
    float velocity[3];
    float age;
    float life;
  };
  std::vector<Particle> particles(kParticles);
  for (uint32_t i = 0; i < kParticles; ++i) {
    particles[i] = Particle{{0, 0, 0}, {static_cast<float>(i % 7) * 0.1f, 1.0f, 0.2f}, 0.0f, 1e6f};
  }
  std::vector<float> stack(static_cast<size_t>(kParticles) * 4 * 4);
  for (auto _ : state) {
    float* out = stack.data();
    for (Particle& p : particles) {
      p.age += kStep;
      // An acceleration of -1, as in TwoClouds. Velocity changes before position, so the first
      // step moves y by (1 - 1/60) / 60, about 0.0164.
      p.velocity[1] -= kStep;
      for (int k = 0; k < 3; ++k) p.position[k] += p.velocity[k] * kStep;
      const float t = p.age / p.life;
      for (int corner = 0; corner < 4; ++corner) {
        out[0] = p.position[0];
        out[1] = p.position[1];
        out[2] = p.position[2];
        out[3] = t;
        out += 4;
      }
    }
    benchmark::DoNotOptimize(stack.data());
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(Ours)->Name("ours/particles_10000");
BENCHMARK(Base)->Name("base/particles_10000");

}  // namespace particles_bench
