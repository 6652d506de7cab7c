/*
 * Plays looting, trading, talking and calling for help through to their end in a small populated
 * world, then checks the events sent, where the actor stands and what the others now know of it.
 * The fixture is both the world and the event listener, so what an action puts in the shared queue
 * comes back as pairs in one list. A frame steps the world first, then the action, then the queue.
 * Failing starts are checked without running any frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "rules/campaign/character_event.h"
#include "rules/campaign/character_event_queue.h"
#include "rules/campaign/combat_item.h"
#include "rules/campaign/item_slot.h"
#include "rules/tactical/access_actions.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/knowledge.h"
#include "tests/rules/tactical/crowd_world.h"

namespace access_actions_test {

namespace ActionResult = Logic::KS::ActionResult;
using Logic::KS::CTacticalCharacter;

constexpr float kStep = 1.0f / 30.0f;

class AccessActions : public ::testing::Test,
                      public tactical_test::CCrowdWorld,
                      public Logic::KS::CCharacterEventListener {
 protected:
  void SetUp() override { ASSERT_NE(mesh, nullptr); }
  void OnCommandEvent(const Logic::KS::CCharacterEvent& event) override { heard.emplace_back(event.kind, event.value); }

  // Gives up after 600 frames, 20 s of game time, and then returns kRunning, so an action that
  // never ends fails its test instead of hanging it.
  int32_t RunToEnd(Logic::KS::CPlayerAction& action) {
    int32_t result = ActionResult::kRunning;
    Logic::KS::CCharacterEventListener* listeners[] = {this};
    for (int32_t frame = 0; frame < 600 && result == ActionResult::kRunning; ++frame) {
      Step(kStep);
      result = action.Run(kStep, &events, {});
      // The queue is moved on by 1.0 a frame, not by kStep.
      events.Update(1.0f, listeners);
    }
    // One more pass after the action's last frame, for events that are still waiting.
    events.Update(1.0f, listeners);
    return result;
  }

  Logic::KS::CCharacterEventQueue events;
  // Kind and value in order of arrival. Nothing clears it between two runs, so a test with several
  // actions expects all their events in one list.
  std::vector<std::pair<int32_t, int32_t>> heard;
};

TEST_F(AccessActions, reaching_a_heap_or_a_partner_asks_for_its_screen) {
  CTacticalCharacter& self = Add(1, {30, 0, 30});
  CTacticalCharacter& partner = Add(2, {60, 0, 30}, 0.0f);
  Logic::KS::CItemSlot food;
  food.SetFromCatalogue(world.catalogue, tactical_fixtures::kFood, 1);
  world.combat->DropItems(false, false, {40, 0, 30}, {food});
  // The heap is the one item this test has put into the world, so the first entry is its id.
  const int32_t heap = world.combat->GetCombatItems().begin()->first;

  Logic::KS::CPlayerActionAccessContainer loot(world.combat.get(), &self, heap);
  EXPECT_EQ(RunToEnd(loot), ActionResult::kDone);
  // The actor began 10 away, so ending within 3 proves that it walked.
  EXPECT_LT((self.GetPosition() - CMatVector3(40, 0, 30)).Length(), 3.0f);
  Logic::KS::CPlayerActionTrade trade(world.combat.get(), &self, 2);
  EXPECT_EQ(RunToEnd(trade), ActionResult::kDone);
  // Trading tells the partner nothing; talking, who spoke.
  EXPECT_EQ(partner.GetPerceptionKnowledge()->FindPlayer(1), nullptr);
  Logic::KS::CPlayerActionCommunicate talk(world.combat.get(), &self, 2);
  EXPECT_EQ(RunToEnd(talk), ActionResult::kDone);
  // One event from each run in turn: 19 carries the heap's id, 20 and 44 the partner's.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{19, heap}, {20, 2}, {44, 2}};
  EXPECT_EQ(heard, expected);
  EXPECT_LT((self.GetPosition() - CMatVector3(60, 0, 30)).Length(), 12.0f);
  const Logic::KS::CKnowledgePlayer* speaker = partner.GetPerceptionKnowledge()->FindPlayer(1);
  ASSERT_NE(speaker, nullptr);
  // The partner holds the speaker as its own sighting, unlike a call for help, which leaves -1
  // here.
  EXPECT_EQ(speaker->observerId, 2);
}

TEST_F(AccessActions, missing_targets_fail_at_start) {
  CTacticalCharacter& self = Add(1, {30, 0, 30});
  const int32_t door = world.AddItem(Logic::KS::CCombatItem::kKindDoor, {40, 0, 30}).GetId();
  Logic::KS::CPlayerActionAccessContainer notContainer(world.combat.get(), &self, door);
  // The door does exist; it is refused for its kind. The three targets below are ids that nothing
  // in the world was given.
  EXPECT_EQ(notContainer.Start(&events), ActionResult::kFailed);
  Logic::KS::CPlayerActionAccessContainer gone(world.combat.get(), &self, 99);
  EXPECT_EQ(gone.Start(&events), ActionResult::kFailed);
  Logic::KS::CPlayerActionTrade nobody(world.combat.get(), &self, 7);
  EXPECT_EQ(nobody.Start(&events), ActionResult::kFailed);
  Logic::KS::CPlayerActionCommunicate silence(world.combat.get(), &self, 7);
  EXPECT_EQ(silence.Start(&events), ActionResult::kFailed);
}

TEST_F(AccessActions, a_call_for_help_stands_up_shouts_and_ends_with_event_74) {
  CTacticalCharacter& self = Add(1, {30, 0, 30});
  CTacticalCharacter& near = Add(2, {150, 0, 30});
  CTacticalCharacter& far = Add(3, {190, 0, 30});
  CTacticalCharacter& dead = Add(4, {60, 0, 60});
  // The dead one lies about 42 away, well within earshot, so its flag alone keeps it from hearing.
  // The other two stand 120 and 160 away, on either side of the limit of 150.
  dead.GetWorldCharacter().SetFlags(Logic::KS::CWorldCharacter::kFlagDead, true);
  // Starts from another stance, so that the 2 checked at the end has to come from the action.
  self.SetStance(1);
  Logic::KS::CPlayerActionCallHelp call(world.combat.get(), &self);
  EXPECT_EQ(RunToEnd(call), ActionResult::kDone);
  EXPECT_EQ(self.GetStance(), 2);
  EXPECT_GE(call.GetElapsed(), Logic::KS::CPlayerActionCallHelp::kDuration);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{74, -1}};
  EXPECT_EQ(heard, expected);
  // Heard within 150 by the living, as a sighting of nobody in particular.
  const Logic::KS::CKnowledgePlayer* caller = near.GetPerceptionKnowledge()->FindPlayer(1);
  ASSERT_NE(caller, nullptr);
  EXPECT_EQ(caller->observerId, -1);
  // Farther, only its own senses may have caught the caller.
  const Logic::KS::CKnowledgePlayer* sensed = far.GetPerceptionKnowledge()->FindPlayer(1);
  if (sensed != nullptr) {
    EXPECT_EQ(sensed->observerId, 3);
  }
  EXPECT_EQ(dead.GetPerceptionKnowledge()->FindPlayer(1), nullptr);
  EXPECT_EQ(self.GetPerceptionKnowledge()->FindPlayer(1), nullptr);
}

}  // namespace access_actions_test
