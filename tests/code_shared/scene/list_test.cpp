// Scene nodes, render lists (culling, buckets and keys, light choice, fog
// volumes) and render passes on the recording device.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/shadow_map.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/material_overrides.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/shadow_volume_renderer.h"
#include "platform/d3d9/recorder/recorder.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/scene_resource/sample_models.h"

namespace list_test {

// A material of a given class and code that counts its draws.
class ClassMaterial : public CDspMaterial {
 public:
  // Flag 0x8 marks a material to be drawn without fog, which makes a pass switch fog off around
  // it.
  ClassMaterial(int32_t transparency, uint16_t code, bool noFog = false) : CDspMaterial(transparency), Code(code) {
    if (noFog) SetFlag(0x8, true);
  }
  // The list reads this code when it orders items, so tests choose it to steer the sort.
  uint16_t GetTypeCode() const override { return Code; }
  // Leaves the device alone and just counts, so Draws tells how many times the passes drew with
  // this material.
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override {
    ++Draws;
    return 0x1;
  }
  uint16_t Code;
  int32_t Draws = 0;
};

// A node that offers one item of its material on a shared mesh.
class ItemNode : public CScnNode {
 public:
  ItemNode(CDspMesh* mesh, CDspMaterial* material, const CMatVector3& at, uint32_t extraFlags)
      : Mesh(mesh), Material(material) {
    CMatTransform t;
    t.SetIdentity();
    t.position = at;
    // kDrawn is added here because the default flags alone keep a node out of the list.
    flags |= kDrawn | extraFlags;
    // A unit cube around the node, independent of the mesh. SetTransform comes last, once the box
    // and flags are in place.
    localBox = CMatBoundingBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f));
    SetTransform(t, false);
  }
  // Left empty so that the box set in the constructor is not recomputed.
  void UpdateLocalBounds() override {}
  void AddRenderItems(CScnList& list, CDspContext*, CScnListEntry* entry) override {
    AddRenderItem(list, entry, Mesh, Material, nullptr, nullptr);
  }
  // Counts the calls made for nodes flagged kRendersSelf, which draw themselves in place of their
  // queued items.
  void RenderSelf(CDspView&, CDspContext&) override { ++SelfDraws; }
  CScnNode* Clone() const override { return nullptr; }
  // Mesh and material are borrowed, so both must outlive the node and any list that queued it.
  CDspMesh* Mesh;
  CDspMaterial* Material;
  int32_t SelfDraws = 0;
};

// Sets up a small recorded display with the eye at z = -10 looking along +z. A node placed at z on
// the axis is therefore z + 10 away, which is where the distances in the tests come from. The
// crate resource supplies one shared mesh for the test nodes.
class SceneList : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
    m_view = CDspMain::Instance->CreateScreenView(0, 0xFFFFFFFFu);
    ASSERT_NE(m_view, nullptr);
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 0, -10), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    m_view->SetClipRange(0.5f, 200.0f);
    m_view->SetPerspective(camera, 1.5f);
    // The culling tests depend on this frustum, so it is brought up to date after the clip range
    // and camera are set.
    m_view->UpdateFrustum();
    const std::vector<uint8_t> crate = Kit::SceneResource::BuildCrateResource();
    m_crate = std::make_unique<CScnResource>("crate.fknc", 0, crate.data(), static_cast<uint32_t>(crate.size()));
    // Stops here if the resource did not parse, before its first part is used.
    ASSERT_NE(m_crate->GetMeshFile(), nullptr);
    m_mesh = m_crate->GetMeshFile()->GetParts()[0].mesh;
  }
  void TearDown() override {
    // The resource and the view go before the base closes the display they were created on.
    m_crate.reset();
    delete m_view;
    RecorderDisplay::TearDown();
  }

  std::unique_ptr<ItemNode> Node(CDspMaterial& material, float z, uint32_t extraFlags = 0) {
    return std::make_unique<ItemNode>(m_mesh, &material, CMatVector3(0, 0, z), extraFlags);
  }
  // Reads the distances in bucket order through each item's entry, so it must not be given items
  // that were added without one.
  static std::vector<float> Distances(const std::vector<CScnRenderItem>& bucket) {
    std::vector<float> out;
    for (const CScnRenderItem& item : bucket) out.push_back(item.entry->distance);
    return out;
  }

  // Owned by the fixture although it is a raw pointer; TearDown deletes it.
  CDspView* m_view = nullptr;
  std::unique_ptr<CScnResource> m_crate;
  // Belongs to m_crate and dies with it.
  CDspMesh* m_mesh = nullptr;
};

}  // namespace list_test

