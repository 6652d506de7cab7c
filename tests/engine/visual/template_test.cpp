/*
 * Checks how template packs are read and how templates acquire and give back their assets, with a
 * fake asset manager in place of real files. A pack built by the Kit writer goes through Read into
 * the template manager, where templates are found by kind and id. Adding an instance makes a
 * template pending, PromoteLoaded asks for its assets and moves it to ready once all have arrived,
 * and ReleaseAll returns the assets of templates without instances. Physics templates use real
 * cooked meshes and a real physics system, because their layouts and actors are built from them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/triangle_mesh.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/physic.h"
#include "engine/visual/template_manager.h"
#include "tools/cooked_mesh/cooked_mesh_writer.h"
#include "tools/template_pack/template_pack_writer.h"

namespace {

using namespace Kit::TemplatePack;
using Visual::CTemplateManager;

// Assets by name: a name listed as loaded answers a distinct fake pointer
// (or a real cooked mesh for ".cpx" names); every request and release is
// recorded.
class FakeAssets : public Visual::CAssetManager {
 public:
  // The base class gets an empty string and null pointers, since the overrides below answer from
  // the maps.
  FakeAssets() : CAssetManager("", nullptr, nullptr) {}
  CScnResource* RequestResource(const std::string& name) override { return Answer<CScnResource>(name); }
  void ReleaseResource(const std::string& name) override { released.push_back(name); }
  CAniAnimation* RequestAnimation(const std::string& name) override { return Answer<CAniAnimation>(name); }
  void ReleaseAnimation(const std::string& name) override { released.push_back(name); }
  CEftEffectTemplate* RequestEffect(const std::string& name) override { return Answer<CEftEffectTemplate>(name); }
  void ReleaseEffect(const std::string& name) override { released.push_back(name); }
  // Uses its own map because these pointers are followed: a physics layout is built from the mesh.
  // The request is recorded before the lookup, so a miss counts too.
  CPskTriangleMesh* RequestPhysicMesh(const std::string& name) override {
    requested.push_back(name);
    const auto found = meshes.find(name);
    return found != meshes.end() ? found->second : nullptr;
  }
  void ReleasePhysicMesh(const std::string& name) override { released.push_back(name); }
  void RequestCpuGeometry(CScnResource* resource) override { cpuGeometry.push_back(resource); }

  // Turns the stored number into a pointer of the wanted type, or null if the name is not loaded.
  // Such a pointer can be compared but must never be dereferenced.
  template <class T>
  T* Answer(const std::string& name) {
    requested.push_back(name);
    const auto found = loaded.find(name);
    return found != loaded.end() ? reinterpret_cast<T*>(found->second) : nullptr;
  }
  // The number comes from the map's size before the insertion: the first name gets 0x1000, the
  // second 0x2000. Load each name once; loading the first name again would move it to 0x2000, the
  // number the next new name gets as well.
  void Load(const std::string& name) { loaded[name] = 0x1000u * (loaded.size() + 1); }

  std::map<std::string, uintptr_t> loaded;
  // Holds one reference to each mesh, which the fixture's TearDown releases.
  std::map<std::string, CPskTriangleMesh*> meshes;
  // Has every request in order, including those answered with null, so tests can tell which slots
  // were asked again.
  std::vector<std::string> requested;
  std::vector<std::string> released;
  std::vector<CScnResource*> cpuGeometry;
};

// Counts the shapes of a layout by kind. Height fields are not counted.
struct ShapeCounter : CPskShapeVisitor {
  void VisitBox(uint16_t, const CMatTransform&, const CMatVector3&) override { ++boxes; }
  void VisitSphere(uint16_t, const CMatTransform&, float) override { ++spheres; }
  void VisitCapsule(uint16_t, const CMatTransform&, float, float) override { ++capsules; }
  void VisitHeightField(const std::vector<uint16_t>&, const CMatTransform&, const CMatVector3&, uint32_t, uint32_t,
                        const std::vector<float>&) override {}
  void VisitTriangleMesh(uint16_t, const CMatTransform&, const std::vector<CMatVector3>&,
                         const std::vector<uint32_t>&) override {
    ++meshes;
  }
  int boxes = 0, spheres = 0, capsules = 0, meshes = 0;
};

// Fills just the common fields. Transforms, shapes and the actor kind keep their defaults unless a
// test sets them on the result.
Template Make(uint32_t id, uint8_t flag, const std::string& name, std::vector<Part> parts) {
  Template templ;
  templ.id = id;
  templ.flag = flag;
  templ.name = name;
  templ.parts = std::move(parts);
  return templ;
}

// Holds the physics system, the manager under test and the fake assets. Tests reach the manager
// through Read and pass m_assets to each promotion or release.
class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
    CPskMain::Instance = m_physics;
  }
  void TearDown() override {
    // The manager goes first, while the meshes and the physics system its templates were built
    // with still exist. The meshes follow, and the physics system that created them is last.
    m_manager.reset();
    for (auto& [name, mesh] : m_assets.meshes) mesh->Release();
    m_physics->Release();
  }

  // Reads one pack into the current manager, so repeated calls add up. The consumed byte count is
  // reported for a refused pack as well.
  bool Read(const std::vector<uint8_t>& bytes, uint32_t* consumed = nullptr) {
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CBaseProgress progress;
    const bool ok = m_manager->ReadPack(stream, progress);
    if (consumed != nullptr) *consumed = static_cast<uint32_t>(stream.Tell());
    return ok;
  }
  // Makes a new mesh on each call. The caller owns the reference and stores it in m_assets.meshes,
  // where TearDown finds it.
  CPskTriangleMesh* CookedBox() {
    const std::vector<uint8_t> block = Kit::CookedMesh::Write(Kit::CookedMesh::Box({0, 0, 0}, {1, 1, 1}));
    return m_physics->CreateTriangleMesh(block.data(), static_cast<uint32_t>(block.size()));
  }

  CPskMainNX* m_physics = nullptr;
  // Built with the fixture object, before SetUp installs the physics system. It does not keep
  // unused templates; a test that wants that replaces it before reading a pack.
  std::unique_ptr<CTemplateManager> m_manager = std::make_unique<CTemplateManager>(false);
  FakeAssets m_assets;
};

TEST_F(TemplateTest, PackWithSharedKindsZeroAndFourFillsTheResourceMap) {
  // Part "a" appears twice. Part ids follow the first appearance, so "a" is 0 and "b" is 1, and
  // the later record replaces the mode and names of "a".
  Template house =
      Make(7, 3, "house", {{"a", 0, {"wall.msh"}}, {"b", 1, {"x", "y"}}, {"a", 2, {"roof.msh", "door.msh"}}});
  // The second transform names no part of the template and must be ignored without failing the
  // read.
  house.transforms = {{"b", {1, 2, 3}, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
                      {"missing", {9, 9, 9}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}};
  const Template shadow = Make(7, 0, "house_shadow", {{"s", 0, {"shadow.msh"}}});
  const Template other = Make(8, 0, "crate", {});
  uint32_t consumed = 0;
  const std::vector<uint8_t> pack = WritePack({{0, {house, other}}, {4, {shadow}}});
  ASSERT_TRUE(Read(pack, &consumed)) << m_manager->GetError();
  EXPECT_EQ(consumed, pack.size());
  // All three are kept, including the house that lost its id to the shadow template.
  EXPECT_EQ(m_manager->GetAll().size(), 3u);

  // The shadow template came later and took id 7.
  const Visual::CResourceTemplate* seven = m_manager->FindResourceTemplate(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->GetName(), "house_shadow");
  EXPECT_EQ(seven->GetKind(), Visual::kKindShadow);
  EXPECT_EQ(m_manager->FindResourceTemplate(8)->GetName(), "crate");
  // Ids are separate for each kind of lookup: 7 is taken among the resource templates but free
  // among the animations.
  EXPECT_EQ(m_manager->FindAnimationTemplate(7), nullptr);

  // GetAll keeps the reading order, which is the way to reach the house now that id 7 leads to its
  // shadow.
  const auto* first = static_cast<const Visual::CResourceTemplate*>(m_manager->GetAll()[0]);
  EXPECT_EQ(first->GetFlag(), 3);
  EXPECT_EQ(first->FindPartId("a"), 0);
  EXPECT_EQ(first->FindPartId("b"), 1);
  // Part names are matched with their case.
  EXPECT_EQ(first->FindPartId("A"), Visual::kNoPart);
  ASSERT_EQ(first->GetParts().size(), 2u);
  const auto& a = first->GetParts().at(0);
  EXPECT_EQ(a.mode, 2u);
  EXPECT_EQ(a.names, (std::vector<std::string>{"roof.msh", "door.msh"}));
  const auto& parts = first->GetResourceParts();
  EXPECT_EQ(parts.at(1).transform.position, CMatVector3(1, 2, 3));
  // The nine numbers are the three axes one after another, so the second triple, -1, 0, 0, is axis
  // Y.
  EXPECT_EQ(parts.at(1).transform.axisY, CMatVector3(-1, 0, 0));
  EXPECT_EQ(parts.at(0).transform.position, CMatVector3(0, 0, 0));

  // A second pack adds and replaces by id.
  ASSERT_TRUE(Read(WritePack({{0, {Make(8, 0, "barrel", {})}}})));
  EXPECT_EQ(m_manager->GetAll().size(), 4u);
  EXPECT_EQ(m_manager->FindResourceTemplate(8)->GetName(), "barrel");
}

TEST_F(TemplateTest, EmptyPackReadsTwoBytes) {
  uint32_t consumed = 0;
  EXPECT_TRUE(Read(WritePack({}), &consumed));
  EXPECT_EQ(consumed, 2u);
  EXPECT_TRUE(m_manager->GetAll().empty());
}

TEST_F(TemplateTest, DamagedPacksAreRefusedWholeAndKeepWhatWasThere) {
  // One good template to begin with. Each damaged pack below has to leave exactly this one in
  // place.
  ASSERT_TRUE(Read(WritePack({{2, {Make(1, 0, "spark", {{"p", 0, {"spark.eff"}}})}}})));
  std::vector<uint8_t> cut = WritePack({{0, {Make(2, 0, "crate", {{"p", 0, {"crate.msh"}}})}}});
  cut.resize(cut.size() - 3);
  std::vector<uint8_t> huge = WritePack({{1, {}}});
  // Overwrites the count of the empty group, which then promises far more templates than the
  // stream holds.
  huge[3] = 0xFF;
  huge[4] = 0xFF;
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"kind 5", WritePack({{0, {Make(3, 0, "ok", {})}}, {5, {Make(4, 0, "bad", {})}}})},
      {"cut short", cut},
      {"count beyond the stream", huge},
      {"no header", {1}},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(Read(bytes));
    // Finding the text at position 0 with rfind is a test for a prefix.
    EXPECT_EQ(m_manager->GetError().rfind("template pack: ", 0), 0u) << m_manager->GetError();
    // The manager is shared by all cases, so a template leaked by one of them would also fail the
    // cases after it.
    EXPECT_EQ(m_manager->GetAll().size(), 1u);
    EXPECT_EQ(m_manager->FindResourceTemplate(3), nullptr);
    EXPECT_EQ(m_manager->FindResourceTemplate(2), nullptr);
  }
}

TEST_F(TemplateTest, TemplatesMoveFromPendingToReadyAndBackToIdle) {
  // The second field of a part is its mode: "p" with mode 0 hands out every loaded name, "one"
  // with mode 1 picks a single name by number.
  Template sparks =
      Make(1, 0, "sparks", {{"p", 0, {"a.eff", "b.eff", "c.eff"}}, {"one", 1, {"x.eff", "y.eff", "z.eff"}}});
  ASSERT_TRUE(Read(WritePack({{2, {sparks}}})));
  Visual::CEffectTemplate* effect = m_manager->FindEffectTemplate(1);
  ASSERT_NE(effect, nullptr);
  effect->AddInstance();
  effect->AddInstance();
  m_manager->RequestTemplate(effect);
  // Two instances and an explicit request still make one pending entry.
  EXPECT_EQ(m_manager->GetPending().size(), 1u);

  m_assets.Load("a.eff");
  m_assets.Load("c.eff");
  m_assets.Load("y.eff");
  m_manager->PromoteLoaded(m_assets);
  EXPECT_FALSE(effect->IsLoaded());
  std::vector<CEftEffectTemplate*> out;
  // Names that have arrived can be used before the template is complete: a.eff and c.eff are
  // there, b.eff is not.
  EXPECT_EQ(effect->CollectPart(0, out, 0), 2u);
  EXPECT_EQ(effect->CollectPart(1, out, 7), 1u);  // 7 mod 3: the second name
  EXPECT_EQ(out.back(), reinterpret_cast<CEftEffectTemplate*>(m_assets.loaded["y.eff"]));
  // An unknown part id adds nothing and returns zero.
  EXPECT_EQ(effect->CollectPart(5, out, 0), 0u);

  m_assets.Load("b.eff");
  m_assets.Load("x.eff");
  m_assets.Load("z.eff");
  // Forgets the first round, so that the list checked below has the second round's requests only.
  m_assets.requested.clear();
  m_manager->PromoteLoaded(m_assets);
  EXPECT_TRUE(effect->IsLoaded());
  // Only the empty slots were asked again.
  EXPECT_EQ(m_assets.requested, (std::vector<std::string>{"b.eff", "x.eff", "z.eff"}));
  EXPECT_TRUE(m_manager->GetPending().empty());
  EXPECT_EQ(m_manager->GetReady(), std::vector<Visual::CTemplate*>{effect});

  // Still used: it survives the release; unused, it gives everything back.
  m_manager->ReleaseAll(m_assets);
  EXPECT_EQ(m_manager->GetReady().size(), 1u);
  effect->RemoveInstance();
  // Two instances were added, so it takes two removals before the template counts as unused.
  effect->RemoveInstance();
  m_manager->ReleaseAll(m_assets);
  EXPECT_TRUE(m_manager->GetReady().empty());
  EXPECT_EQ(m_assets.released.size(), 6u);
  EXPECT_FALSE(effect->IsLoaded());
  // A second release finds empty slots and gives nothing back twice: the count stays at 6.
  effect->Release(m_assets);
  EXPECT_EQ(m_assets.released.size(), 6u);
}

TEST_F(TemplateTest, KeepFlagReleasesNothingAndCancelLeavesReadyAlone) {
  m_manager = std::make_unique<CTemplateManager>(true);
  ASSERT_TRUE(Read(WritePack({{1, {Make(1, 0, "walk", {{"idle", 1, {"idle.ani"}}}), Make(2, 0, "run", {})}}})));
  Visual::CAnimationTemplate* walk = m_manager->FindAnimationTemplate(1);
  Visual::CAnimationTemplate* run = m_manager->FindAnimationTemplate(2);
  walk->AddInstance();
  // This template has no parts, so the first promotion makes it ready with nothing to load.
  run->AddInstance();
  m_assets.Load("idle.ani");
  m_manager->PromoteLoaded(m_assets);
  walk->RemoveInstance();
  EXPECT_EQ(m_manager->GetReady().size(), 2u);
  // Walk has no instances any more and would normally be released here; the keep flag holds it,
  // and its animation, in place.
  m_manager->ReleaseAll(m_assets);
  EXPECT_EQ(m_manager->GetReady().size(), 2u);
  EXPECT_TRUE(m_assets.released.empty());
  std::vector<CAniAnimation*> picked;
  // With one name in the part, the number 3 wraps to 3 mod 1 = 0, the only choice.
  EXPECT_TRUE(walk->PickAnimation(walk->FindPartId("idle"), picked, 3));
  EXPECT_FALSE(walk->PickAnimation(Visual::kNoPart, picked, 3));
}

TEST_F(TemplateTest, PhysicTemplateBuildsItsLayoutWithCookedMeshes) {
  Template body = Make(5, 0, "crate", {{"hull", 0, {"hull.cpx"}}, {"lid", 0, {"lid.CPX"}}});
  body.actorKind = 0;
  // Kinds 0, 1 and 2 give one box, one sphere and one capsule between them. Kind 7 is unknown: it
  // adds no shape, and its material is not created either.
  body.shapes = {{0, "wood", {0, 1, 0}, {1, 1, 1}, {0, 0.5f, 0}},
                 {1, "wood", {0, 2, 0}, {9, 0.5f, 9}, {}},
                 {2, "metal", {0, 0, 0}, {0, 0.2f, 0.5f}, {}},
                 {7, "ignored", {}, {}, {}}};
  Template odd = Make(6, 0, "odd", {{"p", 0, {"mixed.Cpx"}}});
  ASSERT_TRUE(Read(WritePack({{3, {body, odd}}})));
  Visual::CPhysicTemplate* crate = m_manager->FindPhysicTemplate(5);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetMeshSlots().size(), 2u);
  EXPECT_NE(m_physics->FindMaterial("metal"), nullptr);
  EXPECT_EQ(m_physics->FindMaterial("ignored"), nullptr);

  m_assets.meshes["hull.cpx"] = CookedBox();
  // Asks for both meshes and gets only the hull, so the template is not loaded yet. The next
  // refresh asks for the lid alone, which gives the three requests checked below.
  EXPECT_FALSE(crate->RefreshLoaded(m_assets));
  m_assets.meshes["lid.CPX"] = CookedBox();
  EXPECT_TRUE(crate->RefreshLoaded(m_assets));
  EXPECT_EQ(m_assets.requested, (std::vector<std::string>{"hull.cpx", "lid.CPX", "lid.CPX"}));
  ShapeCounter shapes;
  crate->GetLayout()->VisitShapes(shapes);
  EXPECT_EQ(shapes.boxes, 1);
  EXPECT_EQ(shapes.spheres, 1);
  EXPECT_EQ(shapes.capsules, 1);
  EXPECT_EQ(shapes.meshes, 2);
  CPskActor* actor = crate->CreateActor(kMatIdentityTransform);
  ASSERT_NE(actor, nullptr);
  actor->Release();

  // An extension in mixed case is never requested and keeps it pending.
  Visual::CPhysicTemplate* oddOne = m_manager->FindPhysicTemplate(6);
  EXPECT_FALSE(oddOne->RefreshLoaded(m_assets));
  EXPECT_EQ(m_assets.requested.size(), 3u);

  crate->Release(m_assets);
  EXPECT_EQ(m_assets.released, (std::vector<std::string>{"hull.cpx", "lid.CPX"}));
  ShapeCounter after;
  crate->GetLayout()->VisitShapes(after);
  // Release takes the meshes out of the layout, which until then held two.
  EXPECT_EQ(after.meshes, 0);
}

TEST_F(TemplateTest, PhysicInstanceMakesItsActorAtTheFirstPlacementOnceTheLayoutIsReady) {
  Template hull = Make(5, 0, "hull", {{"hull", 0, {"hull.cpx"}}});
  hull.actorKind = 0;
  ASSERT_TRUE(Read(WritePack({{3, {hull}}})));
  Visual::CPhysicTemplate* templ = m_manager->FindPhysicTemplate(5);
  // The constructor adds the instance and thereby queues the template; no separate request is
  // needed.
  auto physic = std::make_unique<Visual::CPhysic>(templ);
  EXPECT_EQ(templ->GetInstanceCount(), 1);
  EXPECT_EQ(m_manager->GetPending(), std::vector<Visual::CTemplate*>{templ});
  // Set before there is an actor: the value is remembered and given to the actor when it is
  // created.
  physic->SetUserValue(42);

  CMatTransform at = kMatIdentityTransform;
  at.position = CMatVector3(3, 0, 0);
  // The mesh has not arrived, so placing the object creates nothing and is no error.
  physic->SetTransform(at);
  EXPECT_EQ(physic->GetActor(), nullptr);

  m_assets.meshes["hull.cpx"] = CookedBox();
  m_manager->PromoteLoaded(m_assets);
  // Promotion alone makes no actor. It takes a placement after the layout is ready, and later
  // placements move the same actor.
  physic->SetTransform(at);
  ASSERT_NE(physic->GetActor(), nullptr);
  EXPECT_EQ(physic->GetActor()->m_userValue, 42);
  EXPECT_EQ(physic->GetActor()->GetTransform().position, CMatVector3(3, 0, 0));
  at.position = CMatVector3(5, 1, 0);
  physic->SetTransform(at);
  EXPECT_EQ(physic->GetActor()->GetTransform().position, CMatVector3(5, 1, 0));
  physic->SetUserValue(7);
  EXPECT_EQ(physic->GetActor()->m_userValue, 7);

  // The destructor removes the instance. While it lived, ReleaseAll would have left the template
  // in the ready list.
  physic.reset();
  EXPECT_EQ(templ->GetInstanceCount(), 0);
  m_manager->ReleaseAll(m_assets);
  EXPECT_TRUE(m_manager->GetReady().empty());
}

}  // namespace
