// Effect instances: the running effects of an effect template's parts, with
// the effect manager over the recording device and effect files written by
// the kit, and a static entity that carries one.

#include "engine/visual/effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/random_source.h"
#include "code_shared/display/view.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/effects/effect.h"
#include "code_shared/effects/effect_node.h"
#include "code_shared/effects/effect_template.h"
#include "code_shared/effects/element_nodes.h"
#include "code_shared/effects/manager.h"
#include "code_shared/scene/list.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/entity.h"
#include "engine/visual/template.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/template_set.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/code_shared/effects/scratch_folder.h"
#include "tools/effect/effect_writer.h"
#include "tools/template_pack/template_pack_writer.h"

namespace {

using namespace Kit::TemplatePack;

// Effect files by name through the effect manager, loaded on first request.
class EffectAssets : public Visual::CAssetManager {
 public:
  EffectAssets() : CAssetManager("", nullptr, nullptr) {}
  CEftEffectTemplate* RequestEffect(const std::string& name) override {
    auto& slot = effects[name];
    // A failed load leaves the slot null, so the next request tries again. A test can also fill
    // such a slot by hand, which is how "missing.eft" is supplied later.
    if (!slot) slot.reset(CEftManager::Instance->LoadTemplate(name));
    return slot.get();
  }
  // Templates are kept until TearDown clears the map, whatever the callers release.
  void ReleaseEffect(const std::string& name) override { (void)name; }
  std::map<std::string, std::unique_ptr<CEftEffectTemplate>> effects;
};

// Counts the draws and hands them on to the default generator.
class CountedDraws : public CBaseRandomSource {
 public:
  // Random numbers come through this object as long as it lives; the destructor puts the default
  // generator back.
  CountedDraws() { BaseSetRandomSource(this); }
  ~CountedDraws() override { BaseSetRandomSource(nullptr); }
  // Seeds are ignored here, so the default generator has to be seeded before this object is
  // installed.
  void Srand(uint32_t) override {}
  int32_t Rand() override {
    ++draws;
    // The object takes itself out while it calls BaseRand. Otherwise that call would come straight
    // back to this method and recurse without end.
    BaseSetRandomSource(nullptr);
    const int32_t value = BaseRand();
    BaseSetRandomSource(this);
    return value;
  }
  uint32_t Clock() override { return 0; }
  size_t draws = 0;
};

// Describes an element that emits its particles in one burst. They live between 1 and 2 seconds,
// rise along y and spread in x and z. The limit of 16 leaves room for the burst of 3 used in these
// tests.
Smx::ElementDescription Spray(uint16_t burst) {
  Smx::ElementDescription element;
  element.kind = Smx::ElementKind::Render;
  element.end = 1.0f;
  element.render.burst = burst;
  element.render.particleLimit = 16;
  element.render.lifeMin = 1.0f;
  element.render.lifeMax = 2.0f;
  element.render.velocity[1] = 1.0f;
  element.render.spread[0] = element.render.spread[2] = 2.0f;
  return element;
}

// Sets up the effect manager over the recording display, writes one effect file and reads a
// template pack whose "fountain" refers to it. Tests then build CEffect objects from m_fountain,
// while m_assets keeps the loaded effect templates alive.
class EffectInstanceTest : public dsp_test::RecorderScreenView {
 protected:
  void SetUp() override {
    RecorderScreenView::SetUp();
    m_folder = std::make_unique<effects_test::ScratchFolder>();
    CEftManager::Create(false, 10.0f);
    ASSERT_NE(CEftManager::Instance, nullptr);
    CEftManager::Instance->AddSearchPath("effects");
    Smx::EffectDescription spray;
    spray.duration = 2.0f;
    spray.elements.push_back(Spray(3));
    // Written before RefreshLoaded below, which is what asks for the file.
    effects_test::ScratchFolder::WriteEffect("spray.eft", spray);

    // "default" runs two sprays, "flare" one; "both" picks one by variant.
    Template fountain;
    // The static entity test looks the template up by this id through its template set.
    fountain.id = 7;
    fountain.name = "fountain";
    // The number after the name selects the mode: with 0 each listed file is run, with 1 the
    // variant picks a single one. For "both", variant 0 gives the spray and variant 1 the file
    // that does not exist.
    fountain.parts = {{"default", 0, {"spray.eft", "spray.eft"}},
                      {"flare", 0, {"spray.eft"}},
                      {"both", 1, {"spray.eft", "missing.eft"}}};
    const std::vector<uint8_t> pack = WritePack({{2, {fountain}}});
    CBaseMemoryStreamIn stream(pack.data(), static_cast<uint32_t>(pack.size()), false, false);
    CBaseProgress progress;
    ASSERT_TRUE(m_manager.ReadPack(stream, progress)) << m_manager.GetError();
    m_fountain = m_manager.FindEffectTemplate(7);
    ASSERT_NE(m_fountain, nullptr);
    // "missing.eft" is not there: the template is not loaded, yet its
    // other slots are filled.
    EXPECT_FALSE(m_fountain->RefreshLoaded(m_assets));
  }
  void TearDown() override {
    // Taken down in reverse: the template manager lets go of its effects through m_assets, then
    // the effect templates are deleted while the effect manager still exists, and only then is
    // that manager destroyed.
    m_manager.ReleaseAll(m_assets);
    m_assets.effects.clear();
    CEftManager::Destroy();
    m_folder.reset();
    RecorderScreenView::TearDown();
  }
  // Places the camera 10 units in front of the origin and passes its matrices to the effect
  // manager. It has to run before an effect is updated, and each test that calls it closes the
  // frame with FlipDynamicBuffers.
  void BeginFrame() {
    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 0, -10), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
    m_view->SetClipRange(0.5f, 200.0f);
    m_view->SetPerspective(camera, 1.5f);
    m_view->UpdateFrustum();
    CEftManager::Instance->Update(m_view->GetMatrices());
  }
  static bool Hidden(const CScnNode* node) { return (node->flags & CScnNode::kHidden) != 0; }

