// Shadow volumes built from the kit's crate, the generator's batches, the
// stencil-shadow worker's cache, light choice and bent sun, all on the
// recording device; and a crate's stencil shadow on the headless GL device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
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
#include "code_shared/scene/stencil_shadows.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/scene_resource/sample_models.h"

namespace shadow_volume_test {

std::unique_ptr<CScnResource> Crate() {
  const std::vector<uint8_t> file = Kit::SceneResource::BuildCrateResource();
  return std::make_unique<CScnResource>("crate.fknc", 0, file.data(), static_cast<uint32_t>(file.size()));
}

CDspPointLight LightAt(const CMatVector3& at) {
  CDspPointLight light(2);
  light.Position = at;
  return light;
}

CMatTransform Identity() {
  CMatTransform t;
  t.SetIdentity();
  return t;
}

// A volume is closed when every edge between two volume positions is used
// once in each direction (positions compared by value: the passes keep
// their own copies).
bool IsClosed(const CDspVolumePosition* positions, const uint16_t* indices, uint32_t count) {
  using Key = std::tuple<float, float, float>;
  auto key = [&](uint16_t i) { return Key{positions[i].x, positions[i].y, positions[i].z}; };
  std::map<std::pair<Key, Key>, int> directed;
  for (uint32_t t = 0; t + 2 < count; t += 3)
    for (int k = 0; k < 3; ++k) {
      const Key a = key(indices[t + k]);
      const Key b = key(indices[t + (k + 1) % 3]);
      if (a != b) ++directed[{a, b}];
    }
  for (const auto& [edge, uses] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (back == directed.end() || back->second != uses) return false;
  }
  return true;
}

// A flat grid of n x n vertices at y = 0, its triangles facing up (and, when
// doubled, a second copy facing down).
struct Grid {
  std::vector<CDspFloat4> points;
  std::vector<uint16_t> indices;
  CDspMeshFaceData faces;

  Grid(uint32_t n, bool doubled) {
    for (uint32_t z = 0; z < n; ++z)
      for (uint32_t x = 0; x < n; ++x) points.push_back({static_cast<float>(x), 0.0f, static_cast<float>(z), 1.0f});
    for (uint32_t z = 0; z + 1 < n; ++z)
      for (uint32_t x = 0; x + 1 < n; ++x) {
        const auto i = static_cast<uint16_t>(z * n + x);
        const auto right = static_cast<uint16_t>(i + 1);
        const auto up = static_cast<uint16_t>(i + n);
        const auto diagonal = static_cast<uint16_t>(up + 1);
        for (uint16_t v : {i, up, right, right, up, diagonal}) indices.push_back(v);
        if (doubled)
          for (uint16_t v : {i, right, up, right, diagonal, up}) indices.push_back(v);
      }
    faces.Compute(points.data(), static_cast<uint32_t>(points.size()), indices.data(),
                  static_cast<uint32_t>(indices.size()));
  }

  CScnShadowJob Job() const {
    CScnShadowJob job;
    job.positions = points.data();
    job.indices = indices.data();
    job.vertexCount = static_cast<uint16_t>(points.size());
    job.indexCount = static_cast<uint32_t>(indices.size());
    job.transform = Identity();
    job.worldBox = CMatBoundingBox(CMatVector3(0, 0, 0), CMatVector3(1000, 0, 1000));
    job.faces = &faces;
    return job;
  }
};

// A node drawing nothing, standing for a resource's caster.
class CasterNode : public CScnNode {
 public:
  CasterNode(CScnResource* resource, const CMatVector3& at) : m_resource(resource) {
    CMatTransform t = Identity();
    t.position = at;
    localBox = CMatBoundingBox(CMatVector3(-0.5f, 0.0f, -0.5f), CMatVector3(0.5f, 1.0f, 0.5f));
    flags |= kDrawn | kShadowCaster;
    shadowLength = 38.0f;
    SetTransform(t, false);
  }
  CScnResource* GetResource() const override { return m_resource; }
  void UpdateLocalBounds() override {}
  void AddRenderItems(CScnList&, CDspContext*, CScnListEntry*) override {}
  CScnNode* Clone() const override { return nullptr; }

