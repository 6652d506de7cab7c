// Plan mode on the headless GL device: a frame of a walled yard with six
// sight cones and the path, curve and arrow previews against the same frame
// without them; and the sight-cone worker's batch of six cones (requested,
// computed on its thread at its pace, collected into buffers) against
// casting the same cones' rays alone on the calling thread.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/view.h"
#include "code_shared/physics/main_nx.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "presentation/plan_preview.h"
#include "rules/tactical/path_marker_track.h"
#include "rules/tactical/player_control_manager.h"
#include "tests/presentation/probe_cones.h"
#include "tests/presentation/scene_blocks.h"
#include "tools/preview_textures/preview_textures.h"

namespace sight_cones_bench {

// Times plan-mode drawing and sight-cone work on one shared Yard, built by TheYard on first use
// and kept until the program ends. Its constructor brings up a working folder, the display, a
// view, physics, six probe players, their cones and the three previews, in that order, because the
// later steps use the earlier ones. The frame pair draws that scene with and without the planning
// layer. The batch pair takes the yard's players and either sends them through the cone worker or
// casts for them directly. kCones is both the number of players and the count that Collect waits
// for.
constexpr int kCones = 6;

// The callback given to the cones captures this, so a Yard has to stay at one address for its
// whole life; the static in TheYard sees to that.
struct Yard {
  Yard() {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array. On
    // failure folder stays empty and ready stays false, and the destructor then leaves the working
    // directory alone.
    char name[] = "/tmp/kst_cones_bench_XXXXXX";
    if (::mkdtemp(name) == nullptr) return;
    folder = name;
    previous = std::filesystem::current_path();
    // The switch is process-wide and comes before the textures are written, so relative file names
    // land in the temporary folder. The old directory is kept for the destructor to restore.
    std::filesystem::current_path(folder);
    for (const Kit::PreviewTextures::NamedTexture& named : Kit::PreviewTextures::AllTextures()) {
      const std::vector<uint8_t> bytes = Kit::Dds::WriteDds(named.texture);
      std::ofstream(named.fileName, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The factory goes in before the display is created, and the destructor takes it out only
    // after the display is destroyed.
    SetDirect3DFactory(GlDirect3DCreate9);
    CreateDspMain(0, nullptr, nullptr, false);
    CDspDisplaySettings settings;
    settings.width = 320;
    settings.height = 240;
    auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    // BeginFrame is tried only if the device was created. The frame it opens is left open on
    // purpose: Frame draws into an already open frame and opens the next one before it returns.
    ready = main->CreateDevice(settings) && main->BeginFrame();
    if (!ready) return;
    view = main->CreateScreenView(0, 0xFFFFFFFFu);
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 110, -90), CMatVector3(0, 0, 30), CMatVector3(0, 1, 0));
    view->SetClipRange(2.0f, 600.0f);
    view->DisableFog();
    view->SetPerspective(camera, 2.0f);
    // Comes after the clip range and the perspective are set, since RequestCones is handed this
    // view's frustum further down.
    view->UpdateFrustum();

    physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = physics;
    blocks.push_back(std::make_unique<preview_test::Block>(*physics, 0, CMatVector3(0, -1, 20), CMatVector3(120, 1, 90),
                                                           CMatColor(0.3f, 0.3f, 0.28f)));
    // Four blocks in a staggered row: x runs -60, -20, 20, 60 while z alternates 40, 50, 40, 50.
    for (int i = 0; i < 4; ++i)
      blocks.push_back(std::make_unique<preview_test::Block>(
          *physics, 4, CMatVector3(-60.0f + 40.0f * i, 8, 40.0f + 10.0f * (i % 2)), CMatVector3(12, 8, 2),
          CMatColor(0.6f, 0.6f, 0.65f)));
    physics->Simulate(1.0f / 60.0f);

    controls = std::make_unique<Logic::KS::CPlayerControlManager>(random, nullptr);
    // Ids are 1 to 6 and the second argument alternates between 2 and 5. For i = 4 the probe
    // stands at x = -70 + 112 = 42 and z = -10 + 12 = 2, with heading 1.2 + 0.6 = 1.8.
    for (int i = 0; i < kCones; ++i) {
      tactical_test::CProbePlayer& probe =
          world.Add(i + 1, i % 2 == 0 ? 2 : 5, CMatVector3(-70.0f + 28.0f * i, 0, -10.0f + 12.0f * (i % 3)));
      probe.heading = 1.2f + 0.15f * i;
      // Plain pointers, so the probes have to stay where world put them for as long as characters
      // is in use.
      characters.push_back(&probe);
    }
    // The values 12, 70 and 28 in the Look come back as literals in BaseConeBatch. Change them in
    // both places, or the two batches no longer do comparable work.
    cones = std::make_unique<preview_test::ProbeCones>(
        [this] {
          return Game::KS::SightConeLevel{world.world.combat.get(), controls.get()};
        },
        preview_test::ProbeCones::Look{12.0f, 70.0f, 28.0f, 0.25f});
    cones->RequestCones(characters, view->GetFrustum());
    Collect(*cones);
    // Collect updates with 0, so this is the first step with a non-zero time that the cones get
    // before they are drawn.
    cones->Update(2.0f);

    path = std::make_unique<Game::KS::CPlayerPathPreview>(false);
    std::vector<Logic::KS::CPathMarker> route(12);
    // Twelve markers 7 units apart, from x = -50 to x = 27; the separate end point lies at x = 40.
    for (size_t i = 0; i < route.size(); ++i) route[i].position = CMatVector3(-50.0f + 7.0f * i, 0, 0);
    path->BuildGeometry(route, CMatVector3(40, 0, 0));
    path->SetVisible(true);
    curve = std::make_unique<Game::KS::CPlayerCurvePreview>(3, false);
    std::vector<CMatVector3> arc;
    // 31 points along half a sine wave: the height is 0 at i = 0, 30 at i = 15 and about 0 again
    // at i = 30, while x goes from -20 to 10.
    for (int i = 0; i <= 30; ++i) arc.emplace_back(-20.0f + i, 30.0f * std::sin(i / 30.0f * 3.14159f), 10.0f);
    curve->SetPoints(arc);
    curve->SetVisible(true);
    arrow = std::make_unique<Game::KS::CPlayerArrowPreview>(60, false);
    arrow->BuildTrajectory(nullptr, CMatVector3(0, 0, -20), CMatVector3(60, 0, 20), 8.0f, 2.0f);
    arrow->SetVisible(true);
  }
  // The cones go first, because their callback reads world and controls. The blocks go before the
  // physics they were built in, and the view before the display.
  ~Yard() {
    cones.reset();
    path.reset();
    curve.reset();
    arrow.reset();
    blocks.clear();
    if (physics != nullptr) physics->Release();
    delete view;
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
    if (!folder.empty()) {
      // Leaves the temporary folder before deleting it, so the process does not end up in a
      // directory that is gone.
      std::filesystem::current_path(previous);
      std::filesystem::remove_all(folder);
    }
  }

