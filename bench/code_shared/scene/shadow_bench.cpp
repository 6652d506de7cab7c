// Stencil shadows: a frame of a 200-crate scene on the headless GL device
// with the shadow workers, the volumes and the overlay, against the same
// frame without shadows; and the volume generator's batch of 200 crate
// volumes against building and merging the same volumes on one thread.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/light.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/geo_mesh.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/shadow_volume_generator.h"
#include "code_shared/scene/shadow_volume_mesh.h"
#include "code_shared/scene/shadow_volume_renderer.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "tools/scene_resource/sample_models.h"

namespace shadow_bench {

// One World, built on first use, holds the device, the crates, the floor and two render lists, one
// with a shadow renderer and one without. The frame pair draws the same scene through one list or
// the other. The other two pairs work on the lights and jobs that CrateJobs makes from the crate's
// geometry: the generator builds the volumes in its own batch, while BuildOnThisThread makes them
// one after another. That work is timed alone and next to a shadow-free frame. Each benchmark asks
// ReadyWorld first and is skipped when there is no GL device.
constexpr int kCrates = 200;

struct World {
  World() {
    SetDirect3DFactory(GlDirect3DCreate9);
    CreateDspMain(0, nullptr, nullptr, false);
    CDspDisplaySettings settings;
    settings.width = 320;
    settings.height = 240;
    auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    // If the device or its first frame fails, the constructor stops here and the view, nodes and
    // lists stay null. Callers must check ready before they touch them.
    ready = main->CreateDevice(settings) && main->BeginFrame();
    if (!ready) return;
    view = main->CreateScreenView(0, 0xFFFFFFFFu);
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 40, -60), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    view->SetClipRange(1.0f, 500.0f);
    view->DisableFog();
    view->SetPerspective(camera, 2.0f);
    view->UpdateFrustum();
    const std::vector<uint8_t> file = Kit::SceneResource::BuildCrateResource();
    crate = std::make_unique<CScnResource>("crate.fknc", 0, file.data(), static_cast<uint32_t>(file.size()));
    CMatTransform floorAt;
    floorAt.SetIdentity();
    // The floor is the crate model stretched to 80 by 80 and flattened to 0.02. The model stands
    // on its origin and is one unit high, so moving it down by 0.02 puts the floor's top at y = 0,
    // where the crates stand. They lie within 35 units of the centre, so they fit on the floor's
    // 40.
    floorAt.axisX = CMatVector3(80, 0, 0);
    floorAt.axisY = CMatVector3(0, 0.02f, 0);
    floorAt.axisZ = CMatVector3(0, 0, 80);
    floorAt.position = CMatVector3(0, -0.02f, 0);
    floor = std::make_unique<CScnStaticMeshNode>(*crate, floorAt);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-35.0f, 35.0f);
    for (int i = 0; i < kCrates; ++i) {
      CMatTransform at;
      at.SetIdentity();
      at.position = CMatVector3(place(random), 0, place(random));
      crates.push_back(std::make_unique<CScnStaticMeshNode>(*crate, at));
      // The crates are marked as casters; the floor is not.
      crates.back()->flags |= CScnNode::kShadowCaster;
    }
    environment.SetAmbientLight(CDspAmbientLight(CMatColor(0.5f, 0.5f, 0.5f)), 0);
    environment.SetDirectionalLight(CDspDirectionalLight(CMatVector3(0.5f, -1, 0.3f), CMatColor(0.5f, 0.5f, 0.5f)));
    renderer = std::make_unique<CScnShadowVolumeRenderer>();
    const int32_t processors[4] = {-1, -1, -1, -1};
    // Both lists have the same size, with room for the 200 crates and the floor. The renderer
    // passed here is what sets the two kinds of frame apart.
    shadowed = std::make_unique<CScnList>(kCrates + 8, renderer.get(), processors, 2);
    plain = std::make_unique<CScnList>(kCrates + 8);
  }
  ~World() {
    // Taken down from user to used: the lists before the renderer and the nodes, the nodes before
    // the crate resource, the view before the display main. The unique_ptrs would otherwise be
    // cleared after DestroyDspMain has run. After a failed start most of these are null, and
    // resetting or deleting null does nothing.
    shadowed.reset();
    plain.reset();
    renderer.reset();
    crates.clear();
    floor.reset();
    crate.reset();
    delete view;
    DestroyDspMain();
    SetDirect3DFactory(nullptr);
  }

  // Fills the list, prepares it, then draws it between the view's Begin and End. The list is built
  // anew each time, so collecting and sorting the nodes is part of a frame's cost. The display's
  // own BeginFrame was called once, in the constructor.
  void Frame(CScnList& list) {
    list.Begin(*view, 0.0f, 0.0f);
    list.SetEnvironment(environment);
    list.AddNode(*floor, nullptr);
    for (auto& node : crates) list.AddNode(*node, nullptr);
    list.Prepare();
    view->Begin(1, true, true);
    view->Clear(3, 0xFF000000u);
    list.RenderPass(*view);
    view->End(nullptr, true);
  }

  bool ready = false;
  CDspView* view = nullptr;
  std::unique_ptr<CScnResource> crate;
  std::unique_ptr<CScnStaticMeshNode> floor;
  std::vector<std::unique_ptr<CScnStaticMeshNode>> crates;
  CDspContext environment;
  std::unique_ptr<CScnShadowVolumeRenderer> renderer;
  std::unique_ptr<CScnList> shadowed;
  std::unique_ptr<CScnList> plain;
};

