#include <gtest/gtest.h>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/combat_rays_kit.h"

namespace {

using Logic::KS::CCombatRayCaster;
using Logic::KS::CCombatRayHit;
using Logic::KS::CCombatRaysKit;

// The combat's rays over a physics scene: a foliage wall at x 10, a solid
// wall at x 20 (both building parts, group 8), and the torso of character
// 7 (group 3) that moves.
class CombatRaysKitTest : public ::testing::Test {
 protected:
  CombatRaysKitTest() : main(new CPskMainNX(CMatVector3(0, -92, 0))), rays(*main), caster(rays, {}) {
    solid = main->GetMaterial("solid");
    foliage = main->GetMaterial("foliage");
    foliage->m_filterFlags = 10;
    foliage->m_userValue = 1;
    main->CreateGroundPlane(0.0f, 0.0f, 1.0f, 0.0f, solid);
    Wall(foliage, 10.0f);
    Wall(solid, 20.0f);
    CPskActorLayout* layout = main->CreateActorLayout("torso", false, true, 3);
    layout->AddSphere(solid, 2.0f, kMatIdentityTransform);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = CMatVector3(5, 5, 0);
    torso = main->CreateActor(layout, pose);
    layout->Release();
    torso->m_userValue = (1 << 24) | 7;
    torso->SetActorCollisionEnabled(false);
  }
  ~CombatRaysKitTest() override { main->Release(); }

  void Wall(CPskMaterial* material, float x) {
    CPskActorLayout* layout = main->CreateActorLayout("wall", true, false, 8);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = CMatVector3(x, 15, 0);
    layout->AddBox(material, CMatVector3(0.5f, 15, 20), pose);
    main->CreateActor(layout, kMatIdentityTransform);
    layout->Release();
  }

  CPskMainNX* main;
  CPskMaterial* solid = nullptr;
  CPskMaterial* foliage = nullptr;
  CPskActor* torso = nullptr;
  CCombatRaysKit rays;
  CCombatRayCaster caster;
};

TEST_F(CombatRaysKitTest, kinds_pass_materials_and_owners_in_the_physics_scene) {
  const CMatVector3 from(0, 5, 0);
  const CMatVector3 direction(1, 0, 0);
  struct Row {
    int32_t kind;
    int32_t excludedId;
    int32_t excludedKind;
    float x;        // where the ray stops
    int32_t group;  // what it struck
  };
  const Row rows[] = {
      {5, -1, 11, 3.0f, 3},   // throw arcs pass nothing: the torso
      {3, 7, 3, 19.5f, 8},    // sight passes foliage (flags 10) and the excluded viewer
      {3, -1, 11, 3.0f, 3},   // ... but meets anyone else
      {3, 7, 2, 3.0f, 3},     // an exclusion of another owner kind excludes nothing
      {1, -1, 11, 19.5f, 8},  // the AI's sight meets no characters and passes foliage (flag 2)
      {6, 7, 3, 9.5f, 8},     // perception needs flag 4 to pass: the foliage stops it
  };

  for (const Row& row : rows) {
    CCombatRayHit hit;
    ASSERT_TRUE(caster.CastCombatRay(hit, row.kind, row.excludedId, row.excludedKind, from, direction, 100.0f))
        << row.kind;
    EXPECT_NEAR(hit.point.x, row.x, 1e-2f) << row.kind;
    EXPECT_EQ(hit.group, row.group) << row.kind;
    if (row.group == 3) {
      EXPECT_EQ(hit.ownerWord, (1u << 24) | 7u);
    }
  }
}

// The characters' hit zones move every frame; a ray cast right after the
// move meets them where they are now.
TEST_F(CombatRaysKitTest, a_moved_hit_zone_is_met_where_it_stands) {
  torso->SetPosition(CMatVector3(5, 5, 8));
  int32_t hitId = -1;
  EXPECT_TRUE(caster.CastCombatSegmentId(4, -1, 11, CMatVector3(0, 5, 0), CMatVector3(30, 5, 0), hitId));
  EXPECT_EQ(hitId, -1);
  ASSERT_TRUE(caster.CastCombatSegmentId(4, -1, 11, CMatVector3(0, 5, 8), CMatVector3(30, 5, 8), hitId));
  EXPECT_EQ(hitId, 7);
  // The ground plane is met from above.
  EXPECT_NEAR(caster.GroundHeightAt(CMatVector3(40, 3, 0)), 0.0f, 1e-3f);
}

}  // namespace