  // Waits until the worker has handed over a cone of every character.
  static void Collect(Game::KS::CSightCones& from) {
    size_t collected = 0;
    // There is no time limit, so call this only after cones were requested for at least kCones
    // characters.
    while (collected < kCones) {
      // The sleep comes before the first check, so every iteration of OursConeBatch includes at
      // least one millisecond of waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      from.Update(0.0f);
      // The count restarts on each pass because the batches still hold the earlier cones. With 2
      // records on one pass and 6 on the next, a running sum would give 8.
      collected = 0;
      for (const auto& batch : from.GetBatches()) collected += batch.records.size();
    }
  }

  // Needs an open frame and leaves a new one open. Everything outside the planned branch is the
  // same for both benchmarks, so their difference is the cost of the previews and cones.
  void Frame(bool planned) {
    view->Begin(1, true, true);
    view->Clear(3, 0xFF202830u);
    for (auto& block : blocks) block->Draw(*view, context);
    if (planned) {
      view->SetPass(7, true);
      path->Render(*view, context);
      curve->Render(*view, context);
      arrow->Render(*view, context);
      view->SetPass(8, true);
      cones->Render(*view, context);
    }
    view->End(nullptr, true);
    CDspMain::Instance->EndFrame();
    CDspMain::Instance->BeginFrame();
  }

