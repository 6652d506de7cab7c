/*
 * Sends rays and sphere probes into a small physics scene and checks what comes back. The fixture
 * builds the scene once per test, and Filtered sends one fixed downward ray at it, so the cases
 * differ just in material flags, group mask and filter object. The two filter classes stand in for
 * a caller's own veto on a hit. The last test also steps the simulation, to show that switching
 * off a group pair changes how bodies move.
 */
#include "tests/code_shared/physics/physics_fixture.h"

namespace {

// Vetoes each hit offered, so a cast that would otherwise succeed has to end as a miss.
class RefuseAll final : public CPskRayFilter {
 public:
  bool Accept(uint16_t, int32_t) override { return false; }
};

// Keeps the group and value pairs in the order they were offered, and vetoes hits carrying one
// chosen value.
class Recording final : public CPskRayFilter {
 public:
  bool Accept(uint16_t group, int32_t value) override {
    seen.push_back({group, value});
    return value != refuse;
  }
  std::vector<std::pair<uint16_t, int32_t>> seen;
  // The default matches neither the slabs' values 10 to 12 nor the 0 reported for a plane, so an
  // untouched Recording accepts them all.
  int32_t refuse = -1;
};

}  // namespace

// Three slabs under a ray going down from y = 10: glass at y 6 (flag 1),
// wood at y 4 (flag 2), stone at y 2 (flags 1 and 2), then a ground plane
// of the default material at 0.
class PhysicsRay : public PhysicsTest {
 protected:
  void SetUp() override {
    // The base goes first because the lines below already use m_main.
    PhysicsTest::SetUp();
    const char* names[3] = {"glass", "wood", "stone"};
    const uint32_t flags[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
      m_materials[i] = m_main->GetMaterial(names[i]);
      m_materials[i]->m_filterFlags = flags[i];
      m_materials[i]->m_userValue = 100 + i;
      // The half height of 0.25 puts the top faces at y 6.25, 4.25 and 2.25. The last argument
      // gives the slabs shape groups 3, 4 and 5.
      m_slabs[i] = StaticBox(m_materials[i], CMatVector3(5, 0.25f, 5), CMatVector3(0, 6.0f - 2.0f * i, 0), 3 + i);
      // Actor values run from 10 and material values from 100, so a test can tell which of the two
      // a result carries.
      m_slabs[i]->m_userValue = 10 + i;
    }
    m_main->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, nullptr);
  }
  void TearDown() override {
    // Slabs and materials are handed back before the base tears the scene down.
    for (CPskActor* slab : m_slabs) slab->Release();
    for (CPskMaterial* m : m_materials) m->Release();
    PhysicsTest::TearDown();
  }
  // The ray starts at y 10 and is 100 long, so it crosses all three slabs and the plane. The
  // default group mask has all bits set and shuts out no group.
  CPskRayHit Filtered(uint32_t value, uint32_t mask, bool wanted, CPskRayFilter* filter = nullptr,
                      uint32_t groups = 0xFFFFFFFFu) {
    return m_main->RaycastFiltered(CMatVector3(0, 10, 0), Down(), groups, 100.0f, false, value, mask, wanted, filter);
  }
  CPskMaterial* m_materials[3] = {};
  CPskActor* m_slabs[3] = {};
};