 private:
  CScnResource* m_resource;
};

class Shadows : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
    m_crate = Crate();
    ASSERT_NE(m_crate->GetMeshFile()->GetEdgeList(), nullptr);
  }
  void TearDown() override {
    m_crate.reset();
    RecorderDisplay::TearDown();
  }
  CMatFrustum WideFrustum() const {
    CMatMatrix44 projection;
    projection.SetOrthographic(200.0f, 200.0f, -100.0f, 100.0f);
    return CMatFrustum(projection);
  }

  std::unique_ptr<CScnResource> m_crate;
};

}  // namespace shadow_volume_test

using namespace shadow_volume_test;

TEST_F(Shadows, TheCrateLitFromOutsideGivesAClosedVolumeWithASilhouetteLoop) {
  CScnGeoMesh* geometry = m_crate->GetCpuGeometry();
  const CDspMeshFile& file = *m_crate->GetMeshFile();
  for (const CMatVector3& light : {CMatVector3(3, 4, 2), CMatVector3(0, 10, 0), CMatVector3(-5, 0.5f, 0.2f)}) {
    CDspShadowVolumeMesh mesh(false);
    mesh.BuildVolume(LightAt(light), Identity(), geometry->points.GetData(),
                     static_cast<uint16_t>(geometry->points.GetCount()), geometry->indices.GetData(),
                     geometry->indices.GetCount(), file.GetEdgeList(), file.GetFaceData(), 40.0f, 0.02f, false);
    uint32_t lit = 0;
    const uint32_t triangles = geometry->indices.GetCount() / 3;
    for (uint32_t t = 0; t < triangles; ++t) lit += mesh.GetFacing()[t] != 0 ? 1 : 0;
    // Caps hold every triangle once; the rest are two per silhouette edge.
    const uint32_t sideTriangles = mesh.GetIndexCount() / 3 - triangles;
    EXPECT_EQ(sideTriangles % 2, 0u);
    EXPECT_GE(sideTriangles / 2, 4u) << light.x;
    EXPECT_LE(sideTriangles / 2, 6u) << light.x;
    EXPECT_GT(lit, 0u);
    EXPECT_LT(lit, triangles);
    EXPECT_TRUE(IsClosed(mesh.GetPositions(), mesh.GetVolumeIndices(), mesh.GetIndexCount())) << light.x;
    EXPECT_EQ(mesh.GetVertexCount(), mesh.GetPositionCount());
    EXPECT_EQ(mesh.GetPrimitiveCount(), mesh.GetIndexCount() / 3);
    // Drawn as a mesh, the volume uploads once.
    ASSERT_NE(mesh.GetVertices(0), nullptr);
    EXPECT_EQ(mesh.GetVertices(0)->GetCount(), mesh.GetPositionCount());
    EXPECT_TRUE(mesh.IsUploaded());
  }
}

TEST_F(Shadows, CapsPushAwayFromTheLightByTheOffsetsAndOnlyToWorldMovesTheBox) {
  // One triangle at the origin, facing down (away from a light above) and,
  // wound the other way, facing up.
  const std::vector<CDspFloat4> points = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
  for (bool facingUp : {false, true}) {
    const std::vector<uint16_t> indices = facingUp ? std::vector<uint16_t>{0, 2, 1} : std::vector<uint16_t>{0, 1, 2};
    CDspMeshFaceData faces;
    faces.Compute(points.data(), 3, indices.data(), 3);
    CDspShadowVolumeMesh mesh(true);
    const CMatBoundingBox before = mesh.GetBoundingBox();
    mesh.BuildVolume(LightAt(CMatVector3(0, 10, 0)), Identity(), points.data(), 3, indices.data(), 3, nullptr, &faces,
                     40.0f, 0.02f, false);
    ASSERT_EQ(mesh.GetPositionCount(), 3u);
    const CDspVolumePosition p = mesh.GetPositions()[0];
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, facingUp ? -0.02f : -40.02f, facingUp ? 1e-4f : 0.1f);
    EXPECT_EQ(mesh.GetBoundingBox().min.y, before.min.y);

    CMatTransform moved = Identity();
    moved.position = CMatVector3(5, 0, 0);
    mesh.BuildVolume(LightAt(CMatVector3(0, 10, 0)), moved, points.data(), 3, indices.data(), 3, nullptr, &faces, 40.0f,
                     0.02f, true);
    EXPECT_NEAR(mesh.GetBoundingBox().min.x, 5.0f, 1e-5f);
    EXPECT_NEAR(mesh.GetPositions()[0].x, 5.0f, 1e-5f);
  }
  // The reciprocal square root is the approximation, not the exact value.
  EXPECT_NE(DspApproxRsqrt(2.0f), 1.0f / std::sqrt(2.0f));
  EXPECT_NEAR(DspApproxRsqrt(100.0f), 0.1f, 2e-4f);
}

