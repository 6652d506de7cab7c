// Building and sorting a render list of 5,000 nodes (culling, entries, items
// in buckets, the stable sorts of Prepare) against a plain std::sort of the
// same (type, distance) keys.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/node.h"
#include "platform/d3d9/recorder/recorder.h"

namespace render_list_bench {

// A scene of small nodes at random places is built once and shared by two benchmarks. One runs the
// whole list cycle for each pass: Begin, AddNode for each node, then Prepare. The other sorts
// ready-made pairs of type code and distance, computed from the same nodes and camera, as the bare
// cost of the ordering. The display device comes from the recorder, so the scene needs no real
// graphics device.
constexpr int kNodes = 5000;

// A material that has nothing but a type code of its own, so the scene can spread its nodes over
// many types without real shaders or textures.
class KindMaterial : public CDspMaterial {
 public:
  explicit KindMaterial(uint16_t code) : CDspMaterial(0), m_code(code) {}
  uint16_t GetTypeCode() const override { return m_code; }
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override { return 1; }

 private:
  uint16_t m_code;
};

class OneItemNode : public CScnNode {
 public:
  OneItemNode(CDspMaterial* material, const CMatVector3& at) : m_material(material) {
    CMatTransform t;
    t.SetIdentity();
    t.position = at;
    flags |= kDrawn;
    localBox = CMatBoundingBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f));
    SetTransform(t, false);
  }
  // Nothing to update: the constructor has already set a fixed box of one unit around the node's
  // position.
  void UpdateLocalBounds() override {}
  // Offers one item per node. The nodes share one mesh, so their items differ by material and
  // place.
  void AddRenderItems(CScnList& list, CDspContext*, CScnListEntry* entry) override {
    AddRenderItem(list, entry, &s_mesh, m_material, nullptr, nullptr);
  }
  CScnNode* Clone() const override { return nullptr; }

  // Only offered, never drawn: an empty mesh will do.
  class NoMesh : public CDspMesh {
   public:
    CDspVertices* GetVertices(uint32_t) override { return nullptr; }
    CDspIndices* GetIndices() override { return nullptr; }
  };
  static NoMesh s_mesh;

 private:
  // Borrowed from Scene::materials, which must outlive the node.
  CDspMaterial* m_material;
};
OneItemNode::NoMesh OneItemNode::s_mesh;

struct Scene {
  Scene() {
    // The factory must be in place before the device is created, or the device would not come from
    // the recorder.
    SetDirect3DFactory(RecorderDirect3DCreate9);
    CreateDspMain(0, nullptr, nullptr, false);
    CDspDisplaySettings settings;
    settings.width = 64;
    settings.height = 64;
    CDspMain::Instance->CreateDevice(settings);
    view = CDspMain::Instance->CreateScreenView(0, 0xFFFFFFFFu);
    CMatTransform camera;
    // The camera is about 206 units from the centre of the cloud, which reaches 60 units along
    // each axis. The furthest node is under 300 units away, well inside the far plane at 2000.
    camera.SetLookAt(CMatVector3(0, 50, -200), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    view->SetClipRange(1.0f, 2000.0f);
    view->SetPerspective(camera, 2.0f);
    view->UpdateFrustum();
    // The fixed seed gives the same scene in every run, so results can be compared.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f);
    // Sixteen type codes, 0x6100 to 0x610F, so about 300 nodes share each one.
    for (uint16_t m = 0; m < 16; ++m)
      materials.push_back(std::make_unique<KindMaterial>(static_cast<uint16_t>(0x6100 + m)));
    for (int i = 0; i < kNodes; ++i) {
      KindMaterial* material = materials[random() % materials.size()].get();
      codes.push_back(material->GetTypeCode());
      nodes.push_back(
          std::make_unique<OneItemNode>(material, CMatVector3(place(random), place(random), place(random))));
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      const float distance = (nodes[i]->transform.position - camera.position).Length();
      // The pair sorts by type code first and by distance from the camera among equal codes.
      keys.emplace_back(codes[i], distance);
    }
    list = std::make_unique<CScnList>(kNodes);
  }
  CDspView* view = nullptr;
  // Members are destroyed in reverse order, so the list goes before the nodes and the nodes before
  // the materials they point to. Keep this order.
  std::vector<std::unique_ptr<KindMaterial>> materials;
  std::vector<std::unique_ptr<OneItemNode>> nodes;
  std::vector<uint32_t> codes;
  std::vector<std::pair<uint32_t, float>> keys;
  std::unique_ptr<CScnList> list;
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

}  // namespace render_list_bench

static void OursRenderList(benchmark::State& state) {
  auto& scene = render_list_bench::GetScene();
  for (auto _ : state) {
    scene.list->Begin(*scene.view, 0.0f, 0.0f);
    for (const auto& node : scene.nodes) scene.list->AddNode(*node, nullptr);
    scene.list->Prepare();
    benchmark::DoNotOptimize(scene.list->GetBucket(0).data());
  }
}

static void BaseKeySort(benchmark::State& state) {
  auto& scene = render_list_bench::GetScene();
  std::vector<std::pair<uint32_t, float>> keys;
  for (auto _ : state) {
    // Sorting works in place, so the unsorted keys are copied back each time; otherwise later
    // passes would sort a sorted array. The copy is part of the time, but the storage is reused
    // after the first pass.
    keys = scene.keys;
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
}

BENCHMARK(OursRenderList)->Name("ours/render_list_5000_nodes");
BENCHMARK(BaseKeySort)->Name("base/render_list_5000_nodes");
