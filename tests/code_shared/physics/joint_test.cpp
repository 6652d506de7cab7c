/*
 * Checks joints in two stages: the description that the setters fill in, and the engine joint made
 * from it. Setters work without an engine joint; Update creates it, and switching the joint off
 * and on removes and recreates it. The later tests attach bodies, set anchor and axis in world
 * space, call Update and then simulate to see whether the joint holds.
 */
#include <cmath>

#include "code_shared/physics/joint_nx.h"
#include "tests/code_shared/physics/physics_fixture.h"

using PhysicsJoint = PhysicsTest;

TEST_F(PhysicsJoint, DescriptionValuesAndFlags) {
  CPskSphericalJoint* ball = m_main->CreateSphericalJoint();
  auto* nxBall = dynamic_cast<CPskJointNX*>(ball);
  ASSERT_NE(nxBall, nullptr);
  EXPECT_EQ(ball->GetType(), CPskJoint::kTypeSpherical);
  // Each vector packs one limit as value, hardness and restitution, in that order; it is not a
  // direction.
  ball->SetTwistLimit(CMatVector3(-0.5f, 1.0f, 0.2f), CMatVector3(0.5f, 0.9f, 0.1f));
  EXPECT_EQ(nxBall->GetDescription().twistLow.value, -0.5f);
  EXPECT_EQ(nxBall->GetDescription().twistLow.hardness, 1.0f);
  EXPECT_EQ(nxBall->GetDescription().twistLow.restitution, 0.2f);
  ball->SetSwingLimit(CMatVector3(0.3f, 1, 0));
  ball->SetTwistSpring(1, 2);
  ball->SetSwingSpring(3, 4);
  ball->SetJointSpring(5, 6, 7);
  // 31 is 1 + 2 + 4 + 8 + 16: each of the five limit and spring calls above has switched on its
  // own bit.
  EXPECT_EQ(nxBall->GetDescription().flags, 31u);
  ball->SetProjection(true, 0.5f);
  EXPECT_EQ(nxBall->GetDescription().projectionMode, 2u);
  ball->Release();

  CPskRevoluteJoint* hinge = m_main->CreateRevoluteJoint();
  auto* nxHinge = dynamic_cast<CPskJointNX*>(hinge);
  hinge->SetLimit(0.0f, 0.5f);
  EXPECT_EQ(nxHinge->GetDescription().flags, nx::kRevoluteLimit);
  // Equal low and high values mean no limit: the flag is cleared again rather than the hinge being
  // locked at 0.
  hinge->SetLimit(0.0f, 0.0f);
  EXPECT_EQ(nxHinge->GetDescription().flags, 0u);
  hinge->Release();

  CPskPrismaticJoint* slider = m_main->CreatePrismaticJoint();
  auto* nxSlider = dynamic_cast<CPskJointNX*>(slider);
  // The slider takes the same call as the ball joint, but its description keeps projection mode 0.
  slider->SetProjection(true, 0.5f);
  EXPECT_EQ(nxSlider->GetDescription().projectionMode, 0u);
  EXPECT_EQ(slider->GetType(), CPskJoint::kTypePrismatic);
  slider->Release();
}

TEST_F(PhysicsJoint, AHingeWithLimitsHoldsItsBody) {
  // This test needs a world with known gravity. DynamicBox creates its actor in m_main, so the
  // replacement has to come before the arm.
  m_main->Release();
  m_main = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
  CPskActor* arm = DynamicBox(nullptr, CMatVector3(0.2f, 0.2f, 0.2f), CMatVector3(2, 0, 0));
  CPskRevoluteJoint* hinge = m_main->CreateRevoluteJoint();
  auto* nxHinge = dynamic_cast<CPskJointNX*>(hinge);
  // The null first actor ties the arm to the world itself. The arm's centre starts 2 units from
  // the anchor.
  hinge->SetActors(nullptr, arm);
  hinge->SetGlobalAnchor(CMatVector3(0, 0, 0));
  hinge->SetGlobalAxis(CMatVector3(0, 0, 1));
  hinge->SetLimit(-0.3f, 0.3f);
  EXPECT_TRUE(hinge->IsEnabled());
  hinge->SetEnabled(true);  // already on: no joint yet
  EXPECT_EQ(nxHinge->GetEngineJoint(), nullptr);
  EXPECT_EQ(hinge->GetGlobalPose().position, CMatVector3());
  hinge->Update();
  ASSERT_NE(nxHinge->GetEngineJoint(), nullptr);
  for (int i = 0; i < 120; ++i) m_main->Simulate(CPskMainNX::kStep);
  const CMatVector3 p = arm->GetTransform().position;
  EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 0.1f);  // held at the anchor
  // At the limit of -0.3 radians the arm is at y = -2 sin 0.3, about -0.59, and the slack of 0.2
  // allows -0.79. The next check proves that it swung down at all.
  EXPECT_GT(p.y, -2.0f * std::sin(0.3f) - 0.2f);              // and stopped by the limit
  EXPECT_LT(p.y, -0.2f);
  EXPECT_NEAR(hinge->GetGlobalAnchor().x, 0.0f, 0.05f);
  EXPECT_NEAR(hinge->GetGlobalAxis().z, 1.0f, 1e-3f);

  // A clone takes over the enabled state but not the engine joint; it would need its own Update to
  // act on the bodies.
  CPskJoint* copy = hinge->Clone();
  EXPECT_EQ(dynamic_cast<CPskJointNX*>(copy)->GetEngineJoint(), nullptr);
  EXPECT_TRUE(copy->IsEnabled());
  copy->Release();

  // Off lets the arm fall; releasing the arm first leaves a slack joint
  // that is still released safely.
  hinge->SetEnabled(false);
  EXPECT_EQ(nxHinge->GetEngineJoint(), nullptr);
  for (int i = 0; i < 60; ++i) m_main->Simulate(CPskMainNX::kStep);
  EXPECT_LT(arm->GetTransform().position.y, -2.0f);
  // Unlike the first SetEnabled(true), this one changes the state, so it builds the engine joint
  // at once without Update.
  hinge->SetEnabled(true);
  EXPECT_NE(nxHinge->GetEngineJoint(), nullptr);
  arm->Release();
  hinge->Release();
}

TEST_F(PhysicsJoint, ABallJointKeepsTwoBodiesTogether) {
  CPskActor* top = StaticBox(nullptr, CMatVector3(0.2f, 0.2f, 0.2f), CMatVector3(0, 5, 0));
  CPskActor* bob = DynamicBox(nullptr, CMatVector3(0.2f, 0.2f, 0.2f), CMatVector3(1, 4, 0));
  CPskSphericalJoint* ball = m_main->CreateSphericalJoint();
  ball->SetActors(top, bob);
  ball->SetGlobalAnchor(CMatVector3(0, 5, 0));
  ball->SetGlobalAxis(CMatVector3(0, -1, 0));
  ball->Update();
  for (int i = 0; i < 120; ++i) m_main->Simulate(CPskMainNX::kStep);
  const CMatVector3 d = bob->GetTransform().position - CMatVector3(0, 5, 0);
  // The bob starts 1 across and 1 down from the anchor, so the distance to keep is the square root
  // of 2.
  EXPECT_NEAR(d.Length(), std::sqrt(2.0f), 0.1f);
  const CMatTransform pose = ball->GetGlobalPose();
  EXPECT_NEAR(pose.position.y, 5.0f, 0.05f);
  // The joint's pose takes its position from the anchor and its orientation from the second actor,
  // here the bob.
  EXPECT_EQ(pose.axisX, bob->GetTransform().axisX);
  ball->Release();
  bob->Release();
  top->Release();
}
