/*
 * Checks physics actors from creation through simulation to release, mostly through the interface
 * that m_main hands out. Each test gets its actors from a fixture helper or a layout, flips their
 * switches, runs Simulate and compares poses, ray hits or counters. Poses are read after Simulate
 * because moves and gravity show only once a step has run. Each actor, layout and material is
 * released by hand before its test ends.
 */
#include "tests/code_shared/physics/physics_fixture.h"

using PhysicsActor = PhysicsTest;

TEST_F(PhysicsActor, TableIndicesAreNeverReusedButDynamicSlotsAre) {
  CPskActor* a = DynamicBox(nullptr, CMatVector3(1, 1, 1), CMatVector3(0, 5, 0));
  CPskActor* b = DynamicBox(nullptr, CMatVector3(1, 1, 1), CMatVector3(5, 5, 0));
  CPskActor* s = StaticBox(nullptr, CMatVector3(1, 1, 1), CMatVector3(0, -5, 0));
  EXPECT_EQ(a->GetTableIndex(), 0);
  EXPECT_EQ(b->GetTableIndex(), 1);
  EXPECT_EQ(s->GetTableIndex(), 2);
  EXPECT_TRUE(s->IsStatic());
  EXPECT_EQ(m_main->GetDynamicActors().size(), 2u);
  // Releasing a leaves null in dynamic slot 0 instead of closing the gap. The next dynamic actor,
  // c, fills that slot but gets table index 3, one past the highest index given so far.
  a->Release();
  EXPECT_EQ(m_main->GetDynamicActors()[0], nullptr);
  CPskActor* c = DynamicBox(nullptr, CMatVector3(1, 1, 1), CMatVector3(9, 5, 0));
  EXPECT_EQ(c->GetTableIndex(), 3);
  EXPECT_EQ(m_main->GetDynamicActors()[0], c);
  // These count creations, not living actors: a is gone but still part of the 4 in all and of the
  // 3 dynamic ones.
  EXPECT_EQ(m_main->GetActorsCreated(), 4);
  EXPECT_EQ(m_main->GetStaticActorsCreated(), 1);
  EXPECT_EQ(m_main->GetDynamicActorsCreated(), 3);
  b->Release();
  c->Release();
  s->Release();
}

TEST_F(PhysicsActor, TransformsCrossTheEngineTransposedAndFollowSteps) {
  CPskActorLayout* layout = m_main->CreateActorLayout("k", false, true, 10);
  layout->AddBox(nullptr, CMatVector3(1, 1, 1), kMatIdentityTransform);
  // A quarter turn about Z, whose matrix differs from its transpose: copying the axes as rows
  // would swap the 1 and the -1 checked below.
  CMatTransform pose = kMatIdentityTransform;
  pose.axisX = CMatVector3(0, 1, 0);
  pose.axisY = CMatVector3(-1, 0, 0);
  pose.position = CMatVector3(1, 2, 3);
  CPskActor* actor = m_main->CreateActor(layout, pose);
  layout->Release();
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->GetKindFlags(), CPskActor::kKindKinematic);
  const nx::Mat33 engine = static_cast<CPskActorNX*>(actor)->GetEngineActor().getGlobalOrientation();
  EXPECT_EQ(engine.m[1][0], 1.0f);  // the kit's axisX is the engine's first column
  EXPECT_EQ(engine.m[0][1], -1.0f);
  m_main->Simulate(0.1f);
  EXPECT_EQ(actor->GetTransform().position, CMatVector3(1, 2, 3));  // kinematic: gravity does not move it
  EXPECT_NEAR(actor->GetTransform().axisX.y, 1.0f, 1e-6f);

  // MovePosition only sets a target, and the old position stays readable until a step runs. A call
  // with 0.005 brings none; the next, with 0.015, does.
  actor->MovePosition(CMatVector3(4, 5, 6));
  m_main->Simulate(0.005f);  // no step yet
  EXPECT_EQ(actor->GetTransform().position, CMatVector3(1, 2, 3));
  m_main->Simulate(0.015f);
  EXPECT_EQ(actor->GetTransform().position, CMatVector3(4, 5, 6));
  actor->Release();
}

