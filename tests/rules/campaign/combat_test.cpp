/*
 * Checks the combat as a whole: the order of its update, the registry of items, characters,
 * vehicles and listeners, and its link to the navigation mesh and the physics groups. Fakes and
 * listeners write into one shared log, so a single comparison fixes both which calls happen and in
 * what order. The tests mostly clear the log after their preparations to leave only the step under
 * test. Where the combat holds on to objects from outside, an inner block ends the combat first
 * and the test then looks at what it gave back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/logic/object.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/campaign/combat_physics_fixture.h"
#include "tests/rules/tactical_fixtures/tactical_nav.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace combat_test {

using namespace Logic::KS;
using tactical_fixtures::CallLog;
using tactical_fixtures::CFakeItem;
using tactical_fixtures::CFakePlayer;
using tactical_fixtures::CFakeVehicle;
using tactical_fixtures::CLoggedListener;
using tactical_fixtures::CTacticalWorld;

TEST(CombatUpdate, RunsEveryPartInOrderAndDropsFinishedItems) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  // The same listener is added twice on purpose. The log below has the removal once, so a second
  // registration has no effect.
  world.combat->AddListener(&listener);
  // Added with the higher id first, while the log expects 1 before 2: characters update in the
  // order of their ids, not of their arrival.
  world.AddCharacter(2, "Vera", 0, CMatVector3(10, 0, 10));
  world.AddCharacter(1, "Odo", 2, CMatVector3(20, 0, 10));
  world.combat->AddVehicle(5, std::make_unique<CFakeVehicle>(5, &world.log));
  world.AddItem(CCombatItem::kKindContainer, CMatVector3(30, 0, 30));
  CFakeItem& finishing = world.AddItem(CCombatItem::kKindBulletImpact, CMatVector3(40, 0, 30));
  world.AddItem(CCombatItem::kKindDoor, CMatVector3(50, 0, 30));
  finishing.finished = true;
  // Present already, so that the first update reveals nothing.
  for (const auto& entry : world.combat->GetCombatItems()) entry.second->Materialise();
  world.log.clear();

  world.combat->Update(0.1f, false);

  // Knowledge comes before everything that may act on it. The finished item is removed right after
  // its own update, before item 2 has its turn, and characters, vehicles, groups, areas and
  // tracker follow in that order.
  const std::vector<std::string> expected = {"knowledge hostiles",
                                             "item 0",
                                             "item 1",
                                             "listener removed 1",
                                             "item 2",
                                             "player 1",
                                             "player 2",
                                             "vehicle 5",
                                             "groups",
                                             "areas",
                                             "tracker"};
  EXPECT_EQ(world.log, expected);
  EXPECT_EQ(world.combat->GetCombatItemById(1), nullptr);
  EXPECT_NE(world.combat->GetCombatItemById(2), nullptr);
}

TEST(CombatUpdate, ItemsRemovedDuringTheWalkLeaveOnceAndSafely) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  CFakeItem& blast = world.AddItem(CCombatItem::kKindExplosion, CMatVector3(10, 0, 10));
  world.AddItem(CCombatItem::kKindDoor, CMatVector3(12, 0, 10));
  world.AddItem(CCombatItem::kKindContainer, CMatVector3(14, 0, 10));
  CFakeItem& last = world.AddItem(CCombatItem::kKindContainer, CMatVector3(16, 0, 10));
  // The walk must survive losing the element it is on, the one it would visit next and, through
  // the last item, one it has already passed.
  blast.removeOnUpdate = {1, 0, 0};  // the next item, then itself twice
  blast.finished = true;
  last.removeOnUpdate = {2};  // an item already updated
  for (const auto& entry : world.combat->GetCombatItems()) entry.second->Materialise();
  world.log.clear();

  world.combat->Update(0.1f, false);

  // Item 1 is removed before its turn and never updates. Item 0 is asked to leave twice and is
  // finished as well, yet its removal is reported once. Item 2 has its update first and goes only
  // when item 3 removes it.
  const std::vector<std::string> expected = {"knowledge calm", "item 0", "listener removed 1", "listener removed 0",
                                             "item 2",         "item 3", "listener removed 2", "groups",
                                             "areas",          "tracker"};
  EXPECT_EQ(world.log, expected);
  std::vector<CCombatItem*> left;
  world.combat->GetCombatItemsOfKind(left, CCombatItem::kKindAny);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->GetId(), 3);
}

TEST(CombatUpdate, SkippingItemsStillUpdatesCharactersAndCompanionsButSendsNoCalmMessages) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  world.AddCharacter(1, "Vera", 0, CMatVector3(10, 0, 10));
  CFakeItem& grenade = world.AddItem(CCombatItem::kKindGrenade, CMatVector3(30, 0, 30));
  // A finished item leaves only when items are updated. With items skipped the grenade must still
  // be registered at the end.
  grenade.finished = true;
  world.log.clear();

  world.combat->Update(0.1f, true);

  // No listener line appears although a grenade lies in the world, which in a full update would
  // start the fight.
  const std::vector<std::string> expected = {"knowledge calm", "player 1", "groups", "areas", "tracker"};
  EXPECT_EQ(world.log, expected);
  EXPECT_NE(world.combat->GetCombatItemById(grenade.GetId()), nullptr);
}

TEST(CombatUpdate, CalmTimeStartsAndEndsTheFight) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  CFakeItem& grenade = world.AddItem(CCombatItem::kKindGrenade, CMatVector3(30, 0, 30));

  world.log.clear();
  // The grenade alone counts as fighting, without any character in the world.
  world.combat->Update(0.5f, false);
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "listener started"), 1);

  grenade.finished = true;  // leaves in the next update, before the calm check
  // The grenade goes in the first of these updates, so calm time runs 0.5, 1.0 and 1.5, still
  // under the limit.
  for (int frame = 0; frame < 3; ++frame) {
    world.log.clear();
    world.combat->Update(0.5f, false);
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "listener ended"), 0) << frame;
  }
  world.log.clear();
  world.combat->Update(0.5f, false);  // 2.0 s of calm reached
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "listener ended"), 1);
  world.log.clear();
  // Calm goes on past the limit, but the end of a fight is told only once.
  world.combat->Update(0.5f, false);
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "listener ended"), 0);
}

TEST(CombatUpdate, QuietLevelSendsNothingAndEachFightingSignStartsIt) {
  // Each sign gets a fresh world, so that no fight started by an earlier sign can hide a missing
  // message.
  for (int sign = 0; sign < 4; ++sign) {
    CTacticalWorld world;
    CLoggedListener listener(&world.log);
    world.combat->AddListener(&listener);
    CFakePlayer& enemy = world.AddCharacter(1, "Odo", 2, CMatVector3(20, 0, 10));
    CFakePlayer& mate = world.AddCharacter(2, "Vera", 0, CMatVector3(30, 0, 10));
    auto vehicle = std::make_unique<CFakeVehicle>(5, &world.log);
    // The reference is taken before ownership moves to the combat. The vehicle stays at the same
    // address, so the test can still switch it.
    CFakeVehicle& tank = *vehicle;
    world.combat->AddVehicle(5, std::move(vehicle));
    enemy.alertState = 3;  // noticed something: not yet fighting
    // The first update settles the world and its messages are thrown away. The second must then be
    // quiet with an enemy at alert state 3.
    world.combat->Update(0.1f, false);
    world.log.clear();
    world.combat->Update(0.1f, false);
    ASSERT_EQ(std::count(world.log.begin(), world.log.end(), "listener started"), 0);

    // Exactly one sign is set in each round: an enemy at alert state 4, a vehicle in combat, a
    // downed character of the player's side, or a missile in the world.
    if (sign == 0) enemy.alertState = 4;
    if (sign == 1) tank.inCombat = true;
    if (sign == 2) mate.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
    if (sign == 3) world.AddItem(CCombatItem::kKindMissile, CMatVector3(50, 0, 50));
    world.log.clear();
    world.combat->Update(0.1f, false);
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "listener started"), 1) << sign;
    // A fighting sign sets calm time back to zero in the same update that starts the fight.
    EXPECT_EQ(world.combat->GetCalmTime(), 0.0f);
  }
}

TEST(CombatRegistry, ListenersHearRegistrationRemovalAndStateChanges) {
  CTacticalWorld world;
  CLoggedListener first(&world.log, "first");
  CLoggedListener second(&world.log, "second");
  world.combat->AddListener(&first);
  world.combat->AddListener(&second);
  // Adding the first listener again neither doubles its messages nor moves it behind the second.
  world.combat->AddListener(&first);
  CFakeItem& door = world.AddItem(CCombatItem::kKindDoor, CMatVector3(10, 0, 10));
  EXPECT_EQ(door.GetState(), CCombatItem::kStateClosed);
  // The door is already closed, so setting the same state sends nothing. The next line is the
  // change logged as 2>1.
  door.SetState(CCombatItem::kStateClosed);
  door.SetState(CCombatItem::kStateOpen);
  door.Materialise();
  // An item materialises once, and the repeated call is silent.
  door.Materialise();
  world.AddCharacter(3, "Vera", 0, CMatVector3(10, 0, 10));
  // Removing an unknown character, one already gone or an unknown item does nothing and tells
  // nobody.
  world.combat->RemovePlayer(4);
  world.combat->RemovePlayer(3);
  world.combat->RemovePlayer(3);
  world.combat->RemoveCombatItem(9);
  world.combat->RemoveCombatItem(door.GetId());

  // Each message goes to the listeners in the order they were added. When the item materialises,
  // the first listener gets both its messages before the second gets any.
  const std::vector<std::string> expected = {"first object 0",          "second object 0", "first state 0 2>1",
                                             "second state 0 2>1",      "first added 0",   "first event 0",
                                             "second added 0",          "second event 0",  "first player removed 3",
                                             "second player removed 3", "first removed 0", "second removed 0"};
  EXPECT_EQ(world.log, expected);
  EXPECT_EQ(world.combat->GetPlayerById(3), nullptr);
  // The id stays in its group list.
  EXPECT_EQ(world.combat->GetGroupMembers().at(0).size(), 1u);
}

TEST(CombatRegistry, ItemIdsCountFromZeroAndAReplacedCharacterIsReleased) {
  CTacticalWorld world;
  EXPECT_EQ(world.AddItem(CCombatItem::kKindLadder, CMatVector3()).GetId(), 0);
  EXPECT_EQ(world.AddItem(CCombatItem::kKindLadder, CMatVector3()).GetId(), 1);
  world.AddCharacter(7, "Vera", 0, CMatVector3(10, 0, 10), 1);
  // The same id again puts the new character in the place of the old one, so the test keeps a
  // reference to the second only.
  CFakePlayer& second = world.AddCharacter(7, "Vera", 0, CMatVector3(12, 0, 10), 1);
  EXPECT_EQ(world.combat->GetPlayerById(7), &second);
  EXPECT_EQ(world.combat->GetPlayers().size(), 1u);
  // The group list is not cleaned when a character is replaced, so the id stands in it twice. Code
  // that walks the list must expect repeated ids.
  EXPECT_EQ(world.combat->GetGroupMembers().at(1), (std::list<int32_t>{7, 7}));
}

TEST(CombatRegistry, DamagedObjectRemovesItemsSharingItsVisualParts) {
  CTacticalWorld world;
  CLoggedListener listener(&world.log);
  world.combat->AddListener(&listener);
  Logic::CObject doorObject;
  // Two items belong together when their lists share an entry other than 0. The frame shares 41
  // and the twin 40 with the door, while the wall has only 0 in common and must stay.
  doorObject.lists[Logic::CObject::kListDisabledEntities] = {0, 40, 41};
  Logic::CObject frame;
  frame.lists[Logic::CObject::kListDisabledEntities] = {41};
  Logic::CObject wall;
  wall.lists[Logic::CObject::kListDisabledEntities] = {0, 50};
  Logic::CObject twin;
  twin.lists[Logic::CObject::kListDisabledEntities] = {40};
  CFakeItem& door = world.AddItem(CCombatItem::kKindDoor, CMatVector3(), &doorObject);
  world.AddItem(CCombatItem::kKindExplosivesSpot, CMatVector3(), &frame);
  world.AddItem(CCombatItem::kKindContainer, CMatVector3(), &wall);
  world.AddItem(CCombatItem::kKindContainer, CMatVector3(), &twin);
  world.AddItem(CCombatItem::kKindContainer, CMatVector3());
  world.log.clear();

  world.combat->OnItemObjectState(door, CCombatItem::kStateClosed, CCombatItem::kStateDamaged);

  // The state change is told before the removals. Item 3 goes before item 1, in step with the
  // door's list, where 40 stands before 41.
  const std::vector<std::string> expected = {"listener object state 0 2>3", "listener removed 3", "listener removed 1"};
  EXPECT_EQ(world.log, expected);
  std::vector<CCombatItem*> left;
  world.combat->GetCombatItemsOfKind(left, CCombatItem::kKindAny);
  // The damaged door itself, the wall and the item without a source object remain.
  EXPECT_EQ(left.size(), 3u);
  EXPECT_NE(world.combat->GetCombatItemById(door.GetId()), nullptr);
}

TEST(CombatRegistry, DoorEventMakesNearbyLivingCharactersReplan) {
  CTacticalWorld world;
  // Vera is 25 from the door and Odo 29.5, both inside the reach of 30. Ann is nearest but dead,
  // and Bob is about 99 away.
  CFakePlayer& near = world.AddCharacter(1, "Vera", 0, CMatVector3(35, 0, 10));
  CFakePlayer& enemy = world.AddCharacter(2, "Odo", 2, CMatVector3(10, 0, 39.5f));
  CFakePlayer& dead = world.AddCharacter(3, "Ann", 2, CMatVector3(12, 0, 12));
  CFakePlayer& far = world.AddCharacter(4, "Bob", 0, CMatVector3(80, 0, 80));
  dead.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDead, true);
  world.combat->Update(0.0f, true);
  Logic::CObject door;
  door.position = CMatVector3(10, 0, 10);
  door.extents = CMatVector3(3, 4, 0);  // radius 2 x 5 + 20 = 30

  // Any other event number must be ignored, even with the same object.
  world.combat->OnNavMeshEvent(&door, 4);
  EXPECT_EQ(near.replans + enemy.replans, 0);
  world.combat->OnNavMeshEvent(&door, CCombat::kNavEventDoorFlags);
  EXPECT_EQ(near.replans, 1);
  // The side does not matter: an enemy near the door has to find a new path as well.
  EXPECT_EQ(enemy.replans, 1);
  EXPECT_EQ(dead.replans, 0);
  EXPECT_EQ(far.replans, 0);
}

TEST(CombatNavMesh, DoorFootprintsAnswerPolygonQueriesAndTheirFlagsMakeCharactersReplan) {
  std::unique_ptr<CNavMesh> mesh = tactical_fixtures::LoadTacticalNavMesh();
  ASSERT_NE(mesh, nullptr);
  {
    // The world sits in an inner block because the mesh must outlive the combat that listens to
    // it.
    CTacticalWorld world(mesh.get());
    mesh->AddListener(world.combat.get());
    Logic::CObject doorObject;
    doorObject.position = CMatVector3(20, 0, 48);
    doorObject.extents = CMatVector3(2, 5, 2);
    auto& door = static_cast<CCombatItemDoor&>(world.combat->RegisterCombatItem(
        std::make_unique<CCombatItemDoor>(*world.combat, doorObject.position, &doorObject, 4, -1)));
    // The container shares the door's object and lies on the same ground, so the polygon lookup
    // has to pick the door by its kind.
    world.AddItem(CCombatItem::kKindContainer, CMatVector3(22, 0, 50), &doorObject);

    const float halfExtents[3] = {2.0f, 4.0f, 2.0f};
    // This point is the object's position plus its extents in x and z: 20 + 2 and 48 + 2.
    CMatVector3 onDoor(22, 0, 50);
    NavPolyRef doorPoly = 0;
    ASSERT_TRUE(mesh->FindNearestPoint(onDoor, doorPoly, 0, halfExtents));
    EXPECT_EQ(world.combat->FindDoorOnPolygon(doorPoly), &door);
    CMatVector3 onIsland(130, 0, 10);
    NavPolyRef islandPoly = 0;
    ASSERT_TRUE(mesh->FindNearestPoint(onIsland, islandPoly, 0, halfExtents));
    EXPECT_EQ(world.combat->FindDoorOnPolygon(islandPoly), nullptr);

    CFakePlayer& near = world.AddCharacter(1, "Vera", 0, CMatVector3(30, 0, 50));
    CFakePlayer& far = world.AddCharacter(2, "Odo", 2, CMatVector3(90, 0, 90));
    world.combat->Update(0.0f, true);
    // The combat is not called directly here. The mesh tells its listeners of the flag change, and
    // that makes the characters replan. By the reach of the test above, 2 x 5.74 + 20 is about
    // 31.5: Vera is about 10 from the object, Odo about 82.
    mesh->ToggleFlagsInObjectShape(MakeNavObjectShape(doorObject), CCombat::kNavEventDoorFlags, 64, false);
    EXPECT_EQ(near.replans, 1);
    EXPECT_EQ(far.replans, 0);
  }
  // The combat left the mesh's listeners with its end.
  EXPECT_TRUE(mesh->GetListeners().empty());
}

// Records the collision switches of the physics groups.
class CLoggedCollisionGroups : public CCombatCollisionGroups {
 public:
  // Keeps the order of the two groups as passed, since the test compares the text.
  void SetGroupCollision(int32_t first, int32_t second, bool collide) override {
    calls.push_back(std::to_string(first) + "-" + std::to_string(second) + (collide ? " on" : " off"));
  }
  std::vector<std::string> calls;
};

TEST(CombatSetUp, MakesTheItemLayoutsAndKeepsSmokeOutOfCollisions) {
  // The setup takes plain pointers to these objects, so they are declared outside the block and
  // outlive the combat.
  combat_physics_fixture::CLoggedPhysics physics;
  CLoggedCollisionGroups groups;
  tactical_fixtures::CLevelBounds bounds;
  CCatalogue catalogue;
  CBaseRandom random(1);
  CCombatSetup setup;
  setup.catalogue = &catalogue;
  setup.levelBounds = &bounds;
  setup.random = &random;
  setup.physics = &physics;
  setup.collisionGroups = &groups;
  {
    CCombat combat(std::move(setup));
    for (int32_t kind = 0; kind < CCombatItem::kKindCount; ++kind) {
      // There is a layout object for each kind, also for those that have nothing to build. Callers
      // ask HasLayout rather than test for null.
      ASSERT_NE(combat.GetItemLayout(kind), nullptr);
      EXPECT_EQ(combat.GetItemLayout(kind)->HasLayout(),
                kind == CCombatItem::kKindEmission || kind == CCombatItem::kKindGrenade)
          << kind;
    }
    // This number lies past the last kind and gives null.
    EXPECT_EQ(combat.GetItemLayout(12), nullptr);
    // Eleven calls from 0-5 to 10-5 fit one call for each group from 0 to 10, all against group 5,
    // the group the smoke cloud's actor is in.
    EXPECT_EQ(groups.calls.size(), 11u);
    EXPECT_EQ(groups.calls.front(), "0-5 off");
    EXPECT_EQ(groups.calls.back(), "10-5 off");
    // Calm time starts just above the limit of 2.0 s, so a new combat counts as calm already and
    // does not report the end of a fight that never was.
    EXPECT_EQ(combat.GetCalmTime(), 2.001f);
  }
  // Counted after the combat has ended: as many releases as there are kinds with a layout.
  EXPECT_EQ(std::count(physics.log.calls.begin(), physics.log.calls.end(), "release"), 2);
}

}  // namespace combat_test