  std::unique_ptr<effects_test::ScratchFolder> m_folder;
  Visual::CTemplateManager m_manager{false};
  EffectAssets m_assets;
  Visual::CEffectTemplate* m_fountain = nullptr;
};

TEST_F(EffectInstanceTest, PartsAreMadeOnceShownAndPlacedAtTheTransform) {
  Visual::CEffect effect(m_fountain, 0);
  EXPECT_EQ(m_fountain->GetInstanceCount(), 1);
  effect.AddPart("default");
  // The second call finds the part already made, so "default" stays at 2 nodes instead of growing
  // to 4.
  effect.AddPart("default");
  // A name the template does not have adds no entry: just "default" and "both" are counted below.
  effect.AddPart("nothing");
  effect.AddPart("both");  // variant 0 picks the spray
  EXPECT_EQ(effect.GetPartNodeCount("default"), 2u);
  EXPECT_EQ(effect.GetPartNodeCount("both"), 1u);
  EXPECT_EQ(effect.GetParts().size(), 2u);
  // A selection of only the missing file makes no entry at all.
  Visual::CEffect other(m_fountain, 1);
  // Variant 1 picks "missing.eft", which has no template to make a node from.
  other.AddPart("both");
  EXPECT_TRUE(other.GetParts().empty());
  EXPECT_EQ(m_fountain->GetInstanceCount(), 2);

  CMatTransform at = kMatIdentityTransform;
  at.position = CMatVector3(4.0f, 0.0f, 2.0f);
  effect.SetTransform(at);
  for (const auto& [part, nodes] : effect.GetParts()) {
    for (const CScnEffectNode* node : nodes) {
      EXPECT_FALSE(Hidden(node));
      // SetTransform has to reach the scene node as well as the effect inside it; if one were left
      // behind, the two would disagree about the place.
      EXPECT_EQ(node->transform.position, at.position);
      EXPECT_EQ(node->GetEffect()->GetTransform().position, at.position);
    }
  }
  effect.ShowOnlyPart("both");
  // The entries are not in alphabetical order: begin() is "default" with its two nodes and
  // rbegin() is "both".
  EXPECT_TRUE(Hidden(effect.GetParts().begin()->second[0]));
  EXPECT_FALSE(Hidden(effect.GetParts().rbegin()->second[0]));
  // Unlike ShowOnlyPart, this changes the named part alone, so "both" remains shown until it is
  // switched off itself.
  effect.EnablePart("default", true);
  EXPECT_FALSE(Hidden(effect.GetParts().begin()->second[1]));
  effect.EnablePart("both", false);
  EXPECT_TRUE(Hidden(effect.GetParts().rbegin()->second[0]));
}