TEST_F(PhysicsRay, FilteredCastsKeepTheNearestHitThatPasses) {
  struct Case {
    uint32_t value, mask;
    bool wanted;
    int slab;  // -1: miss
  };
  // The rows fit this rule: a material passes when ((flags & mask) == value) equals wanted. For
  // 2/2/true, glass gives 1 & 2 = 0 and fails, while wood gives 2 & 2 = 2 and passes.
  const Case cases[] = {
      {0, 0, true, 0},                      // every kit material passes
      {0, 0, false, -1},                    // none does
      {2, 2, true, 1},                      // the glass fails; the wood behind it passes
      {3, 3, true, 2},   {1, 1, false, 1},  // wanted false: the first without flag 1
      {0, 3, true, -1},                     // no slab without both flags... and the plane is no kit material
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << "/" << c.mask << "/" << c.wanted);
    const CPskRayHit hit = Filtered(c.value, c.mask, c.wanted);
    EXPECT_EQ(hit.m_hit, c.slab >= 0);
    // A miss has to come back with cleared fields, not with remains of a rejected candidate.
    if (c.slab < 0) {
      EXPECT_EQ(hit.m_actor, nullptr);
      EXPECT_EQ(hit.m_materialValue, 0);
      continue;
    }
    EXPECT_EQ(hit.m_actor, m_slabs[c.slab]);
    EXPECT_EQ(hit.m_materialValue, 100 + c.slab);
    EXPECT_EQ(hit.m_shapeGroup, 3 + c.slab);
    // For wood, slab 1, the top face is at 6.25 - 2 = 4.25, so the distance is 10 - 4.25 = 5.75.
    EXPECT_NEAR(hit.m_distance, 10.0f - (6.25f - 2.0f * c.slab), 1e-3f);
    EXPECT_NEAR(hit.m_point.y, 6.25f - 2.0f * c.slab, 1e-3f);
    EXPECT_NEAR(hit.m_normal.y, 1.0f, 1e-4f);
  }
  // The same query as the 2/2/true row through the brief form, so it must also find wood: group 3
  // + 1 = 4 at 5.75.
  const CPskRayHitBrief brief =
      m_main->RaycastBriefFiltered(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 100.0f, false, 2, 2, true);
  EXPECT_TRUE(brief.m_hit);
  EXPECT_EQ(brief.m_shapeGroup, 4);
  EXPECT_NEAR(brief.m_distance, 5.75f, 1e-3f);
}

TEST_F(PhysicsRay, FiltersGroupsAndStaticOnly) {
  RefuseAll refuse;
  // With value 0 and mask 0 all slab materials pass, so it is the filter object alone that turns
  // this into a miss.
  EXPECT_FALSE(Filtered(0, 0, true, &refuse).m_hit);
  Recording recording;
  // 10 is the glass actor's user value, not its material's 100. The cast must go on to wood after
  // the veto.
  recording.refuse = 10;
  const CPskRayHit hit = Filtered(0, 0, true, &recording);
  EXPECT_EQ(hit.m_actor, m_slabs[1]);
  ASSERT_FALSE(recording.seen.empty());
  // The group mask leaves out groups 3 and 4.
  EXPECT_EQ(Filtered(0, 0, true, nullptr, ~((1u << 3) | (1u << 4))).m_actor, m_slabs[2]);

  // Closest casts see the plane (no kit actor, material value 0).
  for (CPskActor* slab : m_slabs) slab->SetRaycastEnabled(false);
  // With the slabs switched off for rays, the plane at y 0 is the first thing met, 10 below the
  // origin.
  CPskRayHit plane = m_main->Raycast(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 100.0f, false);
  EXPECT_TRUE(plane.m_hit);
  EXPECT_EQ(plane.m_actor, nullptr);
  EXPECT_EQ(plane.m_materialValue, 0);
  EXPECT_NEAR(plane.m_distance, 10.0f, 1e-3f);
  // The static cast further down expects glass again, so the slabs have to be back.
  for (CPskActor* slab : m_slabs) slab->SetRaycastEnabled(true);

  // The box spans y 7 to 9, above the glass, so it is the nearest hit unless dynamic bodies are
  // left out.
  CPskActor* box = DynamicBox(nullptr, CMatVector3(1, 1, 1), CMatVector3(0, 8, 0));
  box->SetGravityEnabled(false);
  EXPECT_EQ(m_main->Raycast(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 100.0f, false).m_actor, box);
  // The last argument restricts the cast to static shapes, so the ray passes the box and reports
  // glass.
  EXPECT_EQ(m_main->Raycast(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 100.0f, true).m_actor, m_slabs[0]);
  const CPskRayHitBrief brief = m_main->RaycastBrief(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 100.0f, true);
  EXPECT_TRUE(brief.m_hit);
  EXPECT_EQ(brief.m_shapeGroup, 3);
  // A ray of length 0.5 ends at y 9.5, short of the box top at 9.
  EXPECT_FALSE(m_main->RaycastBrief(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 0.5f, false).m_hit);
  box->Release();
}