TEST_F(PhysicsActor, SleepingRaycastAndCollisionSwitches) {
  CPskMaterial* material = m_main->GetMaterial("m");
  CPskActor* floor = StaticBox(material, CMatVector3(10, 1, 10), CMatVector3(0, -1, 0));
  CPskActor* box = DynamicBox(material, CMatVector3(0.5f, 0.5f, 0.5f), CMatVector3(0, 0.5f, 0));
  box->SetSleeping(true);
  EXPECT_TRUE(box->IsSleeping());
  box->SetSleeping(false);
  EXPECT_FALSE(box->IsSleeping());

  // Rays off: the ray passes through the box to the floor, but the box
  // still stands on the floor.
  box->SetRaycastEnabled(false);
  // The floor's top is at y = 0 and the box spans 0 to 1, so a ray from y = 10 would meet the box
  // first if it still took rays.
  CPskRayHit hit = m_main->Raycast(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 100.0f, false);
  ASSERT_TRUE(hit.m_hit);
  EXPECT_EQ(hit.m_actor, floor);
  for (int i = 0; i < 30; ++i) m_main->Simulate(CPskMainNX::kStep);
  EXPECT_NEAR(box->GetTransform().position.y, 0.5f, 0.05f);

  // Collisions off: the box falls through, and rays find it again.
  box->SetRaycastEnabled(true);
  // The ray below is cast before the next step, while the box is still in its resting place; the
  // steps after it let the box sink.
  box->SetActorCollisionEnabled(false);
  hit = m_main->Raycast(CMatVector3(0, 10, 0), Down(), 0xFFFFFFFFu, 100.0f, false);
  EXPECT_EQ(hit.m_actor, box);
  for (int i = 0; i < 60; ++i) m_main->Simulate(CPskMainNX::kStep);
  EXPECT_LT(box->GetTransform().position.y, -2.0f);

  // Gravity off does not take away the speed gained in the fall, so the velocity is zeroed as
  // well. Only then can y stay put.
  box->SetGravityEnabled(false);
  box->SetLinearVelocity(CMatVector3(0, 0, 0));
  const float y = box->GetTransform().position.y;
  m_main->Simulate(0.1f);
  EXPECT_FLOAT_EQ(box->GetTransform().position.y, y);
  box->SetGroup(7);
  EXPECT_EQ(box->GetGroup(), 7);
  box->SetMass(2.5f);
  EXPECT_EQ(box->GetMass(), 2.5f);
  box->Release();
  floor->Release();
  material->Release();
}

TEST_F(PhysicsActor, MassPositionAndKinematicSwitchKeepThePoseAndMass) {
  CPskActorLayout* layout = m_main->CreateActorLayout("offset", false, false, 10);
  layout->AddBox(nullptr, CMatVector3(1, 1, 1), kMatIdentityTransform);
  layout->SetMass(4.0f);
  // The centre of mass lies half a unit above the actor's origin, so a pose read from it would
  // give y = 10.5 instead of 10.
  layout->SetMassPosition(CMatVector3(0, 0.5f, 0));
  CPskActor* actor = m_main->CreateActor(layout, At(3, 10, 0));
  layout->Release();
  actor->SetGravityEnabled(false);
  m_main->Simulate(0.1f);
  EXPECT_EQ(actor->GetTransform().position, CMatVector3(3, 10, 0));  // the actor's frame, not the centre of mass
  actor->SetKinematic(true);
  // Gravity has no effect while the body is kinematic, but the switch is kept: after
  // SetKinematic(false) the body falls without a further call.
  actor->SetGravityEnabled(true);
  m_main->Simulate(0.1f);
  EXPECT_EQ(actor->GetTransform().position, CMatVector3(3, 10, 0));
  EXPECT_EQ(actor->GetKindFlags(), 0);  // the kind stays as created
  actor->SetKinematic(false);
  EXPECT_EQ(actor->GetMass(), 4.0f);
  m_main->Simulate(0.1f);
  EXPECT_LT(actor->GetTransform().position.y, 10.0f);
  actor->Release();
}
