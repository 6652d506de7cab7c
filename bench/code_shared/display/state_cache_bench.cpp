// The render-state cache over one frame of 5,000 draws sorted by material,
// against sending every state of every draw to the device. Both run the same
// translation from engine codes; the baseline forgets the device's state
// before each draw, so nothing is skipped. The device is the recorder with
// its log off, which costs far less per call than a real driver: the ratio
// is a floor on what the cache saves.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_format.h"
#include "code_shared/display/vertex_state_cache.h"
#include "platform/d3d9/recorder/recorder.h"

namespace {

struct Material {
  int32_t blend, alphaTest;
  float alphaReference;
  int32_t depth, cull;
  int32_t vertexShader, pixelShader;
  const CDspTexture* texture0;
  const CDspTexture* texture1;
  int32_t filter0, address0, address1;
};

struct Frame {
  std::vector<Material> materials;
  std::vector<uint16_t> draws;  // material of each draw, in draw order
};

// 48 materials in a typical scene order: opaque first, then alpha-tested,
// then blended; draws come in runs of one material (a mesh's parts, a
// batch of instances), 5,000 draws in all.
Frame MakeFrame(const std::vector<int32_t>& vertexShaders, const std::vector<int32_t>& pixelShaders,
                const std::vector<const CDspTexture*>& textures, const std::vector<const CDspTexture*>& lightMaps) {
  Frame frame;
  for (int32_t i = 0; i < 48; ++i) {
    Material m;
    const bool blended = i >= 40;
    const bool tested = i >= 32 && !blended;
    m.blend = blended ? (i % 2 == 0 ? 5 : 1) : 0;
    m.alphaTest = tested ? 1 : 0;
    m.alphaReference = tested ? 0.5f : 0.0f;
    m.depth = blended ? 8 : 2;
    m.cull = tested || blended ? 0 : 2;
    m.vertexShader = vertexShaders[static_cast<size_t>(i) % vertexShaders.size()];
    m.pixelShader = pixelShaders[static_cast<size_t>(i) % pixelShaders.size()];
    m.texture0 = textures[static_cast<size_t>(i) % textures.size()];
    m.texture1 = lightMaps[static_cast<size_t>(i) % lightMaps.size()];
    m.filter0 = i % 3 == 0 ? 0 : 2;
    m.address0 = 0;
    m.address1 = 1;
    frame.materials.push_back(m);
  }
  uint32_t seed = 12345;
  uint16_t material = 0;
  while (frame.draws.size() < 5000) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t run = 1 + (seed >> 24) % 40;
    for (uint32_t k = 0; k < run && frame.draws.size() < 5000; ++k) frame.draws.push_back(material);
    material = static_cast<uint16_t>((material + 1) % frame.materials.size());
  }
  return frame;
}

void Apply(const Material& m, CDspRenderStateCache& pixel, CDspVertexStateCache& vertex) {
  pixel.SetBlendAndAlphaTest(m.blend, m.alphaTest, m.alphaReference);
  pixel.SetDepthMode(m.depth);
  pixel.SetCullMode(m.cull);
  vertex.SetVertexShader(m.vertexShader);
  pixel.SetPixelShader(m.pixelShader);
  pixel.SetTexture(0, m.texture0);
  pixel.SetFilter(0, m.filter0);
  pixel.SetAddressMode(0, m.address0);
  pixel.SetTexture(1, m.texture1);
  pixel.SetFilter(1, 0);
  pixel.SetAddressMode(1, m.address1);
}

class Display {
 public:
  Display() {
    SetDirect3DFactory(RecorderDirect3DCreate9);
    CreateDspMain(0, nullptr, nullptr, false);
    main_ = static_cast<CDspMainDX9*>(CDspMain::Instance);
    CDspDisplaySettings settings;
    settings.width = 64;
    settings.height = 64;
    ok_ = main_ != nullptr && main_->CreateDevice(settings);
    if (!ok_) return;
    static_cast<RecorderDevice9*>(main_->GetDeviceObject())->SetLogging(false);
    const char text[] = "void main() {}";
    std::vector<int32_t> vs, ps;
    for (int i = 0; i < 12; ++i) {
      int32_t handle = -1;
      main_->CreateVertexShader(text, sizeof text, handle);
      vs.push_back(handle);
      main_->CreatePixelShader(text, sizeof text, handle);
      ps.push_back(handle);
    }
    // 48 material textures and 6 light maps, small and empty.
    std::vector<const CDspTexture*> textures, lightMaps;
    for (int i = 0; i < 54; ++i) {
      textures_.push_back(std::make_unique<CDspTexture>(0, 4, 4, 0, DspTextureType::Texture2D, 1));
      (i < 48 ? textures : lightMaps).push_back(textures_.back().get());
    }
    frame_ = MakeFrame(vs, ps, textures, lightMaps);
  }
  ~Display() {
    textures_.clear();
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }
  bool ok() const { return ok_; }
  const Frame& frame() const { return frame_; }

 private:
  CDspMainDX9* main_ = nullptr;
  bool ok_ = false;
  std::vector<std::unique_ptr<CDspTexture>> textures_;
  Frame frame_;
};

void RunFrame(benchmark::State& state, bool cached) {
  Display display;
  if (!display.ok()) {
    state.SkipWithError("no recorder device");
    return;
  }
  CDspRenderStateCache& pixel = *CDspRenderStateCache::Instance;
  CDspVertexStateCache& vertex = *CDspVertexStateCache::Instance;
  const Frame& frame = display.frame();
  for (auto _ : state) {
    pixel.Invalidate();
    vertex.Invalidate();
    for (uint16_t index : frame.draws) {
      if (!cached) {
        pixel.Invalidate();
        vertex.Invalidate();
      }
      Apply(frame.materials[index], pixel, vertex);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.draws.size()));
}

void BM_CachedFrame(benchmark::State& state) { RunFrame(state, true); }
void BM_EveryStateFrame(benchmark::State& state) { RunFrame(state, false); }

BENCHMARK(BM_CachedFrame)->Name("ours/render_states_5000_draws");
BENCHMARK(BM_EveryStateFrame)->Name("base/render_states_5000_draws");

}  // namespace