using list_test::ClassMaterial;
using list_test::ItemNode;
using list_test::SceneList;

TEST_F(SceneList, CullsByDistanceFrustumAndFlagsAndQueuesCasters) {
  ClassMaterial opaque(0, 0x6D64);
  CScnShadowVolumeRenderer renderer;
  const int32_t processors[4] = {-1, 0, 0, 0};
  // The first argument is the capacity, kept at 4 so that the end of the test can run into it.
  CScnList list(4, &renderer, processors, 1);
  list.Begin(*m_view, 0, 0);
  list.maxDistance = 12.0f;
  auto atLimit = Node(opaque, 2.0f);  // distance 12: not drawn
  // At 11.99 this node is just under the limit, while the one at exactly 12 is refused.
  auto inside = Node(opaque, 1.99f);
  // Behind the eye, so not drawn, yet still queued as a caster: something out of view can throw a
  // shadow into it.
  auto behind = Node(opaque, -30.0f, CScnNode::kShadowCaster);
  // In view and flagged as a caster, but kHidden overrules both, so it is neither drawn nor
  // queued.
  auto hidden = Node(opaque, 0.0f, CScnNode::kHidden | CScnNode::kShadowCaster);
  EXPECT_FALSE(list.AddNode(*atLimit, nullptr));
  EXPECT_TRUE(list.AddNode(*inside, nullptr));
  EXPECT_FALSE(list.AddNode(*behind, nullptr));
  EXPECT_FALSE(list.AddNode(*hidden, nullptr));
  ASSERT_EQ(list.GetCasterQueue(0).size(), 1u);
  EXPECT_EQ(list.GetCasterQueue(0)[0], behind.get());

  // A default node is not drawn until a caller sets 0x1.
  list_test::ItemNode plain(m_mesh, &opaque, CMatVector3(0, 0, 0), 0);
  // Assigned, not added, to take away the kDrawn bit that the constructor set.
  plain.flags = CScnNode::kDefaultFlags;
  EXPECT_FALSE(list.AddNode(plain, nullptr));
  // The entries are bounded by the capacity.
  std::vector<std::unique_ptr<ItemNode>> many;
  // One entry is already taken by the inside node, so three of these six fit and the rest must be
  // turned away.
  for (int i = 0; i < 6; ++i) many.push_back(Node(opaque, 0.0f));
  for (auto& node : many) list.AddNode(*node, nullptr);
  EXPECT_EQ(list.GetEntryCount(), 4);
}