TEST_F(Shadows, GeneratorBatchesStayWithinSixteenBitIndicesAndRaiseLowLights) {
  CScnShadowVolumeGenerator generator(-1);
  std::vector<CScnShadowVolumeItem> items;
  generator.Start(std::vector<CScnShadowLight>{});
  generator.WaitAndCollect(items);
  EXPECT_TRUE(items.empty());

  // 40,000 positions a job: the second would pass 65,535 and is dropped; a
  // single job of 80,000 leaves its batch empty and without a mesh.
  const Grid lit(200, false);
  const Grid both(200, true);
  CScnShadowLight two;
  two.light.Position = CMatVector3(100, 50, 100);
  two.farDistance = 10.0f;
  two.jobs = {lit.Job(), lit.Job()};
  CScnShadowLight tooBig = two;
  tooBig.jobs = {both.Job()};
  generator.Start({two, tooBig});
  generator.WaitAndCollect(items);
  ASSERT_EQ(generator.GetBatches().size(), 2u);
  EXPECT_EQ(generator.GetBatches()[0].positions.GetCount(), 40000u);
  EXPECT_EQ(generator.GetBatches()[1].positions.GetCount(), 0u);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].volume->GetVertexCount(), 40000u);
  EXPECT_EQ(items[0].lightIndex, 0);

  // A light below the top of the crate is raised a quarter of its height
  // above it; the batch is the raised light's volume moved to the world.
  CScnGeoMesh* geometry = m_crate->GetCpuGeometry();
  const CDspMeshFile& file = *m_crate->GetMeshFile();
  CScnShadowJob job;
  job.positions = geometry->points.GetData();
  job.indices = geometry->indices.GetData();
  job.vertexCount = static_cast<uint16_t>(geometry->points.GetCount());
  job.indexCount = geometry->indices.GetCount();
  job.transform = Identity();
  job.transform.position = CMatVector3(10, 0, 0);
  job.worldBox = CMatBoundingBox(CMatVector3(9.5f, 0, -0.5f), CMatVector3(10.5f, 1, 0.5f));
  job.edges = file.GetEdgeList();
  job.faces = file.GetFaceData();
  CScnShadowLight low;
  low.lightIndex = -1;
  low.flag = 1;
  low.light.Position = CMatVector3(13, 0.5f, 0);
  low.farDistance = 38.0f;
  low.jobs = {job};
  items.clear();
  generator.Start({low});
  generator.WaitAndCollect(items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].shadow, 1);
  EXPECT_EQ(items[0].lightIndex, -1);
  CDspShadowVolumeMesh expected(false);
  expected.BuildVolume(LightAt(CMatVector3(3, 1.25f, 0)), job.transform, job.positions, job.vertexCount, job.indices,
                       job.indexCount, job.edges, job.faces, 38.0f, 0.07f, true);
  const CScnShadowVolumeBatch& batch = generator.GetBatches()[0];
  ASSERT_EQ(batch.positions.GetCount(), expected.GetPositionCount());
  for (uint32_t i = 0; i < expected.GetPositionCount(); ++i) {
    EXPECT_FLOAT_EQ(batch.positions[i].x, expected.GetPositions()[i].x);
    EXPECT_FLOAT_EQ(batch.positions[i].y, expected.GetPositions()[i].y);
  }
}

TEST_F(Shadows, StencilWorkerCachesCastersOneFrameAheadAndEvictsUnusedOnes) {
  CScnStencilShadows shadows(-1);
  EXPECT_TRUE(shadows.Collect().empty()) << "the first collect has nothing and does not wait";

  CasterNode near(m_crate.get(), CMatVector3(0, 0, 0));
  CasterNode noResource(nullptr, CMatVector3(1, 0, 0));
  const CDspDirectionalLight sun(CMatVector3(0.3f, -1.0f, 0.2f));
  const std::vector<CDspSpotLight> none;
  shadows.Prepare({&near, &noResource}, WideFrustum(), none, sun);
  EXPECT_EQ(shadows.GetLightSphere().radius, 0.0f);
  EXPECT_EQ(shadows.GetCache().size(), 1u) << "a caster without a resource is never cached";
  const std::vector<CScnShadowVolumeItem>& items = shadows.Collect();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_GT(items[0].volume->GetPrimitiveCount(), 12u);
  // Without point lights the volume is cast by the unbent sun.
  ASSERT_EQ(shadows.GetShadowLights().size(), 1u);
  const CMatVector3 sunAt = shadows.GetShadowLights()[0].light.Position;
  EXPECT_NEAR(sunAt.GetNormalized().Dot(sun.Direction), -1.0f, 1e-5f);

  // Unused after one use (age 1): still cached after 241 frames, gone on
  // the 242nd.
  for (int frame = 1; frame <= 242; ++frame) {
    shadows.Prepare({}, WideFrustum(), none, sun);
    shadows.Collect();
    ASSERT_EQ(shadows.GetCache().size(), frame < 242 ? 1u : 0u) << frame;
  }
}