TEST_F(EffectInstanceTest, StartSkipsHiddenNodesWhileStopAndIsRunningTakeThemAll) {
  Visual::CEffect effect(m_fountain, 0);
  effect.AddPart("default");
  effect.AddPart("flare");
  // Adding a part already starts its effects; no call of Start is needed.
  EXPECT_TRUE(effect.IsRunning());
  effect.Stop();
  EXPECT_FALSE(effect.IsRunning());

  effect.EnablePart("flare", false);
  effect.Start(1);
  const CScnEffectNode* flare = effect.GetParts().rbegin()->second[0];
  // The flare was stopped together with the rest, and because it is hidden Start passes it over.
  EXPECT_FALSE(flare->GetEffect()->IsAlive());
  for (const CScnEffectNode* node : effect.GetParts().begin()->second) EXPECT_TRUE(node->GetEffect()->IsAlive());

  // Only the hidden one runs: still running, and stopping ends it too.
  effect.Stop();
  effect.EnablePart("flare", true);
  effect.Start(1);
  // Hiding a node does not end its effect: the flare, started while it was shown, stays alive
  // until the Stop below.
  effect.EnablePart("flare", false);
  EXPECT_TRUE(effect.IsRunning());
  effect.Stop();
  EXPECT_FALSE(flare->GetEffect()->IsAlive());

  // Updates advance only shown nodes: the hidden flare's particles stay put.
  effect.Start(1);
  BeginFrame();
  effect.Update(0.5f);
  auto* render = dynamic_cast<CEftEffectElementRenderNode*>(flare->GetEffect()->GetElementNodes()[0]);
  ASSERT_NE(render, nullptr);
  // The flare was stopped and then hidden, so neither Start nor Update reached it and its element
  // never became active.
  EXPECT_FALSE(render->GetElement().IsActive());
  CEftManager::Instance->FlipDynamicBuffers();
}

TEST_F(EffectInstanceTest, EffectsAreOfferedOutsideTheShadowViewOnlyWithoutHiddenNodes) {
  Visual::CEffect effect(m_fountain, 0);
  effect.AddPart("default");
  effect.AddPart("flare");
  effect.EnablePart("flare", false);
  BeginFrame();
  // The update lets the sprays emit, since an element without activity would not be offered to the
  // list.
  effect.Update(0.1f);
  for (const auto& [part, nodes] : effect.GetParts()) {
    // Bounds are refreshed by hand after the update, so that the list tests the nodes at their
    // present extent.
    for (CScnEffectNode* node : nodes) node->UpdateBounds();
  }
  CScnList list(32);
  list.Begin(*m_view, 0.0f, 0.0f);
  // With the shadow flag set, neither call may add an entry, although the two default sprays are
  // shown and active.
  effect.CollectVisible(list, true, nullptr);
  effect.CollectShadowCasters(list, true);
  EXPECT_EQ(list.GetEntryCount(), 0);
  // The hidden flare is left out; had it been offered as well, there would be 6 entries.
  effect.CollectVisible(list, false, nullptr);
  // Two shown effect nodes, each with its active spray element.
  EXPECT_EQ(list.GetEntryCount(), 4);
  CEftManager::Instance->FlipDynamicBuffers();
}

TEST_F(EffectInstanceTest, TheSprayDrawsComeFromTheInjectedGeneratorInOrder) {
  // Two runs from the same seed give the same particles; each particle
  // draws its life and then its three spread values.
  const auto run = [this](uint32_t seed, size_t& draws) {
    // Seeding comes before CountedDraws is installed, because its own Srand does nothing.
    BaseSrand(seed);
    // Declared before the effect, so it is still installed while the effect is made, updated and
    // destroyed.
    CountedDraws counted;
    Visual::CEffect effect(m_fountain, 0);
    effect.AddPart("flare");
    BeginFrame();
    effect.Update(0.25f);
    // The two updates add up to 0.5 seconds, less than the shortest life of 1 second, so all three
    // particles are still there.
    effect.Update(0.25f);
    draws = counted.draws;
    const CScnEffectNode* node = effect.GetParts().begin()->second[0];
    auto* render = dynamic_cast<CEftEffectElementRenderNode*>(node->GetEffect()->GetElementNodes()[0]);
    const SMxRenderData& data = dynamic_cast<SMxRenderElement&>(render->GetElement()).GetRenderData();
    // Copied out before the flip, since the pointer refers to vertex data of the current frame.
    // Four entries are taken for each quad.
    std::vector<float> quads(data.dynamicVertices, data.dynamicVertices + 4 * data.quadCount);
    CEftManager::Instance->FlipDynamicBuffers();
    return quads;
  };
  size_t firstDraws = 0;
  size_t secondDraws = 0;
  size_t otherDraws = 0;
  const std::vector<float> first = run(11, firstDraws);
  const std::vector<float> second = run(11, secondDraws);
  const std::vector<float> other = run(12, otherDraws);
  // Three particles with one quad each give 3 x 4 = 12 entries.
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  // Three particles with four draws each, one for the life and three for the spread. All three
  // spread values are drawn although Spray sets only two of them.
  EXPECT_EQ(firstDraws, 3u * 4u);
  EXPECT_EQ(secondDraws, firstDraws);
}

