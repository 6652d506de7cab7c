// Selecting a lit generated pixel shader for 1,000 draws (slot lookup, light
// packing, state-cache binds) against uploading the same, already packed
// light arrays and binding the shader by hand, as a material without the
// generated classes would. The device is the recorder with its log off.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/generated_shader.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "platform/d3d9/recorder/recorder.h"

namespace generated_shader_bench {

// The recorder display for one benchmark run, unless another benchmark of
// this program holds one; a display made here goes with the run.
class ScopedDisplay {
 public:
  ScopedDisplay() {
    if (CDspMain::Instance == nullptr) {
      SetDirect3DFactory(RecorderDirect3DCreate9);
      if (!CreateDspMain(0, nullptr, nullptr, false)) return;
      m_owned = true;
      CDspDisplaySettings settings;
      settings.width = 64;
      settings.height = 64;
      if (!CDspMain::Instance->CreateDevice(settings)) return;
    }
    auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    if (main->GetDeviceObject() == nullptr) return;
    static_cast<RecorderDevice9*>(main->GetDeviceObject())->SetLogging(false);
    m_ok = true;
  }
  ~ScopedDisplay() {
    if (!m_owned) return;
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_owned = false;
  bool m_ok = false;
};

// A directional light and three point lights.
CDspContext MakeContext() {
  CDspContext context;
  context.DirectionalPresent = 1;
  context.DirectionalDirection[1] = -1.0f;
  context.DirectionalColor[0] = 1.0f;
  context.LocalLightCount = 3;
  context.PointLightCount = 3;
  for (uint32_t i = 0; i < 3; ++i) {
    context.LightRecords[i][0] = static_cast<float>(i);
    context.LightRecords[i][3] = 0.01f;
    context.LightRecords[i][4] = 1.0f;
    context.ConeRecords[i][4] = -1.0f;
    context.ConeRecords[i][6] = 1.0f;
  }
  return context;
}

void Selected(benchmark::State& state) {
  ScopedDisplay display;
  if (!display.ok()) {
    state.SkipWithError("no display");
    return;
  }
  CShdPS_SingleColor shader;
  const CDspContext context = MakeContext();
  for (auto _ : state) {
    for (int draw = 0; draw < 1000; ++draw) {
      CDspPixelShaderSelect select(&shader, 0, &context);
      benchmark::DoNotOptimize(shader.GetCurrentRecord());
    }
  }
}

void ByHand(benchmark::State& state) {
  ScopedDisplay display;
  if (!display.ok()) {
    state.SkipWithError("no display");
    return;
  }
  CShdPS_SingleColor shader;
  const CDspContext context = MakeContext();
  // Pack once, as the selection would, then send the same arrays per draw.
  shader.Select(0, &context);
  const int32_t* record = shader.GetCurrentRecord();
  const uint32_t count = static_cast<uint32_t>(record[5]);
  float lights[8][8] = {};
  float cones[8][8] = {};
  std::memcpy(lights[1], context.LightRecords[0], 3 * sizeof lights[0]);
  std::memcpy(cones[1], context.ConeRecords[0], 3 * sizeof cones[0]);
  const int32_t handle = shader.GetSlotHandle(PixelShaderSlotTable[0x13]);
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  for (auto _ : state) {
    for (int draw = 0; draw < 1000; ++draw) {
      cache->SetPixelShaderConstants(&context.AmbientColors[0][0], static_cast<uint32_t>(record[4]), 2);
      cache->SetPixelShaderConstants(&cones[0][0], static_cast<uint32_t>(record[0]), 2 * count);
      cache->SetPixelShaderConstants(&lights[0][0], static_cast<uint32_t>(record[1]), 2 * count);
      cache->SetPixelShader(handle);
      benchmark::DoNotOptimize(record);
    }
  }
}

BENCHMARK(Selected)->Name("ours/select_lit_pixel_shader_1000_draws");
BENCHMARK(ByHand)->Name("base/select_lit_pixel_shader_1000_draws");

}  // namespace generated_shader_bench
