// Decal bounds, the static decal manager and the dynamic decals.
#include <algorithm>
#include <numbers>

#include "code_shared/base/memory_stream_in.h"
#include "engine/terrain/decal_manager.h"
#include "engine/terrain/dynamic_decal.h"
#include "engine/terrain/patch.h"
#include "tests/engine/terrain/terrain_fixture.h"

namespace terrain_test {
namespace {

using PatchGround::CDecal;
using PatchGround::CDynamicDecal;

// Template 3 measures 4 by 4 and uses texture pair 5. The decal list is empty, so each test adds
// its own.
Kit::Decals OneTemplate() {
  Kit::Decals d;
  d.pairs = {{5, "road_colour", "road_normal"}};
  d.templates = {{3, 1, 5, 4.0f, 4.0f, {0, 0, 1, 1}, 1}};
  return d;
}

// The position is the centre of the decal, so with the 4 by 4 template it reaches 2 units to each
// side. The default mask has bit 0 set, which belongs to lighting variant 0.
Kit::Decal At(float x, float z, uint32_t layerMask = 1) {
  Kit::Decal d;
  d.templateId = 3;
  d.layerMask = layerMask;
  d.x = x;
  d.z = z;
  d.low = 0.0f;
  d.high = 2.0f;
  return d;
}

// The caller owns the bytes, which outlive this call, while the stream ends with it. Each call
// replaces the buffer's contents, so the tests do not go on using an earlier manager after
// building the next one.
std::unique_ptr<PatchGround::CDecalManager> Manager(const Kit::Decals& decals, uint32_t lightingVariant,
                                                    std::vector<uint8_t>& bytes) {
  ::Kit::LevelStream::CByteWriter out;
  Kit::WriteDecals(out, decals);
  bytes = out.TakeBytes();
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return std::make_unique<PatchGround::CDecalManager>(nullptr, stream, lightingVariant);
}

TEST(TerrainDecal, BoundsFollowScaleAngleAndHeightRange) {
  Kit::Decals decals = OneTemplate();
  Kit::Decal d = At(10.0f, 20.0f);
  d.scaleX = 2.0f;
  d.scaleZ = 0.5f;
  d.low = -3.0f;
  d.high = 5.0f;
  decals.decals = {d};
  // The second decal differs from the first by a quarter turn only, so any change in its bounds
  // comes from the angle.
  d.angle = std::numbers::pi_v<float> / 2.0f;
  decals.decals.push_back(d);
  std::vector<uint8_t> bytes;
  auto manager = Manager(decals, 0, bytes);
  ASSERT_TRUE(manager->IsValid());
  ASSERT_EQ(manager->GetDecals().size(), 2u);
  const CMatBoundingBox& straight = manager->GetDecals()[0]->GetBounds();
  // The template's 4 units times scale 2 give a width of 8, or 10 - 4 to 10 + 4. Along z, 4 * 0.5
  // gives 2, or 19 to 21.
  EXPECT_NEAR(straight.min.x, 6.0f, 1e-5f);
  EXPECT_NEAR(straight.max.x, 14.0f, 1e-5f);
  EXPECT_NEAR(straight.min.z, 19.0f, 1e-5f);
  EXPECT_NEAR(straight.max.z, 21.0f, 1e-5f);
  EXPECT_FLOAT_EQ(straight.min.y, -3.0f);
  EXPECT_FLOAT_EQ(straight.max.y, 5.0f);
  const CMatBoundingBox& turned = manager->GetDecals()[1]->GetBounds();
  // The quarter turn swaps the extents: 2 units along x and 8 along z. The comparison needs a
  // tolerance because the cosine of a float pi / 2 is not exactly zero.
  EXPECT_NEAR(turned.min.x, 9.0f, 1e-5f);
  EXPECT_NEAR(turned.max.x, 11.0f, 1e-5f);
  EXPECT_NEAR(turned.min.z, 16.0f, 1e-5f);
  EXPECT_NEAR(turned.max.z, 24.0f, 1e-5f);
  EXPECT_EQ(manager->GetDecals()[0]->GetTemplate()->kind, 1u);
  ASSERT_NE(manager->FindTexturePair(5), nullptr);
  EXPECT_EQ(manager->FindTexturePair(5)->names[1], "road_normal");
  EXPECT_EQ(manager->FindTexturePair(6), nullptr);
}

TEST(TerrainDecal, ManagerKeepsTheLightingVariantsDecalsAndFindsThemByBox) {
  Kit::Decals decals = OneTemplate();
  // Mask bit 1 only: kept for variant 1 and 33, not for 0.
  decals.decals = {At(0, 0, 2), At(1000, 0, 2), At(0, 1000, 1), At(500, 500, 3)};
  // These eight stand in a row at z = 900 from x = 0 to 700. With the three of the first four that
  // have bit 1 set they make eleven.
  for (int i = 0; i < 8; ++i) decals.decals.push_back(At(100.0f * static_cast<float>(i), 900.0f, 2));
  std::vector<uint8_t> bytes;
  // The variant picks a mask bit modulo 32, so 33 selects bit 1 just as 1 does.
  for (uint32_t variant : {1u, 33u}) {
    auto manager = Manager(decals, variant, bytes);
    ASSERT_TRUE(manager->IsValid());
    EXPECT_EQ(manager->GetDecals().size(), 11u);
    ASSERT_NE(manager->GetTrie(), nullptr);
    EXPECT_FALSE(manager->GetTrie()->GetRoot()->GetChildren().empty());  // eleven decals split
    std::vector<CDecal*> found;
    // Touching the first decal's face (x = 2) counts.
    manager->CollectInBox(CMatBoundingBox(CMatVector3(2, 0, -1), CMatVector3(3, 1, 1)), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FLOAT_EQ(found[0]->m_position[0], 0.0f);
    found.clear();
    // The box also covers the place of the decal at (0, 1000), so a manager that ignored the mask
    // would find nine.
    manager->CollectInBox(CMatBoundingBox(CMatVector3(-10, -10, 880), CMatVector3(1000, 10, 1010)), found);
    EXPECT_EQ(found.size(), 8u);  // the decal at (0, 1000) has mask bit 0 only
    found.clear();
    manager->CollectInBox(CMatBoundingBox(CMatVector3(-5000, -5, -5000), CMatVector3(5000, 5, 5000)), found);
    EXPECT_EQ(found.size(), 11u);  // each once, though a decal may sit in several nodes
  }
  // All five use the default mask and are kept for variant 0. The spread-out positions make sure
  // that it is the small count, not their closeness, that leaves the root whole.
  auto fewer = Manager(Kit::Decals{OneTemplate().headerValue,
                                   0,
                                   OneTemplate().pairs,
                                   OneTemplate().templates,
                                   {At(0, 0), At(1000, 0), At(0, 1000), At(1000, 1000), At(500, 500)}},
                       0, bytes);
  EXPECT_TRUE(fewer->GetTrie()->GetRoot()->GetChildren().empty());  // five never split the root
  std::vector<CDecal*> found;
  fewer->CollectInBox(CMatBoundingBox(CMatVector3(990, 0, 990), CMatVector3(1010, 1, 1010)), found);
  EXPECT_EQ(found.size(), 1u);

  auto none = Manager(OneTemplate(), 0, bytes);
  // A section without decals still builds a trie with an empty root, so a search needs no special
  // case for it.
  ASSERT_NE(none->GetTrie(), nullptr);
  EXPECT_TRUE(none->GetTrie()->GetRoot()->GetRecords().empty());
  found.clear();
  none->CollectInBox(CMatBoundingBox(CMatVector3(-1e6f, -1e6f, -1e6f), CMatVector3(1e6f, 1e6f, 1e6f)), found);
  EXPECT_TRUE(found.empty());
}

// One decal that names a missing template makes the whole section invalid; the decal is not
// skipped on its own, and none is left in the list.
TEST(TerrainDecal, DecalWithoutItsTemplateRefusesTheSection) {
  Kit::Decals decals = OneTemplate();
  decals.decals = {At(0, 0)};
  decals.decals[0].templateId = 4;
  std::vector<uint8_t> bytes;
  auto manager = Manager(decals, 0, bytes);
  EXPECT_FALSE(manager->IsValid());
  EXPECT_TRUE(manager->GetDecals().empty());
}

// Dynamic decals take their look from the ground material library, so SetUp loads two materials,
// indices 0 and 1, before the terrain with its three patches.
class DynamicDecals : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    const std::vector<uint8_t> deg =
        Kit::WriteGroundMaterials({{0, "mark", "m.dds", "mn.dds", 0, 0, 8, 8, 4.0f, 4.0f, 0},
                                   {1, "scorch", "s.dds", "sn.dds", 0, 0, 8, 8, 2.0f, 2.0f, 1}});
    CBaseMemoryStreamIn stream(deg.data(), static_cast<uint32_t>(deg.size()), false, false);
    ASSERT_TRUE(m_library.Load(stream));
    ASSERT_TRUE(Load(Bytes(ThreePatches())));
  }

