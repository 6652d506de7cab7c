/*
 * Runs container items of three kinds inside a tactical world on a navigation mesh, and checks how
 * they age and from where they can be reached. Kind 0 is a loose heap that disappears once
 * emptied, while kind 1 is bound to a level object and stays, telling its content through its
 * state. Items are handed over to the combat, which owns them from then on, so a test keeps only
 * references or ids.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_slot.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace combat_item_container_test {

using Logic::KS::CCombatItem;
using Logic::KS::CCombatItemContainer;
using Logic::KS::CItemSlot;
using tactical_fixtures::CTacticalWorld;

CItemSlot Food(int16_t amount) {
  CItemSlot slot;
  slot.itemIndex = tactical_fixtures::kFood;
  slot.amount = amount;
  slot.condition = 0;
  slot.usesLeft = 0;
  return slot;
}

// The world is built on a raw pointer to the mesh. The mesh is declared first, so it is destroyed
// after the world.
class ContainerItem : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = LoadNavTacticalFixture();
    ASSERT_NE(mesh, nullptr);
    world = std::make_unique<CTacticalWorld>(mesh.get());
    // The extents are half sizes measured from the corner at the position: the box spans x 40-46,
    // y 0-4 and z 40-44, with its centre at (43, 2, 42).
    chest.position = CMatVector3(40, 0, 40);
    chest.extents = CMatVector3(3, 2, 2);
    chest.orientation.SetRow(0, CMatVector3(1, 0, 0));
    chest.orientation.SetRow(1, CMatVector3(0, 1, 0));
    chest.orientation.SetRow(2, CMatVector3(0, 0, 1));
  }

  // The cast holds because the registered object is the container made right here. The returned
  // reference dies when the combat drops the item.
  CCombatItemContainer& Add(int32_t kind, int32_t number, const std::vector<CItemSlot>& slots,
                            const Logic::CObject* source) {
    return static_cast<CCombatItemContainer&>(world->combat->RegisterCombatItem(
        std::make_unique<CCombatItemContainer>(*world->combat, CMatVector3(30, 0, 30), source, number, kind, slots)));
  }

  bool Exists(int32_t id) { return world->combat->GetCombatItemById(id) != nullptr; }

  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CTacticalWorld> world;
  Logic::CObject chest;
};

TEST_F(ContainerItem, an_emptied_heap_leaves_at_its_next_update) {
  CCombatItemContainer& heap = Add(0, -1, {Food(2)}, nullptr);
  // The id is copied while the heap exists, since the reference must not be used after the update
  // that removes it.
  const int32_t id = heap.GetId();
  world->combat->Update(0.1f, false);
  EXPECT_TRUE(Exists(id));
  EXPECT_EQ(heap.GetState(), CCombatItem::kStateDefault);
  CItemSlot taken;
  ASSERT_TRUE(heap.GetContainer().TakeSlot(0, taken));
  world->combat->Update(0.1f, false);
  EXPECT_FALSE(Exists(id));
}

TEST_F(ContainerItem, a_fixture_shows_empty_and_filled_through_its_state) {
  CCombatItemContainer& fixture = Add(1, 7, {Food(1)}, &chest);
  // From state 0 it stays while it holds items.
  fixture.Update(0.1f);
  EXPECT_EQ(fixture.GetState(), CCombatItem::kStateDefault);
  CItemSlot taken;
  ASSERT_TRUE(fixture.GetContainer().TakeSlot(0, taken));
  // Unlike a heap, an emptied fixture still returns true from its update. Closed stands for empty
  // and Active for filled, and refilling switches it back at the next update.
  EXPECT_TRUE(fixture.Update(0.1f));
  EXPECT_EQ(fixture.GetState(), CCombatItem::kStateClosed);
  ASSERT_TRUE(fixture.GetContainer().AddItem(Food(1)));
  EXPECT_TRUE(fixture.Update(0.1f));
  EXPECT_EQ(fixture.GetState(), CCombatItem::kStateActive);
}

TEST_F(ContainerItem, access_points_by_kind) {
  std::vector<CMatRay> points;
  Add(0, -1, {Food(1)}, nullptr).GetAccessPoints(points);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].origin.x, 30.0f, 0.01f);
  // The direction field carries the point to look at, here the heap's own position, and not a unit
  // vector.
  EXPECT_EQ(points[0].direction, CMatVector3(30, 0, 30));

  points.clear();
  Add(1, 3, {}, &chest).GetAccessPoints(points);
  ASSERT_EQ(points.size(), 1u);
  // 4 units before the -z face of the box whose footprint centre is (43, 42).
  EXPECT_NEAR(points[0].origin.x, 43.0f, 0.01f);
  // The near face lies at z 40, and 40 - 4 = 36. The look-at point is the box centre, including
  // its half height of 2.
  EXPECT_NEAR(points[0].origin.z, 36.0f, 0.01f);
  EXPECT_EQ(points[0].direction, CMatVector3(43, 2, 42));

  points.clear();
  // Kind 2 offers no access point, though its source is the same chest that gave kind 1 one.
  Add(2, 4, {}, &chest).GetAccessPoints(points);
  EXPECT_TRUE(points.empty());
}

}  // namespace combat_item_container_test
