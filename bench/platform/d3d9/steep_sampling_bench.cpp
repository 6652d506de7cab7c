// A full-screen quad sampled through the material's anisotropic filter at
// the launcher's anisotropy (2), once with an ordinary texture footprint and
// once with a steep one (4096 repeats across the target, as a surface seen
// at a grazing angle), each against a clear-and-present frame of the same
// device (base). On the software renderer the steep quad once cost minutes
// a frame; its ratio to the flat one shows the sampler's cost stays bounded.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/platform/d3d9/gl_bench_device.h"
#include "platform/d3d9/d3d9.h"

namespace steep_sampling_bench {

constexpr std::uint32_t kSize = 256;
constexpr std::uint32_t kTexture = 64;
constexpr std::uint32_t kLevels = 7;
constexpr std::uint32_t kAnisotropy = 2;
constexpr float kSteepRepeats = 4096.0f;

const char* const kVs =
    "layout(location = 0) in vec4 inPosition;\n"
    "layout(location = 6) in vec2 inUv;\n"
    "layout(location = 1) out vec2 vUv;\n"
    "void main() { gl_Position = inPosition; vUv = inUv; }\n";
const char* const kPs =
    "layout(location = 1) in vec2 vUv;\n"
    "uniform sampler2D s0;\n"
    "void main() { oC0 = texture(s0, vUv); }\n";

using gl_bench_device::Vertex;

// The device, its shaders, a mip-mapped texture and the quad with `repeats`
// across; null members when no OpenGL device could be made.
class Scene {
 public:
  explicit Scene(float repeats) {
    device_ = gl_bench_device::MakeDevice(&d3d_, kSize);
    if (device_ == nullptr) return;
    device_->CreateVertexShader(kVs, static_cast<std::uint32_t>(std::strlen(kVs)), &vs_);
    device_->CreatePixelShader(kPs, static_cast<std::uint32_t>(std::strlen(kPs)), &ps_);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    device_->CreateVertexDeclaration(elements, &decl_);
    const std::vector<Vertex> quad = {{-1, 1, 0.5f, 1, 0, 0},       {1, 1, 0.5f, 1, repeats, 0},
                                      {-1, -1, 0.5f, 1, 0, 1},      {1, 1, 0.5f, 1, repeats, 0},
                                      {1, -1, 0.5f, 1, repeats, 1}, {-1, -1, 0.5f, 1, 0, 1}};
    const auto bytes = static_cast<std::uint32_t>(quad.size() * sizeof(Vertex));
    device_->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb_, nullptr);
    void* data = nullptr;
    vb_->Lock(0, 0, &data, 0);
    std::memcpy(data, quad.data(), bytes);
    vb_->Unlock();
    device_->CreateTexture(kTexture, kTexture, kLevels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
    for (std::uint32_t level = 0; level < kLevels; ++level) {
      D3DLOCKED_RECT locked;
      texture_->LockRect(level, &locked, nullptr, 0);
      const std::uint32_t size = kTexture >> level;
      for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
          const std::uint32_t texel = ((x ^ y) & 1) != 0 ? 0xFFC08040u : 0xFF204080u;
          std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
        }
      texture_->UnlockRect(level);
    }
    device_->CreateQuery(D3DQUERYTYPE_EVENT, &query_);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, kAnisotropy);
  }

  ~Scene() {
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
    Release(query_);
    Release(texture_);
    Release(vb_);
    Release(decl_);
    Release(vs_);
    Release(ps_);
    Release(device_);
    Release(d3d_);
  }

  bool Ready() const { return device_ != nullptr && query_ != nullptr && texture_ != nullptr && vb_ != nullptr; }

  // One frame: cleared, the quad drawn when asked, presented, and waited
  // for until the renderer has finished it.
  void Frame(bool drawQuad) {
    device_->BeginScene();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    if (drawQuad) {
      device_->SetVertexDeclaration(decl_);
      device_->SetStreamSource(0, vb_, 0, sizeof(Vertex));
      device_->SetVertexShader(vs_);
      device_->SetPixelShader(ps_);
      device_->SetTexture(0, texture_);
      device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    query_->Issue(D3DISSUE_END);
    while (query_->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {}
  }

 private:
  template <class T>
  static void Release(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DVertexShader9* vs_ = nullptr;
  IDirect3DPixelShader9* ps_ = nullptr;
  IDirect3DVertexDeclaration9* decl_ = nullptr;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  IDirect3DQuery9* query_ = nullptr;
};

void Run(benchmark::State& state, float repeats, bool drawQuad) {
  Scene scene(repeats);
  if (!scene.Ready()) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  // Warm-up frames: the renderer compiles its shader variants outside the
  // timing.
  for (int warm = 0; warm < 3; ++warm) scene.Frame(drawQuad);
  for (auto _ : state) scene.Frame(drawQuad);
}

void BM_FlatQuad(benchmark::State& state) { Run(state, 1.0f, true); }
void BM_SteepQuad(benchmark::State& state) { Run(state, kSteepRepeats, true); }
void BM_ClearAndPresent(benchmark::State& state) { Run(state, 1.0f, false); }

BENCHMARK(BM_FlatQuad)->Name("ours/anisotropic_quad_flat")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearAndPresent)->Name("base/anisotropic_quad_flat")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteepQuad)->Name("ours/anisotropic_quad_steep")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearAndPresent)->Name("base/anisotropic_quad_steep")->Unit(benchmark::kMillisecond);

}  // namespace steep_sampling_bench