TEST_F(PhysicsRay, AFilterOverThePlaneSeesUserValueZero) {
  // The slabs would otherwise stop the ray before it reached a plane.
  for (CPskActor* slab : m_slabs) slab->SetRaycastEnabled(false);
  CPskMaterial* ground = m_main->GetMaterial("ground");
  m_main->CreateGroundPlane(1.0f, 0.0f, 1.0f, 0.0f, ground);
  Recording recording;
  const CPskRayHit hit = Filtered(0, 0, true, &recording);
  EXPECT_TRUE(hit.m_hit);
  EXPECT_EQ(hit.m_actor, nullptr);
  // One offer is expected although the fixture's own plane is still in the scene. The pair is 0
  // and 0 because a plane has no kit actor to supply a user value.
  ASSERT_EQ(recording.seen.size(), 1u);
  EXPECT_EQ(recording.seen[0], (std::pair<uint16_t, int32_t>{0, 0}));
  ground->Release();
}

TEST_F(PhysicsRay, OverlapsAndGroupCollision) {
  CPskActor* box = DynamicBox(nullptr, CMatVector3(1, 1, 1), CMatVector3(20, 20, 20));
  // The last argument selects what is searched: 1 finds static shapes, 2 dynamic ones and 3 both.
  EXPECT_TRUE(m_main->CheckOverlapSphere(CMatVector3(20, 20, 20), 0.5f, 3));
  EXPECT_TRUE(m_main->CheckOverlapSphere(CMatVector3(20, 20, 20), 0.5f, 2));
  EXPECT_FALSE(m_main->CheckOverlapSphere(CMatVector3(20, 20, 20), 0.5f, 1));
  EXPECT_TRUE(m_main->CheckOverlapSphere(CMatVector3(0, 6, 0), 0.5f, 1));
  // This sphere reaches down to y 8.5, well clear of the glass top at 6.25.
  EXPECT_FALSE(m_main->CheckOverlapSphere(CMatVector3(0, 9, 0), 0.5f, 3));
  box->Release();

  EXPECT_TRUE(m_main->GetGroupCollision(3, 5));
  m_main->SetGroupCollision(3, 5, false);
  EXPECT_FALSE(m_main->GetGroupCollision(3, 5));
  // The setting is symmetric: switching off 3 with 5 also switches off 5 with 3, and leaves 3 with
  // 4 alone.
  EXPECT_FALSE(m_main->GetGroupCollision(5, 3));
  EXPECT_TRUE(m_main->GetGroupCollision(3, 4));

  // A dynamic body in group 6 falls through a floor of group 7 once the
  // pair is switched off.
  CPskActor* floor = StaticBox(nullptr, CMatVector3(5, 0.5f, 5), CMatVector3(30, 0, 0), 7);
  // The floor's top is at 0.5 and the box's half height is 0.5, so it comes to rest with its
  // centre at 1.0.
  CPskActor* falling = DynamicBox(nullptr, CMatVector3(0.5f, 0.5f, 0.5f), CMatVector3(30, 2, 0), 6);
  for (int i = 0; i < 60; ++i) m_main->Simulate(CPskMainNX::kStep);
  EXPECT_NEAR(falling->GetTransform().position.y, 1.0f, 0.1f);  // resting on the floor
  // The pair is switched off while the body already rests on the floor, so the contact has to be
  // dropped too. The body then sinks until its centre is 0.5 above the plane at 0, still
  // overlapping the floor.
  m_main->SetGroupCollision(6, 7, false);
  for (int i = 0; i < 90; ++i) m_main->Simulate(CPskMainNX::kStep);
  EXPECT_NEAR(falling->GetTransform().position.y, 0.5f, 0.1f);  // on the plane below the floor
  falling->Release();
  floor->Release();
}
