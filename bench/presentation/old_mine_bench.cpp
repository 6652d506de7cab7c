// The demo's Old Mine through the campaign game system, from the demo
// packages the content build wrote: loading its level file (the campaign's
// tables read once before) against reading the file's bytes, and against
// the kit viewer's load of the same visual part; and one frame of the level
// (update, world view, present) on the software GL device against a frame
// that only clears and presents. Every frame ends on an event query, so the
// device has finished it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/progress.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/view.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main_nx.h"
#include "engine/visual/ks_system.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "presentation/system.h"
#include "tools/visual_level/level_view.h"

namespace old_mine_bench {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr const char* kLevel = "Old_Mine.lvl";
// A missing file is the caller's to report.
constexpr int32_t kQuietSeverity = 1;

// The data package's folder as a data root (backslashes, as the game
// writes).
std::string DataRoot() {
  std::string root = KST_DEMO_DATA;
  for (char& c : root) c = c == '/' ? '\\' : c;
  return root + "\\";
}

struct Demo {
  Demo() {
    if (!std::filesystem::is_directory(KST_DEMO_DATA)) return;
    std::filesystem::create_directories(user);
    physics = new CPskMainNX(CMatVector3(0.0f, -92.0f, 0.0f));
    CPskMain::Instance = physics;
    SetDirect3DFactory(GlDirect3DCreate9);
    CreateDspMain(0, nullptr, nullptr, false);
    main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    CDspDisplaySettings settings;
    settings.width = static_cast<int32_t>(kWidth);
    settings.height = static_cast<int32_t>(kHeight);
    if (main == nullptr || !main->CreateDevice(settings) || !main->BeginFrame()) return;
    view = main->CreateScreenView(0, 0xFFFFFFFFu);
    main->EndFrame();
    CEftManager::Create(false, 10.0f);
    system = std::make_unique<Game::KS::CSystem>(DataRoot(), user.string() + "/", nullptr, nullptr);
    system->CreateWorld(0);
    system->ApplyOptions(true);
    CBaseProgress progress;
    if (!system->LoadCampaignTables("main", &progress, true) || !Load()) return;
    system->InitLogicLevel(&progress);
    ready = main->GetDeviceObject()->CreateQuery(D3DQUERYTYPE_EVENT, &query) == D3D_OK;
  }
  ~Demo() {
    if (query != nullptr) query->Release();
    system.reset();
    CEftManager::Destroy();
    delete view;
    if (main != nullptr) DestroyDspMain();
    SetDirect3DFactory(nullptr);
    if (physics != nullptr) physics->Release();
    CPskMain::Instance = nullptr;
    if (CFsFileSystem::Instance() != nullptr) CFsFileSystem::Instance()->DestroyInstance();
  }

  bool Load() {
    CBaseProgress progress;
    return system->LoadLevel(kLevel, CMatVector3(0, 0, 0), 100000.0f, false, &progress);
  }
  void Finish() {
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {}
  }

  bool ready = false;
  std::filesystem::path user = std::filesystem::temp_directory_path() / "kst_old_mine_bench_user";
  CPskMainNX* physics = nullptr;
  CDspMainDX9* main = nullptr;
  CDspView* view = nullptr;
  IDirect3DQuery9* query = nullptr;
  std::unique_ptr<Game::KS::CSystem> system;
  int32_t frame = 1;
};

Demo& TheDemo() {
  static Demo demo;
  return demo;
}

bool Ready(benchmark::State& state) {
  if (TheDemo().ready) return true;
  state.SkipWithError("no GL device, or the demo packages are not built (build demo_content)");
  return false;
}

void LoadLevel(benchmark::State& state) {
  if (!Ready(state)) return;
  Demo& demo = TheDemo();
  for (auto _ : state) {
    if (!demo.Load()) state.SkipWithError(demo.system->GetError().c_str());
  }
}

void ReadLevelBytes(benchmark::State& state) {
  if (!Ready(state)) return;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    CFsFileInput input(DataRoot() + "levels\\" + kLevel, kQuietSeverity);
    bytes.resize(input.IsOpen() ? input.GetSize() : 0);
    if (bytes.empty() || !input.Read(bytes.data(), static_cast<uint32_t>(bytes.size())))
      state.SkipWithError("the level file cannot be read");
    benchmark::DoNotOptimize(bytes.data());
  }
}

// The kit viewer's load of the visual part kst-visual wrote beside the
// level file from the same source, into a visual system of its own made
// once, as the game's is.
void ViewerLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  Kit::VisualLevel::ViewRequest request;
  request.dataRoot = KST_DEMO_DATA;
  request.level = "fight";
  Visual::KS::CSystem visual(DataRoot(), false);
  for (auto _ : state) {
    std::string error;
    if (!Kit::VisualLevel::LoadViewedLevel(visual, request, error)) state.SkipWithError(error.c_str());
    visual.UnloadLevel();
  }
}

void DrawFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  Demo& demo = TheDemo();
  for (auto _ : state) {
    demo.system->Update(1.0f / 60.0f, 100000.0f, demo.frame, false);
    if (demo.main->BeginFrame()) {
      demo.system->RenderWorld(nullptr, demo.frame);
      demo.Finish();
      demo.main->EndFrame();
    }
    ++demo.frame;
  }
}

void ClearFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  Demo& demo = TheDemo();
  for (auto _ : state) {
    if (demo.main->BeginFrame()) {
      if (demo.view->Begin(1, true, true)) {
        demo.view->Clear(3, 0xFF9EB2C6u);
        demo.view->End(nullptr, true);
      }
      demo.Finish();
      demo.main->EndFrame();
    }
  }
}

BENCHMARK(LoadLevel)->Name("ours/old_mine_load")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLevelBytes)->Name("base/old_mine_load")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLevel)->Name("ours/old_mine_load_as_the_viewer")->Unit(benchmark::kMillisecond);
BENCHMARK(ViewerLoad)->Name("base/old_mine_load_as_the_viewer")->Unit(benchmark::kMillisecond);
BENCHMARK(DrawFrame)->Name("ours/old_mine_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(ClearFrame)->Name("base/old_mine_frame")->Unit(benchmark::kMillisecond);

}  // namespace old_mine_bench
