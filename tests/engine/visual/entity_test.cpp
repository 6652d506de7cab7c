/*
 * Exercises resources, entities, their queued actions and the static entity scene against a
 * template pack written and read back in memory. The fixture opens a recording display, loads two
 * templates through an asset manager that answers with one crate mesh, and hands ids from that
 * pack to sets, entities and scenes. Tests that need no meshes use an empty template set and skip
 * the fixture. Entities are reference counted: a test holds the first reference, the scene adds
 * its own, and the last release destroys the entity.
 */
#include "engine/visual/entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/display/light.h"
#include "code_shared/display/material.h"
#include "code_shared/display/view.h"
#include "code_shared/math/frustum.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/material_modifier.h"
#include "code_shared/scene/material_overrides.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/shadow_volume_mesh.h"
#include "engine/visual/asset_manager.h"
#include "engine/visual/resource.h"
#include "engine/visual/scn_trie.h"
#include "engine/visual/static_entity_scene.h"
#include "engine/visual/template.h"
#include "engine/visual/template_manager.h"
#include "engine/visual/template_set.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/engine/visual/slab_frustum.h"
#include "tools/scene_resource/sample_models.h"
#include "tools/template_pack/template_pack_writer.h"

namespace {

using Kit::LevelStream::CByteWriter;
using Visual::CEntity;
using Visual::CRotMove;
using Visual::CStaticEntity;

// Written straight after a saved state. Reading it back intact proves that the reader consumed
// exactly the state's bytes, neither stopping early nor running on.
constexpr uint32_t kStateTrailer = 0xD00DFEEDu;

CMatTransform At(float x, float y, float z) {
  CMatTransform transform = kMatIdentityTransform;
  transform.position = CMatVector3(x, y, z);
  return transform;
}

using visual_test::Slab;

// Every mesh name is the kit's crate.
class CrateAssets : public Visual::CAssetManager {
 public:
  // Builds the mesh once, so every part of every template shares the same resource and the same
  // material pointer, which the material checks compare against.
  CrateAssets() : CAssetManager("", nullptr, nullptr) {
    const std::vector<uint8_t> file = Kit::SceneResource::BuildCrateResource();
    crate = std::make_unique<CScnResource>("crate", 0, file.data(), static_cast<uint32_t>(file.size()));
  }
  // The name "missing" yields null, which is how the second template is kept from ever being
  // loaded.
  CScnResource* RequestResource(const std::string& name) override { return name == "missing" ? nullptr : crate.get(); }
  // Nothing to count or free here: the crate belongs to this object and lives until the object is
  // destroyed.
  void ReleaseResource(const std::string&) override {}
  std::unique_ptr<CScnResource> crate;
};

// Holds two templates: id 1 can be loaded, id 2 cannot. Tests reach the first directly through
// m_thing and both through SetOf.
class EntityTest : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
    m_assets = std::make_unique<CrateAssets>();
    using namespace Kit::TemplatePack;
    Template thing;
    thing.id = 1;
    thing.name = "thing";
    // Three parts but four meshes, since "open" lists the crate twice. A resource made from this
    // template therefore has four nodes.
    thing.parts = {{"default", 0, {"crate"}}, {"damaged", 0, {"crate"}}, {"open", 0, {"crate", "crate"}}};
    // Lifts "open" by five units and leaves the other parts without a transform, so a test can
    // tell a combined placement from a plain one.
    thing.transforms = {{"open", {0, 5, 0}}};
    Template pending;
    pending.id = 2;
    pending.name = "pending";
    pending.parts = {{"default", 0, {"missing"}}};
    const std::vector<uint8_t> pack = WritePack({{0, {thing, pending}}});
    CBaseMemoryStreamIn stream(pack.data(), static_cast<uint32_t>(pack.size()), false, false);
    CBaseProgress progress;
    ASSERT_TRUE(m_manager.ReadPack(stream, progress)) << m_manager.GetError();
    m_thing = m_manager.FindResourceTemplate(1);
    ASSERT_NE(m_thing, nullptr);
    // Just the first template is refreshed against the assets; the pending one stays as the pack
    // left it.
    m_thing->RefreshLoaded(*m_assets);
  }
  // The order matters: the manager gives its templates back through the assets, so the assets must
  // still exist, and the display opened before both is closed last.
  void TearDown() override {
    m_manager.ReleaseAll(*m_assets);
    m_assets.reset();
    RecorderDisplay::TearDown();
  }

  // One entry per node in GetNodes order, true where the node is hidden. With the first template
  // the entries stand for damaged, default, open, open.
  static std::vector<bool> Hidden(const Visual::CResource& resource) {
    std::vector<bool> hidden;
    for (const CScnMeshNode* node : resource.GetNodes()) hidden.push_back((node->flags & CScnNode::kHidden) != 0);
    return hidden;
  }

  // Builds a set the way a level would supply it, by reading five ids from a stream. The first id
  // becomes the entity's resource and the fifth its second resource; kNone leaves a slot empty.
  Visual::CTemplateSet SetOf(uint32_t resource, uint32_t secondResource) {
    std::vector<uint32_t> ids = {resource, Visual::CTemplateSet::kNone, Visual::CTemplateSet::kNone,
                                 Visual::CTemplateSet::kNone, secondResource};
    std::vector<uint8_t> bytes(ids.size() * 4);
    // The ids are copied in the machine's own byte order.
    std::memcpy(bytes.data(), ids.data(), bytes.size());
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    Visual::CTemplateSet set;
    EXPECT_TRUE(set.Read(m_manager, stream));
    return set;
  }

  Visual::CTemplateManager m_manager{false};
  std::unique_ptr<CrateAssets> m_assets;
  // Borrowed from m_manager and valid until TearDown releases the templates.
  Visual::CResourceTemplate* m_thing = nullptr;
};

