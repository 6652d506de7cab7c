/*
 * Drives doors through their life on a navigation mesh: creation, timed motion, locking, leaf
 * movement and the points from which they are used. A request to open or close first puts the door
 * in the Active state with the goal pending, and updates run the timer down until the goal is
 * reached. Only then does bit 8 of the doorway's polygon flip, while bit 16 follows the lock at
 * once. A logging listener records the order of the notifications.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace combat_item_door_test {

using Logic::KS::CCombatItem;
using Logic::KS::CCombatItemDoor;
using Logic::KS::CCombatItemMotion;
using tactical_fixtures::CLoggedListener;
using tactical_fixtures::CTacticalWorld;

constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;

// The doorway of the test ground's building: x 84-96, footprint z 55-65.
class DoorItem : public ::testing::Test {
 protected:
  // One test calls this again for each door type, so it has to replace an existing world and mesh
  // as well as build the first ones.
  void SetUp() override {
    // The combat leaves the mesh's listeners on destruction: it goes first.
    world.reset();
    mesh = LoadNavTacticalFixture();
    ASSERT_NE(mesh, nullptr);
    world = std::make_unique<CTacticalWorld>(mesh.get());
    world->combat->AddListener(&listener);
    // The extents are half sizes from the corner: 84 + 2 * 6 = 96 and 55 + 2 * 5 = 65, which puts
    // the footprint centre at (90, 60).
    doorway.position = CMatVector3(84, 0, 55);
    doorway.extents = CMatVector3(6, 15, 5);
    doorway.orientation.SetRow(0, CMatVector3(1, 0, 0));
    doorway.orientation.SetRow(1, CMatVector3(0, 1, 0));
    doorway.orientation.SetRow(2, CMatVector3(0, 0, 1));
    doorway.lists[Logic::CObject::kListDisabledEntities] = {70, 71};
    const float half[3] = {2.0f, 4.0f, 2.0f};
    CMatVector3 centre(90, 0, 60);
    // Finds the polygon nearest to the doorway's centre, within 2 units sideways and 4 up or down.
    // Every flag check reads this polygon, so setup stops if the search fails.
    ASSERT_TRUE(mesh->FindNearestPoint(centre, doorPoly, 0, half));
  }

  uint16_t DoorFlags() { return mesh->GetPolyFlags(doorPoly); }

  // A lock of -1 means unlocked. Any level from 0 up locks the door.
  CCombatItemDoor& Create(int32_t type, bool open, int32_t lock, int32_t key = -1) {
    return CCombatItemDoor::CreateDoor(type, *world->combat, doorway.position, &doorway, 3, open, lock, key);
  }

  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CTacticalWorld> world;
  tactical_fixtures::CallLog log;
  CLoggedListener listener{&log};
  Logic::CObject doorway;
  NavPolyRef doorPoly = 0;
};

TEST_F(DoorItem, opening_at_creation_moves_for_its_type_and_flips_flag_8_once) {
  struct Case {
    int32_t type;
    float duration;
  };
  for (const Case& c : {Case{0, 0.4f}, Case{1, 0.7f}, Case{2, 0.5f}}) {
    SCOPED_TRACE(c.type);
    // A new mesh and world give each type untouched flags, so one type's flip cannot hide
    // another's.
    SetUp();
    const uint16_t before = DoorFlags();
    // Asking for an open door does not place it open: it starts closed and begins the opening
    // motion during creation, with the polygon still unchanged.
    CCombatItemDoor& door = Create(c.type, true, -1);
    EXPECT_EQ(door.GetState(), CCombatItem::kStateActive);
    EXPECT_EQ(door.GetPendingState(), CCombatItem::kStateOpen);
    EXPECT_FLOAT_EQ(door.GetMotionTimer(), c.duration);
    EXPECT_EQ(DoorFlags(), before);
    // For type 0 this stops at 0.35 of 0.4 seconds. The next step of 0.06 brings the total to 0.41
    // and ends the motion.
    door.Update(c.duration - 0.05f);
    EXPECT_EQ(door.GetState(), CCombatItem::kStateActive);
    door.Update(0.06f);
    EXPECT_EQ(door.GetState(), CCombatItem::kStateOpen);
    EXPECT_EQ(door.GetPendingState(), CCombatItemDoor::kNoPendingState);
    EXPECT_EQ(DoorFlags(), before ^ 8);
    // The bit is toggled, not set, so a second flip would restore the old value. Further updates
    // of an open door must leave it alone.
    door.Update(1.0f);
    EXPECT_EQ(DoorFlags(), before ^ 8);
    // In the expected lines state 2 is closed, 4 is active and 1 is open. The change to 4 comes
    // from creation, and the rest from the updates.
    const std::string id = std::to_string(door.GetId());
    // The door reveals itself at its first update (it is never concealed).
    const std::vector<std::string> expected = {"listener object " + id,
                                               "listener state " + id + " 2>4",
                                               "listener object state " + id + " 2>4",
                                               "listener added " + id,
                                               "listener event " + id,
                                               "listener state " + id + " 4>1",
                                               "listener object state " + id + " 4>1"};
    EXPECT_EQ(log, expected);
    // The log belongs to the fixture and survives the repeated setup, so it is emptied by hand.
    log.clear();
  }
}

TEST_F(DoorItem, requests_during_a_motion_are_dropped_and_closing_flips_flag_8_back) {
  const uint16_t before = DoorFlags();
  CCombatItemDoor& door = Create(0, false, -1);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateClosed);
  door.SetState(CCombatItem::kStateOpen);
  // The door is already moving, so this call has no effect and is not queued: the pending state
  // stays Open.
  door.SetState(CCombatItem::kStateClosed);
  EXPECT_EQ(door.GetPendingState(), CCombatItem::kStateOpen);
  door.Update(0.4f);
  ASSERT_EQ(door.GetState(), CCombatItem::kStateOpen);
  door.SetState(CCombatItem::kStateClosed);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateActive);
  // An update of exactly the full duration is enough to finish. The two flips, one for each
  // motion, cancel out.
  door.Update(0.4f);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateClosed);
  EXPECT_EQ(DoorFlags(), before);
  // Other states pass straight through and toggle nothing.
  door.SetState(CCombatItem::kStateDamaged);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateDamaged);
  EXPECT_EQ(DoorFlags(), before);
}

TEST_F(DoorItem, flag_16_follows_the_one_lock_rule) {
  const uint16_t before = DoorFlags();
  // The bit must start clear, or the checks below could not tell who set it.
  ASSERT_EQ(before & 16, 0);
  CCombatItemDoor& door = Create(0, false, 0);
  EXPECT_TRUE(door.IsLocked());
  EXPECT_EQ(door.GetDifficulty(), 0);
  EXPECT_EQ(DoorFlags() & 16, 16);
  // Level 0 still locks: the flag stays with the door's own test.
  door.SetLockLevel(0);
  EXPECT_EQ(DoorFlags() & 16, 16);
  door.SetLockLevel(-1);
  EXPECT_FALSE(door.IsLocked());
  EXPECT_EQ(DoorFlags() & 16, 0);
  door.SetLockLevel(40);
  EXPECT_EQ(DoorFlags() & 16, 16);
  EXPECT_EQ(door.GetLock(), 40);
  // Creating a second, unlocked door on the same doorway does not clear the bit that the first
  // door's lock holds.
  Create(0, false, -1);
  EXPECT_EQ(DoorFlags() & 16, 16);
  EXPECT_TRUE(door.ContainsPoly(doorPoly));
}

// Builds a rotation about the y axis. Heading 0 gives the identity, and pi turns the x and z axes
// to their opposites.
CMatTransform LeafFacing(float heading) {
  CMatTransform leaf;
  leaf.axisX = CMatVector3(std::cos(heading), 0, -std::sin(heading));
  leaf.axisY = CMatVector3(0, 1, 0);
  leaf.axisZ = CMatVector3(std::sin(heading), 0, std::cos(heading));
  return leaf;
}

TEST_F(DoorItem, leaf_motions_follow_type_orientation_and_leaf_count) {
  const CMatTransform same = LeafFacing(0.0f);
  const CMatTransform reversed = LeafFacing(std::numbers::pi_v<float>);
  const CMatTransform askew = LeafFacing(0.5f);
  struct Case {
    int32_t type;
    std::vector<const CMatTransform*> leaves;
    int32_t from;
    CMatVector3 rotation;
    CMatVector3 translation;
    float opening;
    float duration;
  };
  // Type 0 turns a quarter about y. Reversing the leaf or starting from open (1) instead of closed
  // (2) flips the sign, and both together restore it. A leaf 0.5 radians askew already gives the
  // reversed result. Type 1 tilts about x and moves 30 up or down. Type 2 slides 11 along x with
  // one leaf or none, but -5 with two. The unknown type 7 yields no motion and no duration.
  const std::vector<Case> cases = {
      {0, {&same}, 2, {0, kHalfPi, 0}, {}, 1, 0.4f},
      {0, {&same}, 1, {0, -kHalfPi, 0}, {}, 0, 0.4f},
      {0, {&reversed}, 2, {0, -kHalfPi, 0}, {}, 1, 0.4f},
      {0, {&reversed}, 1, {0, kHalfPi, 0}, {}, 0, 0.4f},
      {0, {&askew}, 2, {0, -kHalfPi, 0}, {}, 1, 0.4f},
      {1, {&same}, 2, {-kHalfPi, 0, 0}, {0, 30, 0}, 1, 0.7f},
      {1, {&reversed}, 1, {-kHalfPi, 0, 0}, {0, -30, 0}, 0, 0.7f},
      {2, {&same}, 2, {}, {11, 0, 0}, 1, 0.5f},
      {2, {&reversed}, 1, {}, {11, 0, 0}, 0, 0.5f},
      {2, {&same, &same}, 2, {}, {-5, 0, 0}, 1, 0.5f},
      {2, {}, 1, {}, {11, 0, 0}, 0, 0.5f},
      {7, {&same}, 2, {}, {}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " leaves " + std::to_string(c.leaves.size()) + " from " +
                 std::to_string(c.from));
    CCombatItemDoor door(*world->combat, doorway.position, &doorway, 1, -1, c.type);
    // The door gets pointers to the transforms above, which therefore have to outlive it.
    door.SetLeaves(c.leaves);
    const CCombatItemMotion motion = door.GetLeafMotion(c.from, CCombatItem::kStateActive, 70);
    EXPECT_FLOAT_EQ(motion.rotation.x, c.rotation.x);
    EXPECT_FLOAT_EQ(motion.rotation.y, c.rotation.y);
    EXPECT_FLOAT_EQ(motion.translation.x, c.translation.x);
    EXPECT_FLOAT_EQ(motion.translation.y, c.translation.y);
    EXPECT_FLOAT_EQ(motion.opening, c.opening);
    EXPECT_FLOAT_EQ(motion.duration, c.duration);
    // Movement belongs to the step into Active. The step from Active to Open reports no duration,
    // so the leaves are not moved twice.
    const CCombatItemMotion none = door.GetLeafMotion(CCombatItem::kStateActive, CCombatItem::kStateOpen, 70);
    EXPECT_FLOAT_EQ(none.duration, 0.0f);
  }
}

TEST_F(DoorItem, access_points_lie_ten_units_out_on_both_sides_facing_the_centre) {
  CCombatItemDoor& door = Create(0, false, -1);
  std::vector<CMatRay> points;
  door.GetAccessPoints(points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].origin.x, 90.0f, 0.01f);
  // The ten units count from the centre at z 60, giving 50 and 70, which is 5 beyond each face of
  // the box. Both points look at the centre at ground level.
  EXPECT_NEAR(points[0].origin.z, 50.0f, 0.01f);
  EXPECT_NEAR(points[1].origin.z, 70.0f, 0.01f);
  EXPECT_EQ(points[0].direction, CMatVector3(90, 0, 60));

  // With every leaf reversed the first point is the inner one.
  const CMatTransform reversed = LeafFacing(std::numbers::pi_v<float>);
  CCombatItemDoor& turned = Create(0, false, -1);
  // Reversed leaves swap the order of the two points, so callers can tell the sides apart by
  // index.
  turned.SetLeaves({&reversed, &reversed});
  points.clear();
  turned.GetAccessPoints(points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].origin.z, 70.0f, 0.01f);

  // Far off the ground neither point lands on the mesh.
  Logic::CObject far = doorway;
  // Only the position differs from the working doorway, so the missing mesh alone explains the
  // empty result.
  far.position = CMatVector3(500, 0, 500);
  CCombatItemDoor& nowhere = CCombatItemDoor::CreateDoor(0, *world->combat, far.position, &far, 4, false, -1, -1);
  points.clear();
  nowhere.GetAccessPoints(points);
  EXPECT_TRUE(points.empty());
}

}  // namespace combat_item_door_test