  // True only when the device exists and its first frame is open. The benchmarks test it before
  // they touch the view, the cones or the previews, which are not built otherwise.
  bool ready = false;
  std::filesystem::path folder;
  std::filesystem::path previous;
  CDspView* view = nullptr;
  CPskMainNX* physics = nullptr;
  CDspContext context;
  std::vector<std::unique_ptr<preview_test::Block>> blocks;
  tactical_test::CProbeWorld world;
  // Declared before controls, which is constructed with it, and so destroyed after it.
  CBaseRandom random{5};
  std::unique_ptr<Logic::KS::CPlayerControlManager> controls;
  std::vector<Logic::KS::CPlayer*> characters;
  std::unique_ptr<preview_test::ProbeCones> cones;
  std::unique_ptr<Game::KS::CPlayerPathPreview> path;
  std::unique_ptr<Game::KS::CPlayerCurvePreview> curve;
  std::unique_ptr<Game::KS::CPlayerArrowPreview> arrow;
};

Yard& TheYard() {
  static Yard yard;
  return yard;
}

void Frames(benchmark::State& state, bool planned) {
  // If this call is the first, it builds the whole yard, which stays out of the measurement
  // because timing starts with the loop.
  Yard& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no GL device");
    return;
  }
  for (auto _ : state) yard.Frame(planned);
}

}  // namespace sight_cones_bench

using namespace sight_cones_bench;

static void OursPlanFrame(benchmark::State& state) { Frames(state, true); }
static void BasePlanFrame(benchmark::State& state) { Frames(state, false); }

static void OursConeBatch(benchmark::State& state) {
  Yard& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no GL device");
    return;
  }
  for (auto _ : state) {
    // Without this, Collect could count the previous iteration's six records and return before the
    // new cones are ready.
    yard.cones->Clear();
    yard.cones->RequestCones(yard.characters, yard.view->GetFrustum());
    Yard::Collect(*yard.cones);
  }
}

static void BaseConeBatch(benchmark::State& state) {
  Yard& yard = TheYard();
  if (!yard.ready) {
    state.SkipWithError("no GL device");
    return;
  }
  // The same six cones' rays and geometry written into plain memory on the
  // calling thread.
  std::vector<CMatVector3> vertices;
  std::vector<uint16_t> indices;
  for (auto _ : state) {
    for (Logic::KS::CPlayer* character : yard.characters) {
      // The cast holds because the constructor puts only probes into characters.
      const auto* probe = static_cast<const tactical_test::CProbePlayer*>(character);
      // Turns the heading into a unit vector that points slightly down. Heading 1.2 gives (0.362,
      // -0.25, 0.932) with length 1.031, which becomes about (0.351, -0.243, 0.904).
      const CMatVector3 direction =
          CMatVector3(std::cos(probe->heading), -0.25f, std::sin(probe->heading)).GetNormalized();
      std::array<float, Visual::CSightDescription::kSurfaceOffsetCount> offsets{};
      offsets[0] = -0.75f;
      offsets[9] = -1.5f;
      // 28 degrees become about 0.489 radians. The segment and ring counts are the worker's own
      // constants, so a change there carries over to this side.
      Visual::CSightCone cone(
          Game::KS::MakeSightDescription(probe->position + CMatVector3(0, 12, 0), direction, CMatVector3(0, 1, 0),
                                         28.0f * 0.017453292f, 0.75f, 70.0f, Game::KS::kSightRayMask,
                                         Game::KS::kSightRayParameter, Game::KS::kSightRayParameter, offsets),
          Game::KS::CSightConesWorker::kSegments, Game::KS::CSightConesWorker::kRings);
      // WriteGeometry gets bare pointers, so both buffers must have their full size first. They
      // live outside the loop, so their storage is reused from cone to cone.
      vertices.resize(cone.GetVertexCount());
      indices.resize(cone.GetIndexCount());
      cone.WriteGeometry(vertices.data(), indices.data());
      benchmark::DoNotOptimize(vertices.data());
    }
  }
}

BENCHMARK(OursPlanFrame)->Name("ours/frame_with_six_cones_and_previews")->Unit(benchmark::kMillisecond);
BENCHMARK(BasePlanFrame)->Name("base/frame_with_six_cones_and_previews")->Unit(benchmark::kMillisecond);
BENCHMARK(OursConeBatch)->Name("ours/six_cone_batch")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseConeBatch)->Name("base/six_cone_batch")->Unit(benchmark::kMillisecond);