TEST_F(EntityTest, AResourceMakesEveryPartHiddenAndShowsTheNamedOne) {
  // Constructing a resource raises the template's instance count but makes no nodes yet, so the
  // bounding box is still the default of plus or minus one.
  Visual::CResource resource(m_thing, 0);
  EXPECT_EQ(m_thing->GetInstanceCount(), 1);
  const CMatBoundingBox none = resource.GetBoundingBox();
  EXPECT_EQ(none.min, CMatVector3(-1, -1, -1));
  EXPECT_EQ(none.max, CMatVector3(1, 1, 1));

  // Parts in byte-wise name order: damaged, default, open (two meshes).
  resource.AddPart("absent");
  // Even a name that matches no part creates the nodes of all parts, and leaves them all hidden.
  EXPECT_EQ(Hidden(resource), (std::vector<bool>{true, true, true, true}));
  resource.AddPart("default");
  // A second AddPart changes visibility alone: the node count stays at four instead of doubling.
  EXPECT_EQ(resource.GetNodes().size(), 4u);
  EXPECT_EQ(Hidden(resource), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(resource.GetPartNodeCount("open"), 2u);
  EXPECT_EQ(resource.GetPartNodeCount("absent"), 0u);

  resource.ShowOnlyPart("open");
  EXPECT_EQ(Hidden(resource), (std::vector<bool>{true, true, false, false}));
  resource.EnablePart("damaged", true);
  // Disabling an unknown name changes nothing, whereas ShowOnlyPart with an unknown name, tested
  // next, hides everything.
  resource.EnablePart("absent", false);
  EXPECT_EQ(Hidden(resource), (std::vector<bool>{false, true, false, false}));
  resource.ShowOnlyPart("absent");
  EXPECT_EQ(Hidden(resource), (std::vector<bool>{true, true, true, true}));

  // Each part sits at the placement combined with its own transform.
  resource.SetTransform(At(10, 0, 0));
  EXPECT_EQ(resource.GetNodes()[0]->transform.position, CMatVector3(10, 0, 0));
  // Node 2 is the first "open" mesh: the placement (10, 0, 0) plus the part's own (0, 5, 0).
  EXPECT_EQ(resource.GetNodes()[2]->transform.position, CMatVector3(10, 5, 0));
  resource.SetNodeFlags(0x0100, true);
  for (const CScnMeshNode* node : resource.GetNodes()) EXPECT_NE(node->flags & 0x0100, 0u);

  // Turning off what was never on leaves the mode alone.
  resource.SetOverrideMaterial(nullptr);
  resource.EnableModifiedMaterials(false);
  EXPECT_EQ(resource.GetMaterialMode(), 0u);

  // The override wins over the modifiers; without it the modifiers draw,
  // each wrapping the crate's own material.
  CDspMaterial* crateMaterial = m_assets->crate->GetMeshFile()->GetParts()[0].material;
  CMtlMaterialModifierSettings settings;
  settings.SetCullMode(true, 1);
  resource.SetMaterialModifier(&settings);
  resource.EnableModifiedMaterials(true);
  EXPECT_EQ(resource.GetMaterialMode(), Visual::CResource::kUseModifiers);
  // A local object, so the resource must stop using it before the test ends; the later
  // SetOverrideMaterial(nullptr) sees to that.
  CMtlMaterialModifier override(*crateMaterial, CMtlMaterialModifierSettings{});
  resource.SetOverrideMaterial(&override);
  // Both bits are set together: installing an override does not clear the modifier mode, which is
  // why removing the override brings the modifiers back.
  EXPECT_EQ(resource.GetMaterialMode(), Visual::CResource::kUseModifiers | Visual::CResource::kUseOverride);
  CScnMeshNode* node = resource.GetNodes()[0];
  // Reads the material a node draws with. SetMaterialOverrides returns the previous table, so the
  // table is swapped out and put straight back. A null result means the node has no table.
  const auto drawn = [node] {
    CScnMaterialOverrides* table = node->SetMaterialOverrides(nullptr);
    node->SetMaterialOverrides(table);
    return table != nullptr ? table->GetMaterial(0) : nullptr;
  };
  EXPECT_EQ(drawn(), &override);
  resource.SetOverrideMaterial(nullptr);
  auto* modified = dynamic_cast<CMtlMaterialModifier*>(drawn());
  ASSERT_NE(modified, nullptr);
  EXPECT_EQ(modified->GetSettings().cullMode, 1);
  // Dropping the modifiers leaves the table drawing the crate's material.
  resource.SetMaterialModifier(nullptr);
  EXPECT_EQ(drawn(), crateMaterial);
  resource.EnableModifiedMaterials(false);
  // Not null, so the node still has an override table after the mode is turned off; the table now
  // simply names the crate's material.
  EXPECT_EQ(drawn(), crateMaterial);
}

// The saved state is a record count, then per record a group count, then per group a presence byte
// followed, if it is 1, by two handles and eight floats. Each case varies the counts so that they
// disagree with the nodes or the table, and the reader must still stay in step.
TEST_F(EntityTest, ReadStateConsumesEveryRecordAndCopiesTheDefaultStatesToTheDamagedPart) {
  // One group record: handles first, then the two texture transforms.
  const auto group = [](CByteWriter& out, uint32_t handle) {
    out.U8(1);
    out.U32(handle);
    out.U32(handle + 1);
    // The first four floats are read back as transformA and the last four as transformB, so
    // transformA[3] is 0.5 and transformB[1] is 1.
    for (float value : {2.0f, 3.0f, 0.25f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f}) out.F32(value);
  };
  struct Case {
    const char* what;
    bool instantiated;
    uint8_t records;
    uint8_t groups;  // the crate's table holds one
  };
  const Case cases[] = {
      {"one record, one group", true, 1, 1},
      {"more groups than the table", true, 1, 3},
      {"more records than default nodes", true, 3, 2},
      {"no nodes yet", false, 2, 1},
      {"nothing saved", true, 0, 0},
  };
  for (const Case& c : cases) {
    Visual::CResource resource(m_thing, 0);
    // Without this call the resource has no nodes to store anything in, yet its records still have
    // to be read past.
    if (c.instantiated) resource.AddPart("default");
    CByteWriter out;
    out.U8(c.records);
    for (uint8_t r = 0; r < c.records; ++r) {
      out.U8(c.groups);
      for (uint8_t g = 0; g < c.groups; ++g) {
        // With three groups this gives present, absent, present, so the reader must handle a
        // one-byte group between two full ones.
        if (g == 1) {
          out.U8(0);  // absent
        } else {
          // Every present group gets its own handles: record 0 group 0 has 40 and 41, record 1
          // group 0 has 50 and 51. A surplus record that overwrote the first would show up as 50.
          group(out, 40u + r * 10u + g);
        }
      }
    }
    out.U32(kStateTrailer);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    ASSERT_TRUE(resource.ReadState(stream)) << c.what;
    uint32_t trailer = 0;
    StreamReadU32(stream, trailer);
    EXPECT_EQ(trailer, kStateTrailer) << c.what;
    // With no nodes there is nothing to look into; the trailer was the whole check.
    if (!c.instantiated) continue;
    // Node 1 is "default", which the record was meant for, and node 0 is "damaged", which must
    // have received the same state.
    const CScnPartLightMap* saved = resource.GetNodes()[1]->GetPartLightMaps()->GetMapped(0);
    const CScnPartLightMap* copied = resource.GetNodes()[0]->GetPartLightMaps()->GetMapped(0);
    if (c.records == 0) {
      EXPECT_EQ(saved, nullptr);
      continue;
    }
    ASSERT_NE(saved, nullptr) << c.what;
    EXPECT_EQ(saved->handleA, 40);
    EXPECT_EQ(saved->handleB, 41);
    EXPECT_EQ(saved->transformA[0], 2.0f);
    EXPECT_EQ(saved->transformA[3], 0.5f);
    EXPECT_EQ(saved->transformB[1], 1.0f);
    ASSERT_NE(copied, nullptr) << c.what;
    EXPECT_EQ(copied->handleA, 40);
  }

  // Cut short: false, and the entity's flag byte comes first.
  Visual::CResource resource(m_thing, 0);
  // Two records, one group, marked present, and then just one byte of its four-byte first handle.
  const std::vector<uint8_t> cut = {2, 1, 1, 0x10};
  CBaseMemoryStreamIn stream(cut.data(), static_cast<uint32_t>(cut.size()), false, false);
  EXPECT_FALSE(resource.ReadState(stream));
  const Visual::CTemplateSet set = SetOf(1, Visual::CTemplateSet::kNone);
  auto* entity = new CStaticEntity(set, kMatIdentityTransform, 5, 0, true);
  // A zero flag byte ends the entity's state, so the 0xAA behind it must stay unread.
  const std::vector<uint8_t> flagOnly = {0, 0xAA};
  CBaseMemoryStreamIn flagStream(flagOnly.data(), static_cast<uint32_t>(flagOnly.size()), false, false);
  EXPECT_TRUE(entity->ReadState(flagStream));
  EXPECT_EQ(flagStream.Remaining(), 1u);
  entity->ReleaseReference();
}

TEST_F(EntityTest, StaticEntitiesActivateOnceTheirTemplatesAreLoaded) {
  // Both slots use the same template, so one entity accounts for two instances of it.
  const Visual::CTemplateSet set = SetOf(1, 1);
  auto* entity = new CStaticEntity(set, At(3, 0, 0), 7, 0, true);
  // Set before TryActivate, because the checks below look for their effect on the nodes that
  // activation produces.
  entity->SetLevelFlags(CEntity::kHideSecondResource | CEntity::kNodeBit100);
  EXPECT_FALSE(entity->HasFlags(CEntity::kActive));  // no animation, no effect
  ASSERT_NE(entity->GetResource(), nullptr);
  ASSERT_NE(entity->GetSecondResource(), nullptr);
  EXPECT_EQ(entity->GetInstances().size(), 2u);
  EXPECT_EQ(m_thing->GetInstanceCount(), 2);

  ASSERT_TRUE(entity->TryActivate());
  EXPECT_TRUE(entity->HasFlags(CEntity::kActivated));
  // Activation shows "default" and leaves the other parts hidden.
  EXPECT_EQ(Hidden(*entity->GetResource()), (std::vector<bool>{true, false, true, true}));
  const CScnMeshNode* shown = entity->GetResource()->GetNodes()[1];
  EXPECT_EQ(shown->transform.position, CMatVector3(3, 0, 0));
  EXPECT_NE(shown->flags & 0x0100, 0u);
  EXPECT_NE(shown->flags & 0x0200, 0u);
  // The second resource's nodes are not drawn themselves: they carry the shadow group flag, and
  // here they are hidden as well because of kHideSecondResource.
  for (const CScnMeshNode* node : entity->GetSecondResource()->GetNodes()) {
    EXPECT_EQ(node->flags & CScnNode::kDrawn, 0u);
    EXPECT_NE(node->flags & CScnNode::kFirstShadowGroup, 0u);
    EXPECT_NE(node->flags & CScnNode::kHidden, 0u);
  }
  // The crate stands on its origin, a unit box; every node's local box is
  // the crate's, whatever its part transform.
  EXPECT_EQ(entity->GetWorldBoundingBox().min, CMatVector3(2.5f, 0.0f, -0.5f));
  EXPECT_EQ(entity->GetWorldBoundingBox().max, CMatVector3(3.5f, 1.0f, 0.5f));
  // The last reference: destroying the entity also destroys both resources, which takes the
  // template's instance count from two to zero.
  entity->ReleaseReference();
  EXPECT_EQ(m_thing->GetInstanceCount(), 0);

  // A template whose mesh is missing keeps the entity waiting.
  const Visual::CTemplateSet waiting = SetOf(2, Visual::CTemplateSet::kNone);
  auto* stuck = new CStaticEntity(waiting, kMatIdentityTransform, 8, 0, true);
  // Failing leaves the entity unactivated but intact; it is still released normally below.
  EXPECT_FALSE(stuck->TryActivate());
  EXPECT_FALSE(stuck->HasFlags(CEntity::kActivated));
  // Without any instance the box is the position's plus or minus one.
  const Visual::CTemplateSet none;
  auto* bare = new CStaticEntity(none, At(0, 2, 0), 9, 0, false);
  EXPECT_EQ(bare->GetLocalBox().min, CMatVector3(-1, 1, -1));
  EXPECT_EQ(bare->GetLocalBox().max, CMatVector3(1, 3, 1));
  stuck->ReleaseReference();
  bare->ReleaseReference();
}

TEST_F(EntityTest, SecondResourcesCastPrebuiltShadowVolumesThatListsDrawInsteadOfTheirNodes) {
  const Visual::CTemplateSet set = SetOf(1, 1);
  auto* entity = new CStaticEntity(set, At(3, 0, 0), 7, 0, true);
  ASSERT_TRUE(entity->TryActivate());
  Visual::CResource& caster = *entity->GetSecondResource();
  CDspPointLight sun(2);
  // Puts the sun 500000 units away, against the direction (1, -2, 0.5), so it stands high above
  // the crate and its rays arrive nearly parallel.
  sun.Position = CMatVector3(1.0f, -2.0f, 0.5f).GetNormalized() * -500000.0f;
  Visual::CStaticEntityScene scene;
  scene.Add(entity);
  // The scene now holds the remaining reference, so the entity and caster stay usable for as long
  // as the scene lives.
  entity->ReleaseReference();
  scene.BuildShadowVolumes(true, 1, sun, 6.0f, 0.05f);
  ASSERT_EQ(caster.GetNodes().size(), 4u);
  // A volume is built for each node, hidden or not, since visibility can change later without a
  // rebuild.
  for (size_t i = 0; i < caster.GetNodes().size(); ++i) {
    const CDspShadowVolumeMesh* volume = caster.GetShadowVolume(i);
    ASSERT_NE(volume, nullptr);
    EXPECT_GT(volume->GetIndexCount(), 0u);
  }
  // The first resource gets no volume; shadows come from the second one.
  EXPECT_EQ(entity->GetResource()->GetShadowVolume(0), nullptr);

  // The shown "default" node's volume goes to the list; hidden nodes are
  // offered as nodes, which the list passes over.
  caster.SetNodeFlags(CScnNode::kHidden, false);
  caster.ShowOnlyPart("default");
  CDspView* view = Main()->CreateScreenView(0, 0xFFFFFFFFu);
  ASSERT_NE(view, nullptr);
  CMatTransform camera;
  // Looks at (3, 0, 0), where the entity stands, so that the caster is within the view.
  camera.SetLookAt(CMatVector3(3, 5, -10), CMatVector3(3, 0, 0), CMatVector3(0, 1, 0));
  view->SetClipRange(0.1f, 100.0f);
  view->SetPerspective(camera, 1.2f);
  view->UpdateFrustum();
  {
    // Both lists refer to the view, so they live in an inner block that ends before the view is
    // deleted.
    CScnList list(8);
    list.Begin(*view, 0.0f, 0.0f);
    caster.CollectShadowCasters(list, true);
    ASSERT_EQ(list.GetShadowVolumes().size(), 1u);
    EXPECT_EQ(list.GetShadowVolumes()[0].volume, caster.GetShadowVolume(1));
    EXPECT_EQ(list.GetShadowVolumes()[0].shadow, 1u);
    // Dropped again: the nodes themselves are offered.
    scene.BuildShadowVolumes(false, 1, sun, 6.0f, 0.05f);
    EXPECT_EQ(caster.GetShadowVolume(1), nullptr);
    // A fresh list is needed, as the first still holds the entry for a volume that has just been
    // dropped.
    CScnList plain(8);
    plain.Begin(*view, 0.0f, 0.0f);
    caster.CollectShadowCasters(plain, true);
    EXPECT_TRUE(plain.GetShadowVolumes().empty());
  }
  delete view;
}

TEST(EntityActionTest, ActionsTurnAndShiftTheEntityAndEndExactlyAtTheirTarget) {
  // 3.5 lies past pi, so one full turn is taken off: 3.5 - 6.2831855 is about -2.7831855.
  EXPECT_FLOAT_EQ(Visual::WrapAngle(3.5f), -2.7831855f);
  const Visual::CTemplateSet none;
  auto* entity = new CStaticEntity(none, kMatIdentityTransform, 1, 0, false);
  CRotMove turn;
  turn.angles = CMatVector3(0, 3.0f, 0);
  turn.offset = CMatVector3(1, 0, 0);
  entity->QueueAction(new Visual::CEntityActionRotMove(turn, 0.0f));  // duration 0 snaps at once
  CRotMove more;
  more.angles = CMatVector3(0, 0.5f, 0);
  // Relative to wherever the entity is when this action starts: half a radian on top of 3.0,
  // spread over one second.
  entity->QueueAction(new Visual::CEntityActionRotMove(more, 1.0f));
  EXPECT_TRUE(entity->HasFlags(CEntity::kActionsQueued));

  // One update finishes the instant action and does not start the next: the 0.25 seconds are not
  // carried over, as the angle after the following update shows.
  EXPECT_TRUE(entity->Update(0.25f));
  EXPECT_EQ(entity->GetMotion().angles.y, 3.0f);
  EXPECT_EQ(entity->GetMotion().offset, CMatVector3(1, 0, 0));
  EXPECT_TRUE(entity->HasFlags(CEntity::kMoved));
  EXPECT_EQ(entity->GetActionCount(), 1u);
  // The second starts from where the first ended and wraps past pi.
  entity->Update(0.5f);
  // Half of the second action is done: 3.0 + 0.5 * 0.5 = 3.25, wrapped to about -3.033.
  EXPECT_NEAR(entity->GetMotion().angles.y, 3.25f - 6.2831855f, 1e-5f);
  entity->Update(0.5f);
  // This step runs past the one-second duration, and the angle must still land on the target
  // without overshooting.
  entity->Update(0.5f);
  EXPECT_EQ(entity->GetMotion().angles.y, -2.7831855f);
  EXPECT_EQ(entity->GetActionCount(), 0u);
  entity->Update(0.1f);
  EXPECT_FALSE(entity->HasFlags(CEntity::kActionsQueued));
  entity->SetFlags(CEntity::kFinished, true);
  // A finished entity reports false, unlike the true returned by the first update.
  EXPECT_FALSE(entity->Update(0.1f));
  entity->ReleaseReference();

  CRotMove zero;
  EXPECT_TRUE(CRotMove::IsZero(zero, 0.0f));
  // The second argument must be zero too, even when the motion itself is all zero.
  EXPECT_FALSE(CRotMove::IsZero(zero, 0.5f));
  // The comparison is exact: an offset as small as one millionth still counts as motion.
  zero.offset = CMatVector3(0, 1e-6f, 0);
  EXPECT_FALSE(CRotMove::IsZero(zero, 0.0f));
}

TEST(EntityActionTest, TurningTakesTheShortWayAndSnapsWhenItPassesTheTarget) {
  Visual::CAngleApproach angle;
  angle.Set(3.0f);
  // Going from 3.0 to -3.0 the short way leads up through pi, a distance of about 0.283 instead of
  // 6.
  angle.target = -3.0f;
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    angle.Step(0.1f);
    seen.push_back(angle.current);
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NEAR(seen[0], 3.1f, 1e-5f);
  // The angle is left unwrapped above pi while it is turning. About 0.083 then remains, less than
  // a step of 0.1, so the third step snaps to the target.
  EXPECT_NEAR(seen[1], 3.2f, 1e-5f);
  EXPECT_EQ(seen[2], -3.0f);
  EXPECT_EQ(seen[3], -3.0f);
  angle.Set(1.0f);
  angle.target = 0.75f;
  angle.Step(0.1f);
  EXPECT_NEAR(angle.current, 0.9f, 1e-6f);
  // The downward direction: 0.15 remains and the step is 0.2, so it snaps to 0.75 instead of
  // reaching 0.7.
  angle.Step(0.2f);
  EXPECT_EQ(angle.current, 0.75f);
}

// Counts destructions, so tests see when the scene let the last one go.
class Tracked : public CStaticEntity {
 public:
  // The counter is borrowed and must outlive the entity, since the destructor writes to it.
  Tracked(uint32_t id, float x, int* destroyed)
      : CStaticEntity(s_none, At(x, 0, 0), id, 0, false), m_destroyed(destroyed) {}
  ~Tracked() override { ++*m_destroyed; }
  static const Visual::CTemplateSet s_none;

 private:
  int* m_destroyed;
};
const Visual::CTemplateSet Tracked::s_none;

TEST(StaticEntitySceneTest, EntitiesWaitPromoteAndReachTheViewsThroughTheirSets) {
  // Declared outside the block so that it can still be read after the scene has been destroyed.
  int destroyed = 0;
  const std::vector<CMatFrustum> both = {Slab(-1000, 1000), Slab(-1000, 1000)};
  {
    Visual::CStaticEntityScene scene;
    auto* still = new Tracked(1, 100, &destroyed);
    still->SetFlags(CEntity::kStatic, true);
    auto* loose = new Tracked(2, -100, &destroyed);
    auto* mover = new Tracked(3, 0, &destroyed);
    mover->SetFlags(CEntity::kStatic, true);
    // Adding "still" twice is deliberate: the duplicate takes no second reference and makes no
    // fourth pending entry.
    for (Tracked* entity : {still, loose, mover, still}) scene.Add(entity);
    EXPECT_EQ(still->GetReferenceCount(), 2);
    EXPECT_EQ(scene.GetPendingCount(), 3u);
    for (Tracked* entity : {still, loose, mover}) entity->ReleaseReference();

    // Promoted without a rebuild: the static ones wait for the trie.
    scene.Update(0.0f, 0xFFFFFFFEu, {}, false);
    EXPECT_TRUE(scene.IsStatic(still));
    EXPECT_TRUE(scene.IsDynamic(loose));
    EXPECT_EQ(scene.GetTrie(), nullptr);
    scene.Update(0.0f, 1, both, false);
    // The static entities are promoted but not yet in a trie, so just the dynamic one can reach a
    // view.
    EXPECT_EQ(scene.GetViewList(0), (std::vector<CStaticEntity*>{loose}));
    scene.Update(0.0f, 2, both, true);
    ASSERT_NE(scene.GetTrie(), nullptr);
    EXPECT_EQ(scene.GetViewList(0).size(), 3u);
    EXPECT_EQ(scene.GetViewList(1).size(), 3u);
    EXPECT_TRUE(still->HasFlags(CEntity::kVisible));
    // One frustum: the shadow view has nothing this frame.
    scene.Update(0.0f, 3, {both[0]}, false);
    EXPECT_EQ(scene.GetViewList(0).size(), 3u);
    EXPECT_TRUE(scene.GetViewList(1).empty());
    // The same stamp again reports the trie's entities no more.
    scene.Update(0.0f, 3, both, false);
    EXPECT_EQ(scene.GetViewList(0), (std::vector<CStaticEntity*>{loose}));

    // An active static entity moved by an action makes the next allowed
    // update rebuild the trie; activating it twice changes nothing.
    scene.ActivateByIds({3, 3, 99});
    EXPECT_TRUE(scene.IsActive(mover));
    CRotMove shift;
    shift.offset = CMatVector3(0, 0, 1);
    mover->QueueAction(new Visual::CEntityActionRotMove(shift, 1.0f));
    // The mover shifts here, but this update may not rebuild, so the old trie is still in place
    // when its pointer is taken.
    scene.Update(0.5f, 4, both, false);
    const CScnTrie<CStaticEntity>* trie = scene.GetTrie();
    scene.Update(0.5f, 5, both, true);
    // The old pointer is just compared, not followed, because the rebuild replaces that trie.
    EXPECT_NE(scene.GetTrie(), trie);

    // A finished active entity is gone from both lists at once and destroyed.
    mover->SetFlags(CEntity::kFinished, true);
    // No rebuild is allowed in this update, yet the finished entity must leave the view lists,
    // including what the trie reports.
    scene.Update(0.0f, 6, both, false);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scene.FindEntity(3), nullptr);
    for (uint32_t view = 0; view < 2; ++view) EXPECT_EQ(scene.GetViewList(view).size(), 2u);

    // A static entity promoted later joins the rebuilt trie with the others.
    auto* late = new Tracked(4, 500, &destroyed);
    late->SetFlags(CEntity::kStatic, true);
    scene.Add(late);
    late->ReleaseReference();
    scene.Update(0.0f, 7, both, false);
    // Neither update around this call allows a rebuild, so it is this call that brings "late" into
    // the trie.
    scene.BuildShadowVolumes(true, 1, CDspPointLight(2), 6.0f, 0.05f);
    scene.Update(0.0f, 8, both, false);
    EXPECT_EQ(scene.GetViewList(0).size(), 3u);

    scene.Remove(loose);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(scene.FindEntity(2), nullptr);
    // Remove takes the entity out of the current view lists itself, without waiting for an update.
    EXPECT_EQ(scene.GetViewList(0).size(), 2u);
  }
  // Destroying the scene releases the last two, "still" and "late".
  EXPECT_EQ(destroyed, 4);
}

}  // namespace