  // Uses material 0, which is 4 by 4, at unit scale, so the decal covers x - 2 to x + 2 and the
  // same along z. The result is the handle, or 0 on failure.
  uint32_t Add(float x, float z, bool creation = false) {
    return m_world->GetDynamicDecals().Add(0, x, z, 0.0f, 1.0f, 1.0f, -10.0f, 10.0f, 1.0f, 0, 0, 0.0f, 1.0f, creation);
  }
  // Nothing is drawn here. An existing instance stands for a baked patch, and a null entry means
  // that the patch has to be baked again.
  void BakeAll() {
    for (uint32_t i = 0; i < m_world->GetPatches().size(); ++i) m_world->EnsureInstance(i);
  }
  std::vector<bool> Baked() const {
    std::vector<bool> out;
    for (auto* instance : m_world->GetInstances()) out.push_back(instance != nullptr);
    return out;
  }
};

TEST_F(DynamicDecals, HandlesAreOneBasedAndRecycledLastFreedFirst) {
  PatchGround::CDynamicDecals& decals = m_world->GetDynamicDecals();
  for (uint32_t expected = 1; expected <= 5; ++expected) EXPECT_EQ(Add(0, 0), expected);
  decals.Remove(3);
  decals.Remove(5);
  // 0 is never a handle and 6 has not been given out yet, so both calls must leave the free list
  // alone.
  decals.Remove(0);
  decals.Remove(6);
  decals.Remove(5);  // already gone
  // 3 was freed before 5, so 5 comes back first, then 3, and only then does a new slot open as 6.
  // If the repeated Remove(5) had been listed again, two decals would now share handle 5.
  EXPECT_EQ(Add(0, 0), 5u);
  EXPECT_EQ(Add(0, 0), 3u);
  EXPECT_EQ(Add(0, 0), 6u);
  EXPECT_EQ(decals.GetSlotCount(), 6u);
  EXPECT_EQ(decals.Add(2, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, false), 0u);  // no such template
  // A failed Add must not use up a slot.
  EXPECT_EQ(decals.GetSlotCount(), 6u);
  EXPECT_EQ(decals.Get(3)->m_id, 3u);
}

TEST_F(DynamicDecals, ChangesRebakeOnlyThePatchesUnderTheDecal) {
  PatchGround::CDynamicDecals& decals = m_world->GetDynamicDecals();
  // The decal spans 3 to 7 on both axes, well inside the first patch.
  const uint32_t handle = Add(5.0f, 5.0f, true);  // on patch A only (0..10)
  CDynamicDecal* decal = decals.Get(handle);
  EXPECT_TRUE(decal->IsMoved());
  BakeAll();
  decals.MarkMovedForRebake();
  // Marking drops the instance under the decal and clears the moved state, so the next call does
  // not drop it again.
  EXPECT_EQ(Baked(), (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(decal->IsMoved());

  BakeAll();
  // The sum rounds to exactly 1.0 in float, since the next larger value is about 1.2e-7 away.
  // Setting the opacity a decal already has must not cost a bake.
  decals.SetOpacity(handle, 1.0f + 1e-8f);
  decals.MarkMovedForRebake();
  EXPECT_EQ(Baked(), (std::vector<bool>{true, true, true}));

  decals.SetOpacity(handle, 0.5f);
  decals.MarkMovedForRebake();
  EXPECT_EQ(Baked(), (std::vector<bool>{false, true, true}));

  BakeAll();
  m_world->FindPatch(1)->SetFlag(PatchGround::CPatch::kFlagShown, false);  // hidden patches keep theirs
  decals.Remove(handle);
  EXPECT_EQ(Baked(), (std::vector<bool>{true, true, true}));

  std::vector<CDynamicDecal*> found;
  // It spans 10 to 14 along x, so its right face just meets the box that starts at 14. The earlier
  // decal was removed and cannot add to the count.
  Add(12.0f, 5.0f);
  decals.CollectInBox(CMatBoundingBox(CMatVector3(14, 0, 0), CMatVector3(20, 1, 10)), found);
  EXPECT_EQ(found.size(), 1u);  // touching at x = 14
}

TEST_F(DynamicDecals, ALevelDecalFadedByTheGameRebakesOnlyTheGroundUnderIt) {
  Kit::Terrain t = ThreePatches();
  t.decals = OneTemplate();
  t.decals.decals = {At(5.0f, 5.0f)};  // on patch A only (0..10)
  // This second Load replaces the world from SetUp, so pointers into the earlier one must not be
  // used from here on.
  ASSERT_TRUE(Load(Bytes(t)));
  ASSERT_NE(m_world->GetDecalManager(), nullptr);
  ASSERT_EQ(m_world->GetDecalManager()->GetDecals().size(), 1u);
  CDecal* decal = m_world->GetDecalManager()->GetDecals()[0];
  BakeAll();
  // Unlike a dynamic decal, a level decal needs no MarkMovedForRebake: the instance under it is
  // gone as soon as this call returns.
  m_world->SetLevelDecalOpacity(decal, 0.25f);
  EXPECT_FLOAT_EQ(decal->m_opacity, 0.25f);
  EXPECT_FLOAT_EQ(decal->m_lightCentre, 0.0f);
  EXPECT_EQ(Baked(), (std::vector<bool>{false, true, true}));
  m_world->SetLevelDecalOpacity(nullptr, 1.0f);  // no decal: nothing happens
  EXPECT_EQ(Baked(), (std::vector<bool>{false, true, true}));
}

TEST_F(DynamicDecals, FlagsAndBoundsMatchAStaticDecalOfTheSameFields) {
  const PatchGround::CMaterial* mark = m_library.FindMaterial("mark");
  // The third argument adds the bit of value 4 to the flags: 2 + 4 = 6 with it and 2 without.
  CDynamicDecal withFlag(mark, 1, true);
  CDynamicDecal without(mark, 2, false);
  EXPECT_EQ(withFlag.GetFlags(), 6);
  EXPECT_EQ(without.GetFlags(), 2);

  // These are the position, scale and angle of the turned static decal in the bounds test above,
  // and the material is also 4 by 4, so the same box has to come out.
  without.SetPosition(10.0f, 20.0f);
  without.SetScale(2.0f, 0.5f);
  without.SetAngle(std::numbers::pi_v<float> / 2.0f);
  // The setters only mark the bounds as stale. RefreshBounds must run before the bounds are read,
  // and it clears this bit without touching the others.
  EXPECT_EQ(without.GetFlags() & CDynamicDecal::kBoundsStale, CDynamicDecal::kBoundsStale);
  without.RefreshBounds();
  EXPECT_EQ(without.GetFlags(), 2);
  EXPECT_NEAR(without.GetBounds().min.x, 9.0f, 1e-5f);
  EXPECT_NEAR(without.GetBounds().max.z, 24.0f, 1e-5f);
  // With the stale bit clear a refresh recomputes nothing.
  without.m_position[0] = 500.0f;
  without.RefreshBounds();
  // Writing the field directly does not set the stale bit, so the old box stays. Code that moves a
  // decal has to go through SetPosition.
  EXPECT_NEAR(without.GetBounds().min.x, 9.0f, 1e-5f);
}

}  // namespace
}  // namespace terrain_test