TEST_F(SceneList, BucketsAndKeysFollowTheTransparencyClasses) {
  // The first number is the transparency class. Class 0 goes to bucket 0, class 1 to bucket 1,
  // classes 2 to 4 share bucket 3, and class 5 goes to bucket 4.
  ClassMaterial opaque(0, 0x6D64), second(1, 0x6D75), ordered(2, 0x7478), back(3, 0x7479), code(4, 0x0101),
      sorted(5, 0x7475);
  CScnList list(32);
  list.Begin(*m_view, 0, 0);
  std::vector<std::unique_ptr<ItemNode>> nodes;
  // The nodes vector keeps the added nodes alive while the list is being examined.
  auto add = [&](ClassMaterial& material, float z, uint32_t extra = 0) {
    nodes.push_back(Node(material, z, extra));
    list.AddNode(*nodes.back(), nullptr);
  };
  add(opaque, -5.0f);  // distance 5
  add(opaque, -8.0f);  // distance 2
  // The flag decides here rather than the class: this class 0 item ends up in bucket 2.
  add(opaque, 0.0f, CScnNode::kAfterOverlay);
  add(back, -5.0f);
  add(code, -9.0f);
  add(back, -8.0f);
  add(ordered, -5.0f);
  add(ordered, -8.0f);
  add(sorted, -8.0f);
  add(sorted, -5.0f);
  add(second, 0.0f);
  // Sorting happens here; before this call a bucket is in the order of the offers.
  list.Prepare();
  // These were offered as 5 then 2 and come out nearest first, so near opaque surfaces can hide
  // what lies behind them.
  EXPECT_EQ(Distances(list.GetBucket(0)), (std::vector<float>{2.0f, 5.0f}));
  EXPECT_EQ(list.GetBucket(1).size(), 1u);
  EXPECT_EQ(list.GetBucket(2).size(), 1u);
  // Class 2 keeps its offer order, class 3 runs back to front, class 4
  // comes after both because of its non-zero type key.
  std::vector<const CDspMaterial*> order;
  for (const CScnRenderItem& item : list.GetBucket(3)) order.push_back(item.material);
  EXPECT_EQ(order, (std::vector<const CDspMaterial*>{&ordered, &ordered, &back, &back, &code}));
  EXPECT_EQ(Distances(list.GetBucket(3))[0], 5.0f);
  EXPECT_EQ(Distances(list.GetBucket(3))[2], 5.0f);
  EXPECT_EQ(Distances(list.GetBucket(3))[3], 2.0f);
  // Offered as 2 then 5 and returned farthest first, the order blending needs.
  EXPECT_EQ(Distances(list.GetBucket(4)), (std::vector<float>{5.0f, 2.0f}));
}

TEST_F(SceneList, ItemsTakeTheSetItemTransformInsteadOfTheirEntrysUntilItIsCleared) {
  ClassMaterial opaque(0, 0x6D64);
  CScnList list(8);
  list.Begin(*m_view, 0, 0);
  auto node = Node(opaque, -5.0f);
  // AddNode queues the node's own item, which becomes items[0] below, before any override is set.
  ASSERT_TRUE(list.AddNode(*node, nullptr));
  // GetEntry gives read access, while AddRenderItem takes an entry it may change, hence the cast.
  CScnListEntry& entry = const_cast<CScnListEntry&>(list.GetEntry(0));
  // A node that draws another node's mesh through its own entry places it.
  CMatTransform elsewhere;
  elsewhere.SetIdentity();
  elsewhere.position = CMatVector3(3.0f, 2.0f, 1.0f);
  list.SetItemTransform(&elsewhere);
  list.AddRenderItem(&entry, m_mesh, &opaque, nullptr, nullptr);
  // An item may come without an entry. It then has no transform of its own to fall back on and
  // takes the one that was set.
  list.AddRenderItem(nullptr, m_mesh, &opaque, nullptr, nullptr);
  // Null ends the override, so the next item follows its entry again.
  list.SetItemTransform(nullptr);
  list.AddRenderItem(&entry, m_mesh, &opaque, nullptr, nullptr);
  // Prepare has not run, so the items are still in the order they were added: one from AddNode and
  // three by hand.
  const std::vector<CScnRenderItem>& items = list.GetBucket(0);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].transform.position, CMatVector3(0.0f, 0.0f, -5.0f));
  EXPECT_EQ(items[1].transform.position, elsewhere.position);
  EXPECT_EQ(items[2].transform.position, elsewhere.position);
  EXPECT_EQ(items[3].transform.position, CMatVector3(0.0f, 0.0f, -5.0f));
  // The entry itself stays where its node is.
  EXPECT_EQ(items[1].entry, &entry);
  EXPECT_EQ(entry.transform.position, CMatVector3(0.0f, 0.0f, -5.0f));
}

