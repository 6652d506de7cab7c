/*
 * Checks the capsule character controller: its movement, the sides it reports as touched and its
 * changes of height. A test sets m_velocity and calls Simulate, which moves the controller by
 * velocity times time and collides it with the boxes placed around it. Position means the
 * capsule's centre, so a height change has to move it to keep the feet in place.
 */
#include "code_shared/physics/character_controller_nx.h"
#include "tests/code_shared/physics/physics_fixture.h"

using PhysicsController = PhysicsTest;

namespace {

// Height leaves out the round caps: the starting height 2 with radius 0.5 makes a capsule 3 units
// tall, reaching 1.5 above and below its centre.
CPskControllerParams Params() {
  CPskControllerParams params;
  params.m_height[0] = 2.0f;
  params.m_height[1] = 1.0f;
  params.m_height[2] = 3.0f;
  params.m_radius = 0.5f;
  params.m_skinWidth = 0.01f;
  params.m_upAxis = 1;
  return params;
}

// Answers false to each hit and counts the shape hits, so a test can tell that the callback was
// asked and that its answer reached the engine as kActionNone.
class Refusing final : public CPskControllerHitCallback {
 public:
  bool OnShapeHit(const CPskControllerHit& hit) override {
    ++calls;
    last = hit;
    return false;
  }
  bool OnControllerHit() override { return false; }
  int calls = 0;
  CPskControllerHit last;
};

}  // namespace

TEST_F(PhysicsController, MovesByVelocityOnEverySimulateEvenWithoutAStep) {
  CPskCharacterController* controller = m_main->CreateCharacterController(Params(), CMatVector3(0, 5, 0), 0);
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetHeight(), 2.0f);
  controller->m_velocity = CMatVector3(1, 0, 0);
  m_main->Simulate(0.01f);
  EXPECT_EQ(m_main->GetStepCount(), 0u);
  EXPECT_NEAR(controller->GetPosition().x, 0.01f, 1e-6f);
  EXPECT_NEAR(controller->GetPosition().y, 5.0f, 1e-5f);
  EXPECT_EQ(controller->GetCollisionSides(), 0u);
  controller->Release();
}

TEST_F(PhysicsController, TouchesBelowAndAroundAndAsksTheCallback) {
  StaticBox(nullptr, CMatVector3(10, 0.5f, 10), CMatVector3(0, -0.5f, 0));
  StaticBox(nullptr, CMatVector3(0.5f, 5, 5), CMatVector3(3, 5, 0));
  // Capsule of height 2 and radius 0.5 standing on the floor.
  CPskCharacterController* controller = m_main->CreateCharacterController(Params(), CMatVector3(0, 1.52f, 0), 0);
  Refusing callback;
  controller->SetHitCallback(&callback);
  // The downward part keeps pressing on the floor, which gives kSideBelow; the sideways part runs
  // into the wall. The centre can get to about 2.5 - 0.5 - 0.01 = 1.99.
  controller->m_velocity = CMatVector3(20, -1, 0);
  for (int i = 0; i < 30; ++i) m_main->Simulate(CPskMainNX::kStep);
  EXPECT_EQ(controller->GetCollisionSides(),
            CPskCharacterController::kSideBelow | CPskCharacterController::kSideAround);
  EXPECT_LT(controller->GetPosition().x, 2.0f);  // stopped by the wall at x = 2.5
  EXPECT_GT(callback.calls, 0);
  EXPECT_EQ(static_cast<CPskCharacterControllerNX*>(controller)->GetLastAction(), nx::kActionNone);
  controller->Release();
}

TEST_F(PhysicsController, HeightChangesKeepTheFeetAndRefuseToGrowIntoGeometry) {
  StaticBox(nullptr, CMatVector3(5, 0.5f, 5), CMatVector3(0, 3.0f, 0));  // ceiling from 2.5 up
  CPskCharacterController* controller = m_main->CreateCharacterController(Params(), CMatVector3(0, 1, 0), 0);
  // The feet are at 1 - 1 - 0.5 = -0.5. With height 1 the centre must be at -0.5 + 0.5 + 0.5 =
  // 0.5, and with 1.2 at 0.6, where the top, 1.7, stays below the ceiling.
  EXPECT_TRUE(controller->SetHeight(1.0f));
  EXPECT_EQ(controller->GetHeight(), 1.0f);
  EXPECT_FLOAT_EQ(controller->GetPosition().y, 0.5f);
  EXPECT_FALSE(controller->SetHeight(3.0f));  // top would reach 0.5 - 1 + 3 + 0.5
  EXPECT_EQ(controller->GetHeight(), 1.0f);
  EXPECT_FLOAT_EQ(controller->GetPosition().y, 0.5f);
  EXPECT_TRUE(controller->SetHeight(1.2f));
  EXPECT_FLOAT_EQ(controller->GetPosition().y, 0.6f);
  controller->Release();
}
