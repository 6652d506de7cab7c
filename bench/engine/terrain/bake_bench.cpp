// Baking the demo level's ground on the headless GL device: every visible
// patch baked again (colour and normal pass, decal, border copy), against
// uploading the same number of pixels as plain textures (the baseline
// under the same name). Both end on an
// event query, so the device has finished the work each time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/mesh_grid.h"
#include "code_shared/display/view.h"
#include "engine/terrain/main.h"
#include "engine/terrain/world.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "tools/visual_level/visual_level_source.h"

namespace terrain_bake_bench {

// Sets up a headless device, a terrain and a set of plain textures once, then times two ways of
// filling the same number of pixels. The constructor writes the ground textures to a scratch
// folder, loads the terrain, and runs one update to learn how many patches the camera sees; that
// count sizes the upload textures. Both benchmarks share this one fixture and check its ready flag
// before touching the device. Each timed round ends by waiting on the shared query.
struct Ground {
  Ground() {
    folder = std::filesystem::temp_directory_path() / ("kst_bake_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    previous = std::filesystem::current_path();
    // The textures below are written under relative names, so the working folder has to change
    // first; the old one is kept for the destructor.
    std::filesystem::current_path(folder);
    std::ifstream in(std::string(KST_DEMO_DIR) + "/world/fight_visual.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Kit::VisualLevel::Source source;
    std::string error;
    // A return from here on leaves ready false, and both benchmarks then skip with an error. The
    // constructor still counts as finished, so the destructor runs and puts the working folder
    // back.
    if (!Kit::VisualLevel::ParseSource(text.str(), source, error)) return;
    for (const auto& [name, bytes] : Kit::VisualLevel::WriteGroundTextures(source.terrain))
      std::ofstream(name + ".dds", std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    section = Kit::VisualLevel::WriteTerrainSection(source.terrain);

    SetDirect3DFactory(GlDirect3DCreate9);
    CreateDspMain(0, nullptr, nullptr, false);
    CDspDisplaySettings settings;
    settings.width = 320;
    settings.height = 240;
    auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    if (!main->CreateDevice(settings) || !main->BeginFrame()) return;
    device = main->GetDeviceObject();
    view = main->CreateScreenView(0, 0xFFFFFFFFu);
    grids = std::make_unique<CDspMeshGrids>(41 * 41, 1);
    terrain = std::make_unique<PatchGround::CMain>(grids.get(), "c", "n", "m", 1, 5.0f, 819.175f,
                                                   PatchGround::CCacheBudget(2, 25));
    CBaseMemoryStreamIn stream(section.data(), static_cast<uint32_t>(section.size()), false, false);
    if (!terrain->LoadTerrain(stream, nullptr, 0)) return;
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 600, -300), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    view->SetClipRange(1.0f, 5000.0f);
    view->SetPerspective(camera, 1.4f);
    view->UpdateFrustum();
    // This first update bakes the visible patches outside the timed loops, so that they can be
    // counted.
    terrain->Update(view->GetFrustum(), 255);
    patches = static_cast<int64_t>(terrain->GetBaked().size());
    if (patches == 0) return;
    // Each patch bakes a colour and a normal image of its slot's size.
    const auto& instance = *terrain->GetWorld()->GetInstances()[0];
    // Rounds the scaled width to the nearest whole number and adds one: 127 / 1024 gives 127 + 1.5
    // = 128.5, cut to 128.
    slotPixels = static_cast<uint32_t>(instance.atlasRect[2] * 1024.0f + 1.5f);
    for (int64_t i = 0; i < 2 * patches; ++i) {
      IDirect3DTexture9* texture = nullptr;
      if (D3DFailed(
              device->CreateTexture(slotPixels, slotPixels, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return;
      uploads.push_back(texture);
    }
    // A single image serves as the source for every upload texture.
    pixels.assign(static_cast<size_t>(slotPixels) * slotPixels, 0xFF6A8040u);
    // Set last, so ready also vouches for the device, the patches, the upload textures and the
    // query.
    ready = device->CreateQuery(D3DQUERYTYPE_EVENT, &query) == D3D_OK;
  }
  // Everything made on the device goes before DestroyDspMain. The terrain and grids are reset by
  // hand because members are otherwise destroyed only after this body, and the terrain goes first
  // since it was given a plain pointer to the grids. The working folder is restored before the
  // scratch folder is removed.
  ~Ground() {
    for (IDirect3DTexture9* texture : uploads) texture->Release();
    if (query != nullptr) query->Release();
    terrain.reset();
    grids.reset();
    delete view;
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }

  void Finish() {
    query->Issue(D3DISSUE_END);
    // GetData returns S_FALSE while the device has not reached the event, and the flush flag
    // pushes queued commands out so that it can. Any other result, an error included, ends the
    // wait.
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {}
  }

  bool ready = false;
  std::filesystem::path folder, previous;
  std::vector<uint8_t> section;
  IDirect3DDevice9* device = nullptr;
  IDirect3DQuery9* query = nullptr;
  CDspView* view = nullptr;
  std::unique_ptr<CDspMeshGrids> grids;
  std::unique_ptr<PatchGround::CMain> terrain;
  int64_t patches = 0;
  uint32_t slotPixels = 0;
  std::vector<IDirect3DTexture9*> uploads;
  std::vector<uint32_t> pixels;
};

// Built on the first call and torn down at program exit, so the set-up cost falls outside both
// timed loops.
Ground& TheGround() {
  static Ground ground;
  return ground;
}

void Bake(benchmark::State& state) {
  Ground& g = TheGround();
  if (!g.ready) {
    state.SkipWithError("no GL device or no demo terrain");
    return;
  }
  for (auto _ : state) {
    // Dropping the instances makes every visible patch bake again.
    g.terrain->GetWorld()->DropInstances();
    g.terrain->Update(g.view->GetFrustum(), 255);
    g.Finish();
  }
  // An item is one patch, that is two images, here and in Upload, so the two rates compare
  // directly.
  state.SetItemsProcessed(state.iterations() * g.patches);
}

void Upload(benchmark::State& state) {
  Ground& g = TheGround();
  if (!g.ready) {
    state.SkipWithError("no GL device or no demo terrain");
    return;
  }
  for (auto _ : state) {
    for (IDirect3DTexture9* texture : g.uploads) {
      D3DLOCKED_RECT locked;
      if (D3DFailed(texture->LockRect(0, &locked, nullptr, 0))) continue;
      // Copied row by row because the locked pitch may be wider than the slotPixels * 4 bytes of a
      // packed row.
      for (uint32_t y = 0; y < g.slotPixels; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * static_cast<uint32_t>(locked.Pitch),
                    g.pixels.data() + static_cast<size_t>(y) * g.slotPixels, g.slotPixels * 4u);
      texture->UnlockRect(0);
    }
    g.Finish();
  }
  state.SetItemsProcessed(state.iterations() * g.patches);
}

BENCHMARK(Bake)->Name("ours/bake_demo_terrain_visible_patches")->Unit(benchmark::kMicrosecond);
BENCHMARK(Upload)->Name("base/bake_demo_terrain_visible_patches")->Unit(benchmark::kMicrosecond);

}  // namespace terrain_bake_bench