TEST_F(Shadows, TheSunBendsTowardsWeightedPointLightsButNeverLessDownwards) {
  // The sun shines down at 45 degrees towards +x; a lamp 10 units along +x
  // of the caster, in range, pulls the direction towards -x.
  const float h = 0.70710678f;
  CScnShadowLight sun;
  sun.light.Position = CMatVector3(-h, h, 0) * 500000.0f;
  CScnShadowLight lamp;
  lamp.light.Position = CMatVector3(10, 0, 0);
  lamp.light.Range = 30.0f;
  lamp.light.Direction = CMatVector3(-1, 0, 0);
  lamp.light.ConeAngle = 6.2831855f;
  const CMatBoundingBox box(CMatVector3(-0.5f, -0.01f, -0.5f), CMatVector3(0.5f, 0.01f, 0.5f));
  struct Case {
    float range;  // gives the lamp's weight
    float share;  // of the way from the sun's direction to the lamp's side
  };
  // Weight 2 (capped at 1) leans 60 percent of the way; weight 0.35 gives
  // s = 0.5 and 30 percent. The height stays the sun's in both.
  for (const Case& c : {Case{30.0f, 0.6f}, Case{10.0f / (1.0f - 0.35f / 3.0f), 0.3f}}) {
    lamp.light.Range = c.range;
    const CMatVector3 bent = CScnStencilShadows::BendSun(sun.light.Position, box, {0, 1}, {sun, lamp});
    EXPECT_NEAR(bent.Length(), 500000.0f, 1.0f);
    const CMatVector3 k = -bent.GetNormalized();
    const CMatVector3 expected = CMatVector3(h + (-1.0f - h) * c.share, -h, 0).GetNormalized();
    EXPECT_NEAR(k.x, expected.x, 2e-4f) << c.share;
    EXPECT_NEAR(k.y, expected.y, 2e-4f) << c.share;
  }
  // A light of range 0, or one outside a cone without falloff width, adds
  // nothing (no division by zero).
  lamp.light.Range = 0.0f;
  EXPECT_EQ(CScnStencilShadows::BendSun(sun.light.Position, box, {1}, {sun, lamp}).x, sun.light.Position.x);
  lamp.light.Range = 30.0f;
  lamp.light.ConeAngle = 0.1f;
  lamp.light.ConeExtension = 0.0f;
  lamp.light.Direction = CMatVector3(1, 0, 0);
  EXPECT_EQ(CScnStencilShadows::BendSun(sun.light.Position, box, {1}, {sun, lamp}).x, sun.light.Position.x);
}

TEST_F(Shadows, AThousandFramesOfCastersAndCollectsRunClean) {
  // Prepare and collect hand the cache between the render thread, the
  // worker and the generator every frame (run under ThreadSanitizer).
  CScnStencilShadows shadows(-1);
  CasterNode a(m_crate.get(), CMatVector3(0, 0, 0));
  CasterNode b(m_crate.get(), CMatVector3(3, 0, 1));
  std::vector<CDspSpotLight> lights(1);
  lights[0].Position = CMatVector3(1, 3, 0);
  lights[0].Range = 6.0f;
  const CDspDirectionalLight sun(CMatVector3(0.3f, -1.0f, 0.2f));
  size_t volumes = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    volumes += shadows.Collect().size();
    CMatTransform t = Identity();
    t.position = CMatVector3(0.001f * static_cast<float>(frame), 0, 0);
    a.SetTransform(t, false);
    shadows.Prepare({&a, &b}, WideFrustum(), lights, sun);
  }
  EXPECT_EQ(volumes, 2u * 999u);
}