TEST_F(SceneList, LightsAreChosenByReachRangeAndWeightAndFogByNearness) {
  ClassMaterial opaque(0, 0x6D64);
  CScnList list(8);
  list.Begin(*m_view, 0, 0);
  auto lit = Node(opaque, 0.0f);
  CDspContext own;
  auto ownContext = Node(opaque, 0.0f);
  list.AddNode(*lit, nullptr);
  // A node that brings its own context is not lit by the list, but still takes part in fog.
  list.AddNode(*ownContext, &own);
  EXPECT_EQ(list.GetEntry(1).entryFlags & CScnListEntry::kLit, 0u);
  EXPECT_NE(list.GetEntry(1).entryFlags & CScnListEntry::kFogged, 0u);
  // Nine all-round lights reach the node; the dimmer and farther ones sort last.
  for (int i = 0; i < 9; ++i) {
    // The lights share colour and range and differ just in position, from x = 0 to 8, so distance
    // decides their order.
    CDspPointLight light(1);
    light.Color = CMatColor(1, 1, 1);
    light.Range = 50.0f;
    light.Position = CMatVector3(static_cast<float>(i), 0, 0);
    list.AddPointLight(light);
  }
  // A spot that points away from the node does not reach it.
  CDspSpotLight away(CMatColor(1, 1, 1), 50.0f, 1.0f, CMatVector3(0, 3, 0), CMatVector3(0, 1, 0), 0.5f, 0.1f, 1.0f);
  list.AddSpotLight(away);
  // The list stores all ten lights, the spot included. Whether a light reaches a box is decided
  // when lights are collected.
  EXPECT_EQ(list.GetLights().size(), 10u);
  std::vector<CDspSpotLight> reaching;
  // The limit of 100 is far above the number of lights, so the count of nine shows the reach test
  // at work and not the cut-off.
  list.CollectLights(reaching, list.GetEntry(0).worldBox, 100);
  ASSERT_EQ(reaching.size(), 9u);
  EXPECT_EQ(reaching[0].Position.x, 0.0f);
  EXPECT_EQ(reaching[8].Position.x, 8.0f);

  CScnFogVolume nearVolume;
  nearVolume.position = CMatVector3(0.2f, 0, 0);
  nearVolume.density = 0.5f;
  CScnFogVolume farVolume;
  farVolume.position = CMatVector3(0.6f, 0, 0);
  farVolume.density = 0.9f;
  // The farther volume is added first and is also denser, so neither the order of adding nor the
  // density favours the nearer one.
  list.AddFogVolume(farVolume);
  list.AddFogVolume(nearVolume);
  // Prepare is the step that fills the entries' contexts with lights and fog.
  list.Prepare();
  const CDspContext& context = list.GetEntry(0).context;
  // Nine lights reach the node but a context takes eight, so the farthest is dropped. Fog is cut
  // to one volume in the same way.
  EXPECT_EQ(context.LocalLightCount, 8u);
  EXPECT_EQ(context.FogVolumeCount, 1u);
}