World& TheWorld() {
  static World world;
  return world;
}

// The world, or null (the run skipped) without a GL device.
World* ReadyWorld(benchmark::State& state) {
  World& world = TheWorld();
  if (world.ready) return &world;
  state.SkipWithError("no GL device");
  return nullptr;
}

void Frames(benchmark::State& state, bool shadows) {
  World* ready = ReadyWorld(state);
  if (ready == nullptr) return;
  World& world = *ready;
  for (auto _ : state) world.Frame(shadows ? *world.shadowed : *world.plain);
}

// One shadow light with a job per crate, as the stencil workers hand it on.
std::vector<CScnShadowLight> CrateJobs(CScnResource& crate) {
  // The jobs all use the geometry of this one crate and differ just in position. The crate has to
  // outlive them; here World keeps it until the program ends.
  CScnGeoMesh* geometry = crate.GetCpuGeometry();
  const CDspMeshFile& file = *crate.GetMeshFile();
  std::vector<CScnShadowLight> lights;
  // The fixed seed gives each caller the same crates, so both sides of a pair build the same
  // volumes.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-35.0f, 35.0f);
  for (int i = 0; i < kCrates; ++i) {
    CScnShadowJob job;
    job.positions = geometry->points.GetData();
    job.indices = geometry->indices.GetData();
    // The count is narrowed to 16 bits, so the model must have no more than 65,535 vertices.
    job.vertexCount = static_cast<uint16_t>(geometry->points.GetCount());
    job.indexCount = geometry->indices.GetCount();
    job.transform.SetIdentity();
    job.transform.position = CMatVector3(place(random), 0, place(random));
    // The box around the crate in the world: one unit wide and deep, centred on its position, and
    // one unit up from its base.
    job.worldBox = CMatBoundingBox(job.transform.position + CMatVector3(-0.5f, 0, -0.5f),
                                   job.transform.position + CMatVector3(0.5f, 1, 0.5f));
    job.edges = file.GetEdgeList();
    job.faces = file.GetFaceData();
    CScnShadowLight light;
    light.lightIndex = -1;
    // A far-off light standing in for World's directional light. Its direction (0.5, -1, 0.3)
    // times -500,000 gives this offset from the crate, so the light comes from the same side.
    light.light.Position = job.transform.position + CMatVector3(-250000, 500000, -150000);
    light.farDistance = 38.0f;
    light.jobs.push_back(job);
    lights.push_back(std::move(light));
  }
  return lights;
}

}  // namespace shadow_bench

using namespace shadow_bench;

static void OursShadowFrame(benchmark::State& state) { Frames(state, true); }
static void BaseShadowFrame(benchmark::State& state) { Frames(state, false); }

// The generator's batch alone: started and waited for at once, so nothing
// runs beside it; its cost over one thread is the hand-over and the upload
// into the buffers the volumes are drawn from.
static void OursGenerator(benchmark::State& state) {
  World* ready = ReadyWorld(state);
  if (ready == nullptr) return;
  World& world = *ready;
  const std::vector<CScnShadowLight> lights = CrateJobs(*world.crate);
  CScnShadowVolumeGenerator generator(-1);
  std::vector<CScnShadowVolumeItem> items;
  // The first batch starts before the timing. Each pass then collects the batch under way and
  // starts the next, so it covers one collection and one start.
  generator.Start(lights);
  for (auto _ : state) {
    items.clear();
    generator.WaitAndCollect(items);
    generator.Start(lights);
  }
  // The last pass has left a batch running; it is collected before the generator and the lights go
  // out of scope.
  generator.WaitAndCollect(items);
}

