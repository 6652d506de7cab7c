// Patches: heights across neighbours, their physics actor and its slab.
#include <cmath>

#include "code_shared/physics/actor.h"
#include "engine/terrain/patch.h"
#include "tests/engine/terrain/terrain_fixture.h"

namespace terrain_test {
namespace {

using PatchGround::CPatch;

TEST_F(TerrainTest, GetHeightCrossesToNeighboursAndCorrectsTheHeightBase) {
  ASSERT_TRUE(Load(Bytes(ThreePatches())));
  const CPatch* a = m_world->FindPatch(1);
  const CPatch* b = m_world->FindPatch(2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  struct Case {
    const CPatch* patch;
    int32_t c, r, expected;
  };
  const Case cases[] = {
      {a, 1, 1, 111},                        // inside
      {a, 3, 1, 211 + 5},                    // right of A: B's (1, 1), B's base 5 above A's
      {a, 4, 0, 202 + 5},                    // two columns into B
      {a, 1, 3, 311},                        // past A's last row: C's (1, 1)
      {a, 2, 4, 322},                        // C's (2, 2)
      {b, -1, 1, 111 - 5},                   // left of B: A's (columns - 1, 1)
      {b, -2, 2, 120 - 5}, {a, 3, 3, 122},   // outside a corner: clamped, no neighbour asked
      {a, -1, -1, 100},    {a, -1, 1, 110},  // no neighbour on that side: clamped
      {a, 1, -4, 101},     {b, 1, 3, 221},   // B has no lower neighbour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.patch->GetId() << " (" << c.c << ", " << c.r << ")");
    EXPECT_EQ(c.patch->GetHeight(c.c, c.r, *m_world), c.expected);
  }
}

TEST_F(TerrainTest, BrokenNeighbourLinksAnswerInsideThePatch) {
  Kit::Terrain t = ThreePatches();
  // A's right side names a slot past its list and an id without patch; B
  // and a fourth patch point at each other in a loop.
  t.patches[0].neighbours = {77};
  t.patches[0].border[4].horizontalSlot = 9;
  Kit::Patch d = Kit::FlatPatch(4, 2, 2, 7, kCellSize, kHeightRange, {20, 0, 0});
  d.neighbours = {2};
  d.border[3].horizontalSlot = 0;
  d.border[3].row = 1;
  t.patches[1].neighbours = {4};
  t.patches[1].border[3].horizontalSlot = 0;
  t.patches[1].border[3].row = 1;
  d.border[4].horizontalSlot = 0;  // D's right leads to B again
  d.border[4].row = 1;
  t.patches[1].border[4].horizontalSlot = 0;
  t.patches[1].border[4].row = 1;
  t.patches.push_back(d);
  ASSERT_TRUE(Load(Bytes(t)));
  EXPECT_EQ(m_world->FindPatch(1)->GetHeight(3, 1, *m_world), 112);  // slot 9: clamped
  EXPECT_EQ(m_world->FindPatch(1)->GetHeight(3, 2, *m_world), 122);  // id 77: clamped
  // Far to the left the look-up keeps hopping between B and D; it ends.
  const int32_t far = m_world->FindPatch(2)->GetHeight(-1000, 1, *m_world);
  EXPECT_GE(far, -1000);
}

TEST_F(TerrainTest, RayDownOnAPatchHitsTheSampleHeightAndItsMaterialValue) {
  CPskMaterial* mud = m_physics->GetMaterial("mud");
  mud->m_userValue = 33;
  Kit::Terrain t;
  t.patterns = {{0, 0, 0, 0.0f, 1.0f, 1.0f, "mud"}, {0, 0, 0, 0.0f, 1.0f, 1.0f, "unknown"}};
  Kit::Patch p = Kit::FlatPatch(1, 2, 2, 0, kCellSize, kHeightRange, {100, 2, 50});
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c <= 2; ++c)
      p.heights[static_cast<size_t>(r * 3 + c)] = static_cast<int16_t>(400 + 40 * c + 120 * r);
  p.patterns = {0, 1, 1, 1};
  p.cellLayers = {0, 0, 1, 1};  // row 0 on mud, row 1 on the unknown one (ground)
  t.patches = {p};
  ASSERT_TRUE(Load(Bytes(t)));
  const CPatch* patch = m_world->FindPatch(1);
  ASSERT_NE(patch->GetActor(), nullptr);
  // Row r lies at z = origin z + (n - r) x cell size.
  for (int r = 0; r <= 2; ++r) {
    for (int c = 0; c <= 2; ++c) {
      SCOPED_TRACE(testing::Message() << c << "," << r);
      const float x = 100.0f + kCellSize * static_cast<float>(c) + (c == 2 ? -0.01f : 0.01f);
      const float z = 50.0f + kCellSize * static_cast<float>(2 - r) + (r == 0 ? -0.01f : 0.01f);
      const CPskRayHit hit =
          m_physics->Raycast(CMatVector3(x, 100.0f, z), CMatVector3(0, -1, 0), 0xFFFFFFFFu, 200.0f, false);
      ASSERT_TRUE(hit.m_hit);
      EXPECT_NEAR(hit.m_point.y, 2.0f + kHeightScale * static_cast<float>(400 + 40 * c + 120 * r), 0.05f);
      EXPECT_EQ(hit.m_shapeGroup, 9);
    }
  }
  auto valueAt = [&](float x, float z) {
    return m_physics->Raycast(CMatVector3(x, 100.0f, z), CMatVector3(0, -1, 0), 0xFFFFFFFFu, 200.0f, false)
        .m_materialValue;
  };
  EXPECT_EQ(valueAt(102.0f, 59.0f), 33);  // cell row 0
  EXPECT_EQ(valueAt(102.0f, 51.0f), 1);   // cell row 1: ground
  m_world->SetPatchActorUserData(5);
  EXPECT_EQ(patch->GetActor()->m_userByte0, 5);
  EXPECT_EQ(patch->GetActor()->m_userValue, 1);  // the patch id
  // Steepest step: 120 samples over one cell.
  EXPECT_NEAR(patch->GetMaxSlope(), std::atan(120.0f * kHeightScale / kCellSize), 1e-5f);
  mud->Release();
}

TEST_F(TerrainTest, SlabLiesUnderTheLowestPointAndSameThicknessRebuildsNothing) {
  Kit::Terrain t;
  Kit::Patch p = Kit::FlatPatch(1, 2, 2, 400, kCellSize, kHeightRange, {0, 0, 0});
  p.heights[4] = 200;  // the lowest sample
  t.patches = {p};
  ASSERT_TRUE(Load(Bytes(t)));
  CPatch* patch = m_world->FindPatch(1);
  EXPECT_FLOAT_EQ(patch->GetThickness(), 0.5f);
  patch->GetActor()->m_userValue = 4242;
  patch->GetActor()->m_userByte0 = 7;
  const float lowest = kHeightScale * 200.0f;
  auto upFromBelow = [&]() {
    return m_physics->Raycast(CMatVector3(1.0f, lowest - 20.0f, 1.0f), CMatVector3(0, 1, 0), 0xFFFFFFFFu, 15.0f, false);
  };
  EXPECT_FALSE(upFromBelow().m_hit);

  patch->SetThickness(6.15f, true);
  EXPECT_EQ(patch->GetFlags() & CPatch::kFlagSlab, CPatch::kFlagSlab);
  const CPskActor* rebuilt = patch->GetActor();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->m_userValue, 4242);  // carried over the rebuild
  EXPECT_EQ(rebuilt->m_userByte0, 7);
  const CPskRayHit hit = upFromBelow();
  ASSERT_TRUE(hit.m_hit);
  EXPECT_NEAR(hit.m_point.y, lowest - (6.15f + 0.1f), 0.02f);

  patch->SetThickness(6.15f + 1e-8f, true);
  EXPECT_EQ(patch->GetActor(), rebuilt);
}

TEST_F(TerrainTest, PatchRecordsThatContradictThemselvesRefuseTheLevel) {
  struct Case {
    const char* what;
    void (*spoil)(Kit::Patch&);
  };
  const Case cases[] = {
      {"short border table", [](Kit::Patch& p) { p.border.pop_back(); }},
      {"cell layer count", [](Kit::Patch& p) { p.cellLayers.push_back(0); }},
      {"cell layer past the fourth", [](Kit::Patch& p) { p.cellLayers[0] = 4; }},
      {"missing heights", [](Kit::Patch& p) { p.heights.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Kit::Terrain t = ThreePatches();
    c.spoil(t.patches[1]);
    EXPECT_FALSE(Load(Bytes(t)));
    EXPECT_TRUE(m_world->GetPatches().empty());
  }
  // A byte-swapped stream keeps the heights as stored.
  ASSERT_TRUE(Load(Bytes(ThreePatches(), true), 0, true));
  EXPECT_EQ(m_world->FindPatch(3)->GetHeight(1, 1, *m_world), 311);
}

}  // namespace
}  // namespace terrain_test