TEST_F(EffectInstanceTest, AStaticEntityRunsItsEffectFromActivationAndBoundsItByIt) {
  // Twenty bytes hold five 32-bit ids, and 0xFFFFFFFF leaves a place empty. Bytes 8 to 11 are the
  // third id, set to 7 in little-endian order: the fountain.
  std::vector<uint8_t> ids(20, 0xFF);
  ids[8] = 7;
  ids[9] = ids[10] = ids[11] = 0;
  CBaseMemoryStreamIn idStream(ids.data(), static_cast<uint32_t>(ids.size()), false, false);
  Visual::CTemplateSet set;
  ASSERT_TRUE(set.Read(m_manager, idStream));
  CMatTransform base = kMatIdentityTransform;
  base.position = CMatVector3(10.0f, 0.0f, 0.0f);
  Visual::CStaticEntity entity(set, base, 5, 0, false);
  ASSERT_NE(entity.GetEffect(), nullptr);
  // The set names nothing but an effect, and the entity still has one instance.
  EXPECT_EQ(entity.GetInstances().size(), 1u);
  EXPECT_TRUE(entity.HasFlags(Visual::CEntity::kActive));
  // No resource: the saved state of this entity has no bytes.
  const uint8_t state[] = {1, 2, 3};
  CBaseMemoryStreamIn stateStream(state, sizeof(state), false, false);
  EXPECT_TRUE(entity.ReadState(stateStream));
  // The three bytes are there to show that a successful read consumes none of them.
  EXPECT_EQ(stateStream.Tell(), 0u);

  // Level flag 0x20 clears bit 0x0200 on the element nodes, 0x10 sets 0x0100.
  entity.SetLevelFlags(Visual::CEntity::kNodeBit100 | Visual::CEntity::kNoNodeBit200);
  m_fountain->RefreshLoaded(m_assets);
  // The missing file keeps the template from loading; pretend it loaded.
  ASSERT_FALSE(entity.TryActivate());
  // Fills the slot that failed requests left null, so the next RefreshLoaded finds each file
  // present.
  m_assets.effects["missing.eft"].reset(CEftManager::Instance->LoadTemplate("spray.eft"));
  ASSERT_TRUE(m_fountain->RefreshLoaded(m_assets));
  ASSERT_TRUE(entity.TryActivate());
  Visual::CEffect& effect = *entity.GetEffect();
  // The test adds no part itself: activation has made "default" and started it.
  ASSERT_EQ(effect.GetPartNodeCount("default"), 2u);
  EXPECT_TRUE(effect.IsRunning());
  for (const CScnEffectNode* node : effect.GetParts().begin()->second) {
    EXPECT_EQ(node->transform.position, base.position);
    for (const CEftEffectElementNode* element : node->GetEffect()->GetElementNodes()) {
      // The flags were given to the entity before its nodes existed, so activation has to pass
      // them on to the element nodes it creates.
      EXPECT_NE(element->flags & 0x0100u, 0u);
      EXPECT_EQ(element->flags & 0x0200u, 0u);
    }
  }
  // The entity box is the effect's, moved to the base.
  const CMatBoundingBox box = effect.GetBoundingBox();
  EXPECT_EQ(entity.GetLocalBox().min, box.min);
  EXPECT_EQ(entity.GetLocalBox().max, box.max);
  // The local box stays in the entity's own space, and only the world box takes in the base, 10
  // units along x.
  EXPECT_EQ(entity.GetWorldBoundingBox().min, box.Transformed(base).min);
  BeginFrame();
  EXPECT_TRUE(entity.Update(0.1f));
  CEftManager::Instance->FlipDynamicBuffers();
}

TEST_F(EffectInstanceTest, AnEffectWithoutNodesHasTheUnitBox) {
  // No part is added, so there is no node to take a box from. The fallback reaches from -1 to 1 on
  // each axis, which keeps the box from being empty.
  Visual::CEffect effect(m_fountain, 0);
  const CMatBoundingBox box = effect.GetBoundingBox();
  EXPECT_EQ(box.min, CMatVector3(-1.0f, -1.0f, -1.0f));
  EXPECT_EQ(box.max, CMatVector3(1.0f, 1.0f, 1.0f));
  EXPECT_FALSE(effect.IsRunning());
}

}  // namespace
