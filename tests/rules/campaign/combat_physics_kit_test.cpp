/*
 * Builds a combat physics kit on a bare physics main and checks what its item layouts make: a
 * static smoke cloud, a movable grenade shell, and no layout at all for kind 0. The kit sits in an
 * inner block so that it ends before the main is asked whether the grenade material is gone.
 */
#include <gtest/gtest.h>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/physics/material.h"
#include "rules/campaign/combat_physics_kit.h"

using namespace Logic::KS;

TEST(CombatPhysicsKit, ItemLayoutsMakeRealActors) {
  CPskMainNX* main = new CPskMainNX(CMatVector3(0.0f, -92.0f, 0.0f));
  {
    CCombatPhysicsKit kit(*main);
    CCombatItemLayout smoke(CCombatItemLayout::kKindSmokeEmission, kit);
    CCombatItemLayout grenade(CCombatItemLayout::kKindGrenade, kit);
    CCombatItemLayout none(0, kit);
    EXPECT_FALSE(none.HasLayout());

    CPskActor* cloud = CCombatPhysicsKit::GetKitActor(smoke.CreateActor(CMatVector3(0, 0, 0)));
    ASSERT_NE(cloud, nullptr);
    EXPECT_TRUE(cloud->IsStatic());
    EXPECT_EQ(cloud->GetGroup(), 5);
    // The 0.1 probe touches at 7.5 and misses at 8.5, so the cloud's edge along x lies between 7.4
    // and 8.4.
    EXPECT_TRUE(main->CheckOverlapSphere(CMatVector3(7.5f, 0, 0), 0.1f, 1));
    EXPECT_FALSE(main->CheckOverlapSphere(CMatVector3(8.5f, 0, 0), 0.1f, 1));

    CPskActor* shell = CCombatPhysicsKit::GetKitActor(grenade.CreateActor(CMatVector3(50, 10, 0)));
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->IsStatic());
    EXPECT_EQ(shell->GetGroup(), 1);
    EXPECT_EQ(shell->GetMass(), 10.0f);
    // One step of 0.1 s is enough for the shell to fall below its starting height of 10.
    main->Simulate(0.1f);
    EXPECT_LT(shell->GetTransform().position.y, 10.0f);

    CPskMaterial* material = main->FindMaterial("grenade");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetStaticFriction(), 0.3f);
    EXPECT_EQ(material->GetDynamicFriction(), 0.1f);
    EXPECT_EQ(material->GetRestitution(), 0.2f);
    cloud->Release();
    shell->Release();
  }
  EXPECT_EQ(main->FindMaterial("grenade"), nullptr);  // the kit's references are given back
  main->Release();
}