TEST_F(SceneList, LightOrderBandsBySecondRange) {
  ClassMaterial opaque(0, 0x6D64);
  CScnList list(4);
  list.Begin(*m_view, 0, 0);
  auto node = Node(opaque, 0.0f);
  list.AddNode(*node, nullptr);
  // Colour and range are fixed, which leaves position and SecondValue as the two things that can
  // decide the order.
  auto light = [](float x, float second) {
    CDspPointLight l(1);
    l.Color = CMatColor(1, 1, 1);
    l.Range = 50.0f;
    l.SecondValue = second;
    l.Position = CMatVector3(x, 0, 0);
    return l;
  };
  list.AddPointLight(light(5.0f, 1.0f));   // far, but
  list.AddPointLight(light(1.0f, 1.04f));  // within 0.05: nearer first
  list.AddPointLight(light(0.5f, 1.10f));  // 0.06 above the first: after it
  std::vector<CDspSpotLight> found;
  list.CollectLights(found, list.GetEntry(0).worldBox, 3);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].Position.x, 1.0f);
  EXPECT_EQ(found[1].Position.x, 5.0f);
  // This light is the nearest of the three and still comes last: 1.10 is more than 0.05 above both
  // 1.00 and 1.04, so the lower second value wins before distance is looked at.
  EXPECT_EQ(found[2].Position.x, 0.5f);
}

TEST_F(SceneList, PassesDrawTheirBucketsAndSwitchFogOnlyOnChange) {
  ClassMaterial opaque(0, 0x6D64), foglessA(0, 0x6D65, true), foglessB(0, 0x6D66, true), classFour(4, 0x0101),
      classThree(3, 0x0202), late(5, 0x0303, true);
  CScnList list(16);
  list.Begin(*m_view, 0, 0);
  std::vector<std::unique_ptr<ItemNode>> nodes;
  // All nodes stand at the same spot, so distance plays no part and the buckets alone decide who
  // is drawn when.
  auto add = [&](ClassMaterial& material, uint32_t extra = 0) {
    nodes.push_back(Node(material, 0.0f, extra));
    list.AddNode(*nodes.back(), nullptr);
  };
  add(opaque);
  add(foglessA);
  add(foglessB);
  add(classFour);
  add(classThree, CScnNode::kUnlit);  // 0x200 is in the default flags
  add(late);
  // Shares its material with the first node. If the list also drew its item, opaque.Draws would be
  // 2 instead of 1.
  add(opaque, CScnNode::kRendersSelf);
  list.Prepare();
  // The display is opened on the recorder, so its device can be cast to the recording type and its
  // call log read.
  auto* device = static_cast<RecorderDevice9*>(static_cast<CDspMainDX9*>(CDspMain::Instance)->GetDeviceObject());
  for (int32_t kind = 1; kind <= 9; ++kind) {
    // Kind 1 opens the frame through Begin. The later kinds change pass inside that open frame,
    // which is closed once after the loop.
    if (kind == 1) ASSERT_TRUE(m_view->Begin(1, false, true));
    else m_view->SetPass(kind, true);
    // The log keeps growing over the frame, so the uploads of one kind are the difference between
    // two counts. Uploads starting at register 8 carry the fog state.
    const size_t fogBefore = device->LogEntries("SetVertexShaderConstantF(8,").size();
    list.RenderPass(*m_view);
    const size_t fogUploads = device->LogEntries("SetVertexShaderConstantF(8,").size() - fogBefore;
    if (kind == 1) {
      // The two fogless items are drawn one after the other. Switching fog off and on around each
      // of them would make four uploads.
      EXPECT_EQ(fogUploads, 2u);  // off once for the two fogless items, on again at the end
    }
    if (kind == 8) {
      // A pass that does not change the fog state must not upload it again.
      EXPECT_EQ(fogUploads, 0u);
    }
  }
  m_view->End(nullptr, true);
  EXPECT_EQ(opaque.Draws, 1);  // the self-rendering node drew itself instead
  // One call over all nine kinds, so a self-rendering node belongs to a single pass.
  EXPECT_EQ(nodes.back()->SelfDraws, 1);
  EXPECT_EQ(foglessA.Draws, 1);
  EXPECT_EQ(classFour.Draws, 2);   // kinds 4 and 7
  EXPECT_EQ(classThree.Draws, 1);  // unlit: kind 7 only
  EXPECT_EQ(late.Draws, 1);
}

