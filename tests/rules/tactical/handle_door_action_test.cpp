/*
 * Drives door actions frame by frame in a small world and checks the door, its lock, the held tool
 * and the events posted. A test makes a door in the doorway, places a character and runs an action
 * against the door's id; each frame moves the world first and the action second, then drains the
 * event queue into a list of kinds. That list is shared by all the actions of a test, so it is
 * cleared between attempts whose events must be told apart. The door moves with the world, not
 * with the action, so a door may need further steps after its action is done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/logic/object.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_slot.h"
#include "rules/tactical/access_actions.h"
#include "rules/tactical/handle_door_action.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_pose.h"
#include "tests/rules/tactical/crowd_world.h"

namespace handle_door_test {

namespace ActionResult = Logic::KS::ActionResult;
using Logic::KS::CCharacterEventQueue;
using Logic::KS::CCombatItem;
using Logic::KS::CCombatItemDoor;
using Logic::KS::CPlayerActionHandleDoor;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;

constexpr float kStep = 1.0f / 30.0f;
// A quarter turn from +x, which is toward +z: from the outer access point at z 50 this looks at
// the doorway at z 55.
constexpr float kFacingNorth = std::numbers::pi_v<float> * 0.5f;

// The building's doorway (x 84-96, z 55-65) with a character at its outer
// access point, facing the door.
class HandleDoor : public ::testing::Test, public tactical_test::CCrowdWorld {
 protected:
  void SetUp() override {
    ASSERT_NE(mesh, nullptr);
    // The box is given by its low corner and half sizes: 84 + 2 * 6 = 96 in x and 55 + 2 * 5 = 65
    // in z.
    doorway = tactical_test::MakeLevelBox({84, 0, 55}, {6, 15, 5}, 70);
  }

  // A lock of -1 leaves the door unlocked, while 0 and above lock it. Types 0 and 2 are the hinged
  // and the sliding door.
  CCombatItemDoor& MakeDoor(int32_t lock, int32_t key = -1, int32_t type = 0) {
    return CCombatItemDoor::CreateDoor(type, *world.combat, doorway.position, &doorway, 1, false, lock, key);
  }

  // Takes id 1 each time, so a test that calls it again removes player 1 first.
  CTacticalCharacter& Opener(const CMatVector3& at = {90, 0, 50}, float heading = kFacingNorth) {
    CTacticalCharacter& character = Add(1, at);
    character.SetHeading(heading);
    return character;
  }

  // The uses are set after the catalogue has filled the slot, so the test's number is the one that
  // stands.
  void Hold(CTacticalCharacter& character, int16_t item, int16_t uses) {
    Logic::KS::CItemSlot slot;
    slot.SetFromCatalogue(world.catalogue, item, 1);
    slot.usesLeft = uses;
    character.GetWorldCharacter().GetInventory().SetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, -1, slot);
  }

  // Runs the action until it ends; the event kinds it posted are collected.
  int32_t RunToEnd(Logic::KS::CPlayerAction& action, int32_t frames = 600) {
    int32_t result = ActionResult::kRunning;
    // The frame limit keeps a stuck action from hanging the test: 600 frames are 20 seconds, after
    // which kRunning is returned and the caller's check on the result fails.
    for (int32_t frame = 0; frame < frames && result == ActionResult::kRunning; ++frame) {
      Step(kStep);
      result = action.Run(kStep, &events, {});
      Collect();
    }
    return result;
  }

  // Every queued event falls due and is heard once.
  void Collect() {
    Logic::KS::CCharacterEventListener* heard[] = {&collector};
    events.Update(1.0f, heard);
    events.Update(1.0f, heard);
  }

  int32_t Count(int32_t kind) const { return static_cast<int32_t>(std::count(kinds.begin(), kinds.end(), kind)); }

  // Writes through a reference to the fixture's list, so clearing kinds in a test also clears what
  // the collector has gathered.
  struct CCollector : Logic::KS::CCharacterEventListener {
    explicit CCollector(std::vector<int32_t>& into) : kinds(into) {}
    void OnCommandEvent(const Logic::KS::CCharacterEvent& event) override { kinds.push_back(event.kind); }
    std::vector<int32_t>& kinds;
  };

  Logic::CObject doorway;
  CCharacterEventQueue events;
  std::vector<int32_t> kinds;
  CCollector collector{kinds};
};

TEST_F(HandleDoor, opening_from_either_side_moves_the_door_at_the_switch_time) {
  CCombatItemDoor& door = MakeDoor(-1);
  CTacticalCharacter& outside = Opener();
  CPlayerActionHandleDoor open(world.combat.get(), &outside, door.GetId(), CPlayerActionHandleDoor::kOpen);
  EXPECT_EQ(RunToEnd(open), ActionResult::kDone);
  EXPECT_FALSE(open.GetSideFlag());
  EXPECT_FLOAT_EQ(open.GetSwitchTime(), 0.7f);
  EXPECT_EQ(open.GetDoorType(), 0);
  EXPECT_TRUE(kinds.empty());
  // With a quick hand the action lasts 1.01 s, but the leaf moves from 0.7 s to 1.1 s. Twenty more
  // steps, about 0.67 s, let it come to rest before its state is read.
  for (int32_t frame = 0; frame < 20; ++frame) Step(kStep);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateOpen);
  // Side 0 has seen the door now.
  EXPECT_EQ(world.knowledge->known, std::vector<int32_t>{door.GetId()});

  // Opening an open door walks there and ends at once.
  CPlayerActionHandleDoor again(world.combat.get(), &outside, door.GetId(), CPlayerActionHandleDoor::kOpen);
  EXPECT_EQ(RunToEnd(again), ActionResult::kDone);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateOpen);
  EXPECT_TRUE(kinds.empty());

  world.combat->RemovePlayer(1);
  // The inner access point is at z 70, so this character faces the door with the opposite heading,
  // and the side flag below comes out true.
  CTacticalCharacter& inside = Add(2, {90, 0, 70});
  inside.SetHeading(-kFacingNorth);
  CPlayerActionHandleDoor close(world.combat.get(), &inside, door.GetId(), CPlayerActionHandleDoor::kClose);
  EXPECT_EQ(RunToEnd(close), ActionResult::kDone);
  EXPECT_TRUE(close.GetSideFlag());
  EXPECT_FLOAT_EQ(close.GetSwitchTime(), 0.6f);
  for (int32_t frame = 0; frame < 20; ++frame) Step(kStep);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateClosed);
}

// Whether the door has finished moving when the action's time runs out or
// not, the side that opened it knows it afterwards.
TEST_F(HandleDoor, an_opened_door_is_known_also_when_it_stands_open_before_the_action_ends) {
  struct Case {
    const char* name;
    int32_t type;
    int32_t agility;
  };
  // A sliding door moves 0.5 s from 0.5 s; a slow hand (speed 0.7) stretches
  // the action's 1.01 s past the hinged leaf's 0.4 s from 0.7 s.
  const Case cases[] = {
      {"hinged, quick hand", 0, 100},
      {"hinged, slow hand", 0, 0},
      {"sliding, quick hand", 2, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied on each pass, so the exact comparison below proves that this door was learned in
    // this pass.
    world.knowledge->known.clear();
    CCombatItemDoor& door = MakeDoor(-1, -1, c.type);
    CTacticalCharacter& opener = Opener();
    opener.GetWorldCharacter().SetAttribute(CWorldCharacter::kAgility, c.agility);
    CPlayerActionHandleDoor open(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kOpen);
    // The quick hand ends at 1.01 s, before the hinged leaf stops at 0.7 + 0.4 = 1.1 s. The slow
    // hand needs 1.01 / 0.7, about 1.44 s, and the sliding door stops at 0.5 + 0.5 = 1.0 s, so in
    // those two cases the door stands open before the action ends.
    EXPECT_EQ(RunToEnd(open), ActionResult::kDone);
    for (int32_t frame = 0; frame < 30; ++frame) Step(kStep);
    EXPECT_EQ(door.GetState(), CCombatItem::kStateOpen);
    EXPECT_EQ(world.knowledge->known, std::vector<int32_t>{door.GetId()});
    world.combat->RemovePlayer(1);
    world.combat->RemoveCombatItem(door.GetId());
  }
}

TEST_F(HandleDoor, the_queue_predicts_the_nearer_access_point) {
  CCombatItemDoor& door = MakeDoor(-1);
  // From z 100 the inner access point at z 70 is 30 units away and the outer one at z 50 is 50
  // away, so the predicted pose must end at z 70.
  CTacticalCharacter& inside = Opener({90, 0, 100});
  Logic::KS::CPlayerPose pose = inside.MakePose();
  EXPECT_TRUE(Logic::KS::CPlayerCommand::MakeHandleDoor(door.GetId(), 0).PredictPose(pose, *world.combat));
  EXPECT_NEAR(pose.GetPosition().z, 70.0f, 0.01f);
  EXPECT_FALSE(Logic::KS::CPlayerCommand::MakeAccessContainer(door.GetId() + 1).PredictPose(pose, *world.combat));
}

TEST_F(HandleDoor, a_locked_door_fails_once_and_is_then_refused_as_known) {
  // Level 0 locks as any other level does.
  CCombatItemDoor& door = MakeDoor(0);
  CTacticalCharacter& opener = Opener();
  CPlayerActionHandleDoor open(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kOpen);
  // The first attempt runs its course and posts 18, since the character does not yet know of the
  // lock.
  EXPECT_EQ(RunToEnd(open), ActionResult::kFailed);
  EXPECT_EQ(door.GetState(), CCombatItem::kStateClosed);
  EXPECT_EQ(Count(18), 1);
  kinds.clear();

  CPlayerActionHandleDoor refused(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kOpen);
  // One Run is enough: the known lock is refused at once with kind 63, without another try at the
  // door. Run is called directly here, so the events must be collected by hand.
  EXPECT_EQ(refused.Run(kStep, &events, {}), ActionResult::kFailed);
  Collect();
  EXPECT_EQ(Count(63), 1);
  // Closing is always allowed.
  CPlayerActionHandleDoor close(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kClose);
  EXPECT_EQ(close.Start(&events), ActionResult::kRunning);
}

TEST_F(HandleDoor, a_key_unlocks_only_its_own_door) {
  CCombatItemDoor& door = MakeDoor(30, tactical_fixtures::kKey);
  CTacticalCharacter& opener = Opener();
  // A lock pick is no key, so unlocking with it ends like a try at a locked door: kind 18, and the
  // lock holds.
  Hold(opener, tactical_fixtures::kLockPick, 3);
  CPlayerActionHandleDoor wrong(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kUnlock);
  EXPECT_EQ(RunToEnd(wrong), ActionResult::kFailed);
  EXPECT_EQ(Count(18), 1);
  EXPECT_TRUE(door.IsLocked());
  kinds.clear();

  Hold(opener, tactical_fixtures::kKey, 1);
  CPlayerActionHandleDoor key(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kUnlock);
  EXPECT_EQ(RunToEnd(key), ActionResult::kDone);
  EXPECT_FALSE(door.IsLocked());
  EXPECT_EQ(kinds, std::vector<int32_t>{38});
}

TEST_F(HandleDoor, forcing_retries_until_it_succeeds_using_the_crowbar_each_time) {
  CCombatItemDoor& door = MakeDoor(40);
  CTacticalCharacter& opener = Opener();
  CWorldCharacter& self = opener.GetWorldCharacter();
  // Half of Strength and Mechanics less the level plus 50: a chance of 50.
  self.SetAttribute(CWorldCharacter::kStrength, 40);
  self.SetAttribute(CWorldCharacter::kMechanics, 40);
  Hold(opener, tactical_fixtures::kCrowbar, 20);
  // A sequence whose first two rolls miss the chance of 50.
  for (uint32_t seed = 1;; ++seed) {
    // The probe is a separate generator, so testing a seed uses up none of the world's rolls.
    // Seeding the world with the same number replays the sequence from its start, and any new draw
    // made before the forcing rolls would shift it.
    CBaseRandom probe(seed);
    if (probe.NextBelow(100) >= 50 && probe.NextBelow(100) >= 50) {
      world.random.Seed(seed);
      break;
    }
  }
  CPlayerActionHandleDoor force(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kForce);
  // Each failed round adds to the time, hence the longer limit of 3000 frames, or 100 seconds.
  EXPECT_EQ(RunToEnd(force, 3000), ActionResult::kDone);
  const int32_t failures = Count(37);
  // Only the first two rolls are fixed, so the number of failures is read from the events and the
  // other checks are built on it. Two failures would mean kinds 37 and 64 twice each, 38 and 62
  // once, and 20 - 2 - 1 = 17 uses left.
  EXPECT_GE(failures, 2);
  EXPECT_EQ(Count(64), failures);
  EXPECT_EQ(Count(38), 1);
  EXPECT_EQ(Count(62), 1);
  EXPECT_EQ(self.GetStatistics().GetCounter(35), failures);
  EXPECT_EQ(self.GetStatistics().GetCounter(34), 1);
  const Logic::KS::CItemSlot& hand = self.GetInventory().GetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, 0);
  EXPECT_EQ(hand.usesLeft, 20 - failures - 1);
  EXPECT_FALSE(door.IsLocked());
  EXPECT_EQ(Count(39), 0);
}

TEST_F(HandleDoor, cancelling_posts_39_and_a_stagger_after_the_switch_ends_the_opening) {
  CCombatItemDoor& door = MakeDoor(-1);
  CTacticalCharacter& opener = Opener();
  CPlayerActionHandleDoor open(world.combat.get(), &opener, door.GetId(), CPlayerActionHandleDoor::kOpen);
  // Stops after the switch at 0.7 s but before the end at 1.01 s, the only stretch where the door
  // is already moving and the action still runs.
  for (int32_t frame = 0; frame < 200 && open.GetElapsed() < 0.8f; ++frame) {
    Step(kStep);
    ASSERT_EQ(open.Run(kStep, &events, {}), ActionResult::kRunning);
  }
  ASSERT_NE(door.GetState(), CCombatItem::kStateClosed);
  // Past the switch a reset moves the elapsed time to the end instead of back to the start, and it
  // posts nothing. Kind 39 comes from the cancel alone.
  open.Reset(&events);
  EXPECT_FLOAT_EQ(open.GetElapsed(), open.GetDuration());
  Collect();
  EXPECT_TRUE(kinds.empty());
  open.Cancel(&events);
  Collect();
  EXPECT_EQ(kinds, std::vector<int32_t>{39});
}

}  // namespace handle_door_test