TEST(ShadowsGl, ACrateShadowDarkensTheFloorBesideIt) {
  CDspView* view = dsp_test::OpenGlDisplay(96, 96);
  ASSERT_NE(view, nullptr);
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> again;
  {
    auto crate = Crate();
    // The floor is the crate flattened and widened, its top at y = 0.
    CMatTransform floorAt = Identity();
    floorAt.axisX = CMatVector3(8, 0, 0);
    floorAt.axisY = CMatVector3(0, 0.02f, 0);
    floorAt.axisZ = CMatVector3(0, 0, 8);
    floorAt.position = CMatVector3(0, -0.02f, 0);
    CScnStaticMeshNode floor(*crate, floorAt);
    CScnStaticMeshNode box(*crate, Identity());
    box.flags |= CScnNode::kShadowCaster;

    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 6, 0), CMatVector3(0, 0, 0), CMatVector3(0, 0, 1));
    view->SetClipRange(0.5f, 100.0f);
    view->DisableFog();
    view->SetPerspective(camera, 1.5f);
    view->UpdateFrustum();
    CDspContext environment;
    environment.SetAmbientLight(CDspAmbientLight(CMatColor(0.6f, 0.6f, 0.6f)), 0);
    // The volumes' sun steepens this to (1, -2, 0): a crate of height 1
    // throws its shadow half a unit beyond its side at x = 0.5.
    environment.SetDirectionalLight(CDspDirectionalLight(CMatVector3(1, -1, 0), CMatColor(0.3f, 0.3f, 0.3f)));
    CScnShadowVolumeRenderer renderer;
    renderer.SetShadowColor(0, 0, 0, 0.3f);
    const int32_t processors[4] = {-1, 0, 0, 0};
    CScnList list(16, &renderer, processors, 1);
    // The first frame queues the caster; the second draws its volume.
    for (int frame = 0; frame < 2; ++frame) {
      list.Begin(*view, 0.0f, 0.0f);
      list.SetEnvironment(environment);
      list.AddNode(floor, nullptr);
      list.AddNode(box, nullptr);
      list.Prepare();
      ASSERT_TRUE(view->Begin(1, true, true));
      view->Clear(3, 0xFF000000u);
      list.RenderPass(*view);
      if (frame == 1) {
        pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
        // The overlay put every counted pixel back to 128: a second overlay
        // over a volume that counts nothing (one point) darkens nothing more.
        std::vector<CDspFloat4> point = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
        const std::vector<uint16_t> index = {0, 1, 2};
        CDspMeshFaceData faces;
        faces.Compute(point.data(), 3, index.data(), 3);
        CDspShadowVolumeMesh nothing(false);
        nothing.BuildVolume(LightAt(CMatVector3(0, 10, 0)), Identity(), point.data(), 3, index.data(), 3, nullptr,
                            &faces, 1.0f, 0.0f, false);
        CScnShadowVolumeItem item;
        item.volume = &nothing;
        renderer.Render(*view, nullptr, {item});
        again = ReadDeviceBackBuffer(dsp_test::GlDevice());
      }
      view->End(nullptr, true);
    }
  }
  dsp_test::CloseGlDisplay(view);

  // Along the middle row: the floor's own colour, then a run 0.7 times as
  // bright (the overlay's alpha 0.3 over it) on one side of the crate only.
  ASSERT_EQ(pixels.size(), 96u * 96u);
  const uint32_t* row = &pixels[48 * 96];
  auto green = [](uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); };
  if (getenv("KST_DUMP") != nullptr)
    for (int y = 0; y < 96; y += 6) {
      for (int x = 0; x < 96; x += 3) printf("%c", " .:-=+*#%@"[std::min(9, green(pixels[y * 96 + x]) / 26)]);
      printf("\n");
    }
  // The floor's lighting varies a little across the row.
  int lit = 0;
  for (int x = 0; x < 96; ++x) lit = std::max(lit, green(row[x]));
  ASSERT_GT(lit, 40);
  EXPECT_GT(green(row[2]), lit * 0.9);
  EXPECT_GT(green(row[93]), lit * 0.9);
  int dark = 0;
  int darkest = 255;
  for (int x = 0; x < 96; ++x) {
    if (green(row[x]) < lit * 0.85) {
      ++dark;
      darkest = std::min(darkest, green(row[x]));
    }
  }
  EXPECT_GT(dark, 2);
  EXPECT_NEAR(darkest, lit * 0.7, 4.0);
  EXPECT_EQ(again, pixels) << "the stencil was not back at 128 after the overlay";
}