TEST_F(SceneList, MeshNodesSaveLoadAndOfferTheirParts) {
  const std::vector<uint8_t> figureFile = Kit::SceneResource::BuildFigureResource();
  CScnResource figure("figure.fknc", 0, figureFile.data(), static_cast<uint32_t>(figureFile.size()));
  CMatTransform at;
  at.SetIdentity();
  CScnAnimatedMeshNode animated(figure, at);
  CScnStaticMeshNode crate(*m_crate, at);
  // Mesh nodes add kDrawn themselves, so unlike a node with bare default flags they can be listed
  // at once.
  EXPECT_EQ(crate.flags, CScnNode::kDefaultFlags | CScnNode::kDrawn);
  EXPECT_EQ(crate.shadowLength, 38.0f);
  ASSERT_EQ(animated.GetSkinRecords().size(), 1u);
  EXPECT_EQ(animated.GetSkinRecords()[0].boneCount, 7u);
  // Clones come from the pools with the same transform; the static kind
  // also copies the flags.
  crate.flags |= CScnNode::kShadowCaster;
  // Clone returns an object that the caller has to delete, so it goes straight into an owning
  // pointer.
  std::unique_ptr<CScnNode> crateCopy(crate.Clone());
  std::unique_ptr<CScnNode> figureCopy(animated.Clone());
  ASSERT_NE(crateCopy, nullptr);
  ASSERT_NE(figureCopy, nullptr);
  EXPECT_EQ(crateCopy->flags, crate.flags);
  EXPECT_EQ(figureCopy->flags, CScnNode::kDefaultFlags | CScnNode::kDrawn);
  // The copy refers to the same resource object, which therefore has to outlive both nodes.
  EXPECT_EQ(figureCopy->GetResource(), &figure);
  crate.flags &= ~CScnNode::kShadowCaster;

  // Ray from the front hits the crate's face at z = -0.5.
  const CMatRayPlaneHit hit = crate.RayIntersect(CMatRay(CMatVector3(0, 0.5f, -5), CMatVector3(0, 0, 10)));
  ASSERT_TRUE(hit.hit);
  // The quotient is the fraction of the ray's vector, not a length: from z = -5 to -0.5 is 4.5 out
  // of 10, which gives 0.45.
  EXPECT_NEAR(hit.numerator / hit.denominator, 0.45f, 1e-5f);
  EXPECT_TRUE(animated.RayIntersect(CMatRay(CMatVector3(0, 1.7f, -5), CMatVector3(0, 0, 10))).hit);
  // Same height and direction as the hit above, but 3 to the side, past the figure.
  EXPECT_FALSE(animated.RayIntersect(CMatRay(CMatVector3(3, 1.7f, -5), CMatVector3(0, 0, 10))).hit);

  CScnList list(4);
  list.Begin(*m_view, 0, 0);
  list.AddNode(animated, nullptr);
  list.AddNode(crate, nullptr);
  ASSERT_EQ(list.GetBucket(0).size(), 2u);
  // The item points at the record inside the node rather than at a copy, so the node must stay
  // alive while the list is in use. Static meshes leave the pointer null.
  EXPECT_EQ(list.GetBucket(0)[0].words.skinRecord, &animated.GetSkinRecords()[0]);
  EXPECT_EQ(list.GetBucket(0)[1].words.skinRecord, nullptr);

  // Overrides: null returns the previous table and restores the parts.
  auto* overrides = new CScnMaterialOverrides(m_crate->GetMeshFile()->GetParts());
  // With a null material for all parts the crate has nothing to offer, so bucket 0 stays empty
  // below.
  overrides->SetAll(nullptr);
  // Null comes back because no table was set before this one.
  EXPECT_EQ(crate.SetMaterialOverrides(overrides), nullptr);
  list.Begin(*m_view, 0, 0);
  list.AddNode(crate, nullptr);
  EXPECT_EQ(list.GetBucket(0).size(), 0u);
  // The node does not delete the table it gives back, so the caller takes ownership here.
  std::unique_ptr<CScnMaterialOverrides> previous(crate.SetMaterialOverrides(nullptr));
  EXPECT_EQ(previous.get(), overrides);

  // Save and load: version 2 brings the shadow length back, never the flags.
  crate.shadowLength = 77.0f;
  CBaseMemoryStreamOut out;
  crate.Save(out);
  CScnStaticMeshNode loaded(*m_crate, at);
  // An arbitrary pattern that Load has to leave alone.
  loaded.flags = 0x1234u;
  CBaseMemoryStreamIn in(out.GetBuffer(), out.GetPosition(), false, false);
  ASSERT_TRUE(loaded.Load(in));
  EXPECT_EQ(loaded.loadVersion, 2u);
  EXPECT_EQ(loaded.shadowLength, 77.0f);
  EXPECT_EQ(loaded.flags, 0x1234u);
  // Makes an older stream out of the new one: the shadow length is the last four bytes, so it is
  // cut off, and the first byte is set to version 1.
  std::vector<uint8_t> version1(out.GetBuffer(), out.GetBuffer() + out.GetPosition() - 4);
  version1[0] = 1;
  // Version 1 has no shadow length to read, so the 5 set here must survive the load.
  loaded.shadowLength = 5.0f;
  CBaseMemoryStreamIn in1(version1.data(), static_cast<uint32_t>(version1.size()), false, false);
  ASSERT_TRUE(loaded.Load(in1));
  EXPECT_EQ(loaded.shadowLength, 5.0f);
  // 20 bytes end in the middle of the record, and Load has to report that instead of succeeding
  // with part of the data.
  CBaseMemoryStreamIn cut(out.GetBuffer(), 20, false, false);
  EXPECT_FALSE(loaded.Load(cut));
}