// The same volumes built and moved into world arrays on the calling thread,
// without buffers.
void BuildOnThisThread(const std::vector<CScnShadowLight>& lights, CDspShadowVolumeMesh& mesh,
                       std::vector<CDspVolumePosition>& positions, std::vector<uint16_t>& indices) {
  for (const CScnShadowLight& light : lights) {
    // Clearing keeps the storage, so once the arrays have grown to the largest volume they are not
    // allocated again.
    positions.clear();
    indices.clear();
    // CrateJobs puts exactly one job in each light, so the first is the whole work.
    const CScnShadowJob& job = light.jobs[0];
    CDspSpotLight local = light.light;
    // BuildVolume gets the light relative to the crate. Subtracting the position is enough because
    // the transform has no rotation or scale; the result is about (-250000, 500000, -150000) for
    // each crate.
    local.Position = light.light.Position - job.transform.position;
    mesh.BuildVolume(local, job.transform, job.positions, job.vertexCount, job.indices, job.indexCount, job.edges,
                     job.faces, light.farDistance, 0.02f, true);
    // The mesh is reused for the next light, so its result is copied out before the next
    // BuildVolume call.
    positions.insert(positions.end(), mesh.GetPositions(), mesh.GetPositions() + mesh.GetPositionCount());
    indices.insert(indices.end(), mesh.GetVolumeIndices(), mesh.GetVolumeIndices() + mesh.GetIndexCount());
    benchmark::DoNotOptimize(positions.data());
  }
}

// In a frame the render thread draws the scene while the generator builds
// the volumes: the generator started, the shadow-free frame drawn, then the
// volumes collected (uploaded into buffers); against building them on the
// render thread (without the upload) and then drawing the same frame.
static void OursGeneratorBesideAFrame(benchmark::State& state) {
  World* ready = ReadyWorld(state);
  if (ready == nullptr) return;
  World& world = *ready;
  const std::vector<CScnShadowLight> lights = CrateJobs(*world.crate);
  CScnShadowVolumeGenerator generator(-1);
  std::vector<CScnShadowVolumeItem> items;
  for (auto _ : state) {
    items.clear();
    // The order is what is being measured: the batch runs while the frame is drawn, and the wait
    // at the end costs just what is left of it. Collecting before the frame would leave no
    // overlap.
    generator.Start(lights);
    world.Frame(*world.plain);
    generator.WaitAndCollect(items);
  }
}

static void BaseGeneratorBesideAFrame(benchmark::State& state) {
  World* ready = ReadyWorld(state);
  if (ready == nullptr) return;
  World& world = *ready;
  const std::vector<CScnShadowLight> lights = CrateJobs(*world.crate);
  // The mesh and both arrays live outside the loop, so their storage is kept from pass to pass.
  CDspShadowVolumeMesh mesh(true);
  std::vector<CDspVolumePosition> positions;
  std::vector<uint16_t> indices;
  for (auto _ : state) {
    BuildOnThisThread(lights, mesh, positions, indices);
    world.Frame(*world.plain);
  }
}

static void BaseGenerator(benchmark::State& state) {
  // This benchmark draws nothing but needs World for the crate's geometry; the check also skips it
  // in the same cases as its counterpart.
  World* ready = ReadyWorld(state);
  if (ready == nullptr) return;
  World& world = *ready;
  const std::vector<CScnShadowLight> lights = CrateJobs(*world.crate);
  CDspShadowVolumeMesh mesh(true);
  std::vector<CDspVolumePosition> positions;
  std::vector<uint16_t> indices;
  for (auto _ : state) BuildOnThisThread(lights, mesh, positions, indices);
}

// Each pair shares a name after the ours/ or base/ prefix and uses the same time unit, so the two
// results can be set side by side.
BENCHMARK(OursShadowFrame)->Name("ours/frame_200_crates_stencil_shadows")->Unit(benchmark::kMillisecond);
BENCHMARK(BaseShadowFrame)->Name("base/frame_200_crates_stencil_shadows")->Unit(benchmark::kMillisecond);
BENCHMARK(OursGenerator)->Name("ours/volumes_of_200_crates")->Unit(benchmark::kMicrosecond);
BENCHMARK(BaseGenerator)->Name("base/volumes_of_200_crates")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursGeneratorBesideAFrame)->Name("ours/volumes_of_200_crates_beside_a_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(BaseGeneratorBesideAFrame)->Name("base/volumes_of_200_crates_beside_a_frame")->Unit(benchmark::kMicrosecond);