// Mesh nodes feed a shadow map one caster per part, with the animated
// kind's skin record and the map's own caster material; other nodes none.
TEST_F(SceneList, MeshNodesOfferOneShadowCasterPerPart) {
  const std::vector<uint8_t> figureFile = Kit::SceneResource::BuildFigureResource();
  CScnResource figure("figure.fknc", 0, figureFile.data(), static_cast<uint32_t>(figureFile.size()));
  CMatTransform at;
  at.SetIdentity();
  // Off the origin, so the check on x = 3 shows that the node's transform really reaches the
  // caster.
  at.position = CMatVector3(3.0f, 0.0f, 1.0f);
  CScnAnimatedMeshNode animated(figure, at);
  CScnStaticMeshNode crate(*m_crate, at);
  std::unique_ptr<CDspShadowMap> map(CDspMain::Instance->CreateShadowMap(64, 64));
  ASSERT_NE(map, nullptr);
  // The crate goes first and the figure second, which is why the front of the list is checked
  // against the crate and the back against the figure.
  crate.AddShadowCaster(*map);
  animated.AddShadowCaster(*map);
  ClassMaterial plain(0, 1);
  ItemNode item(m_mesh, &plain, CMatVector3(0, 0, 0), 0);
  // A node that is not a mesh node adds nothing, so the total below is just the sum of the two
  // part counts.
  item.AddShadowCaster(*map);
  const std::vector<CDspShadowCaster>& casters = map->GetCasters();
  ASSERT_EQ(casters.size(), m_crate->GetMeshFile()->GetParts().size() + figure.GetMeshFile()->GetParts().size());
  EXPECT_EQ(casters[0].mesh, m_mesh);
  EXPECT_EQ(casters[0].skinRecord, nullptr);
  // Casters use the map's own material in place of the one belonging to the part.
  EXPECT_EQ(casters[0].material, &map->GetCasterMaterial());
  EXPECT_EQ(casters[0].transform.position.x, 3.0f);
  EXPECT_EQ(casters.back().skinRecord, &animated.GetSkinRecords().back());
  EXPECT_EQ(casters.back().mesh, figure.GetMeshFile()->GetParts().back().mesh);
}
