/*
 * Runs an army of AI controls in a small test world, from the handing out of brains to walking,
 * attacking and stepping aside. AddControl turns group orders into a brain with a role and an
 * assignment, and picks its first behaviour at once; later updates count down the think timer and
 * work off the command queue. The army and the fake services are shared by all steps of a test, so
 * the order of AddControl calls decides who gets a post. Tests that need a certain inventory set
 * it before AddControl, and those that need a certain behaviour overwrite it afterwards.
 */
#include "rules/ai/ai_army.h"
#include "rules/tactical/knowledge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/ai/brain.h"
#include "rules/ai/player_control_ai.h"
#include "rules/tactical/player_control_manager.h"
#include "tests/rules/ai/squad_fixture.h"

namespace Logic::KS {
namespace {

// A failed Init is a fatal failure in SetUp, so the test body does not run on a half-built world.
class AISquad : public ::testing::Test, public ai_test::CSquadWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(Init()); }
};

using ai_test::CWalkingBehaviours;
using ai_test::kAISide;
using ai_test::Orders;

TEST_F(AISquad, assigns_brains_by_role_and_post) {
  CTacticalCharacter& defender = Add(11, kAISide, {30, 0, 20});
  CTacticalCharacter& attacker = Add(12, kAISide, {20, 0, 20});
  CTacticalCharacter& homeless = Add(13, kAISide, {40, 0, 20});
  // The order of these calls matters: 11 takes the post of group 1 first, so 13, with the same
  // orders, finds none left.
  ASSERT_TRUE(army->AddControl(defender, *world->combat, Orders(Role::kBuildingDefender, 1), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(attacker, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(homeless, *world->combat, Orders(Role::kBuildingDefender, 1), CBrainAssignment()));
  const CBrainInfo& posted = army->GetAIControl(11)->GetBrain()->GetInfo();
  EXPECT_EQ(posted.Orders.Role, Role::kBuildingDefender);
  EXPECT_EQ(posted.Assignment.Building, &services.own);
  EXPECT_EQ(posted.Assignment.GuardPosition, services.postPosition);
  EXPECT_EQ(army->GetAIControl(12)->GetBrain()->GetInfo().Assignment.Building, &services.enemy);
  // No post left: self defence near a building of its group.
  const CBrainInfo& homelessInfo = army->GetAIControl(13)->GetBrain()->GetInfo();
  EXPECT_EQ(homelessInfo.Orders.Role, Role::kSelfDefender);
  EXPECT_EQ(homelessInfo.Assignment.GuardPosition, CMatVector3(85, 0, 50));
  EXPECT_TRUE(army->GetAIControl(11)->GetAppendMode());
  EXPECT_EQ(army->GetAIControl(99), nullptr);

  // A post 150 from its building keeps a building defender; 150.1 makes an
  // area defender. Giving new orders returns the old post.
  struct Case {
    float distance;
    int32_t role;
  };
  for (const Case& entry : {Case{150.0f, Role::kBuildingDefender}, Case{150.1f, Role::kAreaDefender}}) {
    CBrainAssignment post;
    post.Slot = 2;
    post.Building = &services.own;
    post.GuardPosition = services.own.GetPosition() + CMatVector3(0, 0, -entry.distance);
    army->AssignBrain(*army->GetAIControl(11), Orders(Role::kBuildingDefender, 1), post);
    EXPECT_EQ(army->GetAIControl(11)->GetBrain()->GetInfo().Orders.Role, entry.role);
  }
  // The first pass gives back the post from AddControl, the second the slot 2 post of the first
  // pass. The post of the last pass is still held, which makes two releases and not three.
  EXPECT_EQ(services.released, (std::vector<int32_t>{11, 11}));
  // Role 8 gets no brain; the old one stays rather than a null one.
  army->AssignBrain(*army->GetAIControl(13), Orders(8, 1), CBrainAssignment());
  EXPECT_EQ(army->GetAIControl(13)->GetBrain()->GetInfo().Orders.Role, Role::kSelfDefender);
}

TEST_F(AISquad, the_control_manager_holds_and_runs_the_army) {
  CTacticalCharacter& guard = Add(11, kAISide, {30, 0, 20});
  // The reference is taken before the move because the manager owns the army from then on and the
  // fixture's pointer can no longer be used. The army object itself stays where it is.
  CAIArmy& ai = *army;
  CPlayerControlManager manager(world->random, std::move(army));
  manager.SetNavMesh(mesh.get());
  ASSERT_TRUE(ai.AddControl(guard, *world->combat, Orders(Role::kSelfDefender, 1), CBrainAssignment()));
  EXPECT_EQ(manager.GetControl(11), ai.GetAIControl(11));
  std::vector<CPlayerControlQueue*> controls;
  manager.CollectControls(controls);
  EXPECT_EQ(controls, (std::vector<CPlayerControlQueue*>{ai.GetAIControl(11)}));
  // Any change of the remaining time shows that the manager's update reached the control.
  const float remaining = ai.GetAIControl(11)->GetThinkTimer().Remaining;
  manager.Update(false, ai_test::kSquadStep, *world->combat);
  EXPECT_NE(ai.GetAIControl(11)->GetThinkTimer().Remaining, remaining);
  manager.RemoveControl(11);
  EXPECT_EQ(ai.GetAIControl(11), nullptr);
}

TEST_F(AISquad, re_plans_attackers_whose_target_changed_hands) {
  CTacticalCharacter& attacker = Add(12, kAISide, {20, 0, 20});
  CTacticalCharacter& downed = Add(14, kAISide, {25, 0, 20});
  ASSERT_TRUE(army->AddControl(attacker, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(downed, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  // Characters are stored in the order they were added, so index 1 is the attacker with id 14.
  characters[1]->SetFlags(CWorldCharacter::kFlagDowned, true);
  const CBrain* before = army->GetAIControl(12)->GetBrain();
  army->ReassignBrains(*world->combat);
  EXPECT_EQ(army->GetAIControl(12)->GetBrain(), before);
  // The attacked building was taken: the attacker is sent again, in the same
  // frame, to the nearest hostile building of the group.
  services.enemyBuildingSide = kAISide;
  army->ReassignBrains(*world->combat);
  const CBrain* resent = army->GetAIControl(12)->GetBrain();
  EXPECT_NE(resent, before);
  EXPECT_EQ(resent->GetInfo().Orders.Role, Role::kAttacker);
  EXPECT_EQ(resent->GetInfo().Assignment.Building, &services.enemy);
  // The whole attacked group turns friendly: the attackers defend and ask
  // for a post.
  services.enemySide = kAISide;
  army->ReassignBrains(*world->combat);
  const CBrainInfo& info = army->GetAIControl(12)->GetBrain()->GetInfo();
  EXPECT_EQ(info.Orders.Role, Role::kBuildingDefender);
  EXPECT_EQ(services.postHolder, 12);
  // The downed attacker is left as it was.
  EXPECT_EQ(army->GetAIControl(14)->GetBrain()->GetInfo().Orders.Role, Role::kAttacker);
}

TEST_F(AISquad, takes_its_posts_and_attacks_a_visible_enemy) {
  CTacticalCharacter& defender = Add(11, kAISide, {30, 0, 20});
  CTacticalCharacter& attacker = Add(12, kAISide, {20, 0, 20});
  CTacticalCharacter& enemy = Add(1, 0, {130, 0, 30});
  ASSERT_TRUE(army->AddControl(defender, *world->combat, Orders(Role::kBuildingDefender, 1), CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(attacker, *world->combat, Orders(Role::kAttacker, 9), CBrainAssignment()));
  // The brains receive just the address of this source, so it has to outlive the steps below.
  CWalkingBehaviours walking;
  army->GetAIControl(11)->GetBrain()->SetBehaviourSource(&walking);
  army->GetAIControl(12)->GetBrain()->SetBehaviourSource(&walking);

  bool attacked = false;
  // Runs at most 600 frames and stops at the first attack, so the positions and alert states
  // checked afterwards are those of that moment.
  for (int32_t frame = 0; frame < 30 * 20 && !attacked; ++frame) {
    Step();
    const CPlayerCommand& current = army->GetAIControl(12)->GetCurrentCommand();
    // The kind is tested first because parameter 0 is the target's id only for an attack command.
    attacked = current.GetKind() == CommandKind::kAttackPlayer && current.GetIntParam(0) == 1;
  }
  EXPECT_TRUE(attacked);
  EXPECT_LT((defender.GetPosition() - services.postPosition).Length(), 3.0f);
  EXPECT_EQ(defender.GetAlertState(), 1);
  EXPECT_EQ(attacker.GetAlertState(), 8);
  EXPECT_LT((attacker.GetPosition() - enemy.GetPosition()).Length(), 60.0f);
}

}  // namespace
}  // namespace Logic::KS

namespace Logic::KS {
namespace {

TEST(ThinkTimer, fires_at_least_every_three_tenths_and_clamps_long_waits_to_ten_seconds) {
  CBaseRandom random(4);
  CThinkTimer timer;
  // Slowness 0: every 0.3 s after an immediate first think.
  EXPECT_TRUE(timer.Advance(0.01f, 0.0f, random));
  EXPECT_FLOAT_EQ(timer.Interval, 0.3f);
  EXPECT_FALSE(timer.Advance(0.29f, 0.0f, random));
  // 0.29 + 0.02 = 0.31 s passes the interval of 0.3.
  EXPECT_TRUE(timer.Advance(0.02f, 0.0f, random));
  EXPECT_FLOAT_EQ(timer.LastInterval, 0.3f);
  // A long wait counts down from 10 at most.
  timer.Remaining = 50.0f;
  EXPECT_FALSE(timer.Advance(9.9f, 2.0f, random));
  // The wait of 50 was cut to 10, so 9.9 left 0.1 and this step of 0.2 fires.
  EXPECT_TRUE(timer.Advance(0.2f, 2.0f, random));
  EXPECT_GE(timer.Interval, 0.3f);
  EXPECT_LT(timer.Interval, 2.3f);
  // The 0.1 s by which the step overshot is not carried over: the countdown restarts with the full
  // new interval.
  EXPECT_EQ(timer.Remaining, timer.Interval);
}

TEST_F(AISquad, a_control_gives_its_first_behaviour_and_works_off_reveal_orders) {
  CTacticalCharacter& full = Add(11, kAISide, {30, 0, 20});
  CTacticalCharacter& empty = Add(12, kAISide, {40, 0, 20});
  Add(20, kAISide, {50, 0, 20});
  // The first loads a full magazine; the second's stays empty.
  CWorldCharacterInventory& inventory = characters[0]->GetInventory();
  // The magazine has to be full before AddControl, since the brain looks at it there when it
  // chooses between reloading and doing nothing.
  inventory.AddNewItem(tactical_fixtures::kAmmo9, false);
  ASSERT_TRUE(inventory.Reload());
  ASSERT_FALSE(inventory.IsMagazineBelow(0.999f));
  CNPCGroupOrders orders = Orders(Role::kSelfDefender, 1);
  // Each entry holds a group and the seconds it stays in the orders.
  orders.Reveal = {{1, 0.5f}, {7, 0.0f}};
  ASSERT_EQ(characters[0]->GetFireMode(), 0);
  ASSERT_TRUE(army->AddControl(full, *world->combat, orders, CBrainAssignment()));
  ASSERT_TRUE(army->AddControl(empty, *world->combat, orders, CBrainAssignment()));
  CPlayerControlAI& loaded = *army->GetAIControl(11);
  CPlayerControlAI& reloading = *army->GetAIControl(12);
  // A brain sets the fire mode to bursts (1), full magazine or not.
  EXPECT_EQ(characters[0]->GetFireMode(), 1);
  EXPECT_EQ(characters[1]->GetFireMode(), 1);
  EXPECT_EQ(loaded.GetBrain()->GetInfo().Current.BehaviourId, BehaviourId::kNone);
  // No frame has run yet, so this behaviour comes from AddControl itself. The short wait has to
  // precede the reload in the queue.
  const CBehaviour& reload = reloading.GetBrain()->GetInfo().Current;
  ASSERT_EQ(reload.BehaviourId, BehaviourId::kReload);
  EXPECT_EQ(reload.Priority, 5);
  ASSERT_EQ(reload.Commands.size(), 2u);
  EXPECT_EQ(reload.Commands[0].GetKind(), CommandKind::kWait);
  EXPECT_LT(reload.Commands[0].GetFloatParam(0), 1.0f);
  EXPECT_EQ(reload.Commands[1].GetKind(), CommandKind::kReload);

  // The entry of no time goes at once; the other lasts its half second.
  Step();
  EXPECT_EQ(loaded.GetBrain()->GetInfo().Orders.Reveal.size(), 1u);
  for (int32_t frame = 0; frame < 20; ++frame) Step();
  EXPECT_TRUE(loaded.GetBrain()->GetInfo().Orders.Reveal.empty());
}

// A reveal order shows the members of a group to the character as its own
// senses would, a sighting that belongs to nobody, which its AI knowledge
// takes in at its next think.
TEST_F(AISquad, reveal_orders_reach_the_senses_as_sightings_of_nobody) {
  CTacticalCharacter& soldier = Add(11, kAISide, {30, 0, 20});
  Add(1, 0, {60, 0, 20});
  CNPCGroupOrders orders = Orders(Role::kSelfDefender, 1);
  orders.Reveal = {{9, 5.0f}};
  ASSERT_TRUE(army->AddControl(soldier, *world->combat, orders, CBrainAssignment()));
  // A single army update is enough for the sighting to arrive in the perception knowledge.
  army->Update(ai_test::kSquadStep, *world->combat);
  const CKnowledgePlayer* seen = soldier.GetPerceptionKnowledge()->FindPlayer(1);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->observerId, -1);
  EXPECT_EQ(seen->visibility, 100.0f);
}

TEST_F(AISquad, a_control_without_a_brain_only_runs_its_queue) {
  CTacticalCharacter& named = Add(11, kAISide, {30, 0, 20});
  // AddControl succeeds for role 8 although no brain is made, so callers have to test GetBrain for
  // null before using it.
  ASSERT_TRUE(army->AddControl(named, *world->combat, Orders(8, 1), CBrainAssignment()));
  CPlayerControlAI& control = *army->GetAIControl(11);
  EXPECT_EQ(control.GetBrain(), nullptr);
  ASSERT_TRUE(control.QueueGoto({60, 0, 20}, 0, 1.5f));
  for (int32_t frame = 0; frame < 30 * 3; ++frame) Step();
  EXPECT_LT((named.GetPosition() - CMatVector3(60, 0, 20)).Length(), 3.0f);
  EXPECT_EQ(named.GetAlertState(), 1);
}

}  // namespace
}  // namespace Logic::KS

namespace Logic::KS {
namespace {

// Each test plants an approach by hand and updates one control at a time, so the outcome depends
// on ids, sides and priorities and not on real walking.
class AIMakeWay : public ::testing::Test, public ai_test::CSquadWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(Init()); }

  // A control of the side at the place, whose brain will not think in the
  // next frame.
  CPlayerControlAI& AddAI(int32_t id, int32_t side, const CMatVector3& at) {
    CTacticalCharacter& character = Add(id, side, at);
    // A fatal assertion can't be used here, as it returns without a value and this function
    // returns a reference.
    EXPECT_TRUE(
        army->AddControl(character, *world->combat, ai_test::Orders(Role::kSelfDefender, 1), CBrainAssignment()));
    CPlayerControlAI& control = *army->GetAIControl(id);
    control.GetThinkTimer().Remaining = 5.0f;
    // A new character's magazine is empty, so its brain would start with a reload of priority 5. A
    // brain at priority 4 already refuses to make way, and the test would then see no evasion.
    control.GetBrain()->GetInfo().Current = CBehaviour(1, BehaviourId::kNone);  // not the first reload
    return control;
  }

  static bool MakesWay(CPlayerControlAI& control) {
    return control.GetBrain()->GetInfo().Current.BehaviourId == BehaviourId::kEvadeOtherPlayer;
  }
};

TEST_F(AIMakeWay, of_two_equal_characters_walking_into_each_other_the_lower_id_makes_way) {
  CPlayerControlAI& low = AddAI(11, kAISide, {40, 0, 20});
  CPlayerControlAI& high = AddAI(12, kAISide, {44, 0, 20});
  // An approach is stored with the one being walked into and names the walker and its direction:
  // 12 comes from x = 44 towards smaller x, 11 from x = 40 towards larger.
  low.GetCharacter().GetMakeWay().AddApproach(12, CMatVector3(-1, 0, 0));
  high.GetCharacter().GetMakeWay().AddApproach(11, CMatVector3(1, 0, 0));
  // The higher id is updated first, while the lower one has not yet moved aside. Its refusal
  // therefore comes from the ids and not from a way that is already clear.
  high.Update(ai_test::kSquadStep, *world->combat);
  EXPECT_FALSE(MakesWay(high));
  low.Update(ai_test::kSquadStep, *world->combat);
  ASSERT_TRUE(MakesWay(low));
  const CBehaviour& evade = low.GetBrain()->GetInfo().Current;
  EXPECT_EQ(evade.Priority, 4);
  // Reacting to the approach also removes it, so the same request isn't answered twice.
  EXPECT_TRUE(low.GetCharacter().GetMakeWay().GetApproaches().empty());
  // The walk aside waits for the brain to issue it.
  ASSERT_EQ(evade.Commands.size(), 1u);
  EXPECT_EQ(evade.Commands[0].GetKind(), CommandKind::kGoto);
  EXPECT_EQ(evade.Commands[0].GetIntParam(0), 1);
}

TEST_F(AIMakeWay, never_for_a_hostile_or_a_lower_side_code_nor_past_a_busier_brain) {
  struct Case {
    const char* name;
    int32_t ownSide;
    int32_t otherSide;
    int32_t otherPriority;
    bool yields;
  };
  // The character under test has the lower id in every row, so the id rule alone would make it
  // yield each time. The first two rows show that the sides overrule it: 2 does not yield to the
  // hostile 0, nor to 3, whose code is higher than its own. In the third, 3 yields to 2.
  const Case cases[] = {
      {"hostile", 2, 0, 0, false},
      {"lower side code than the requester", 2, 3, 0, false},
      {"higher side code, not hostile", 3, 2, 0, true},
      {"same side, requester busier", 2, 2, 3, true},
  };
  int32_t id = 20;
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    CPlayerControlAI& self = AddAI(id, entry.ownSide, {30.0f + static_cast<float>(id), 0, 30});
    CPlayerControlAI& other = AddAI(id + 1, entry.otherSide, {34.0f + static_cast<float>(id), 0, 30});
    // The priority has to be set after AddAI, which replaces the current behaviour.
    other.GetBrain()->GetInfo().Current.Priority = entry.otherPriority;
    self.GetCharacter().GetMakeWay().AddApproach(static_cast<uint32_t>(id + 1), CMatVector3(1, 0, 0));
    self.Update(ai_test::kSquadStep, *world->combat);
    EXPECT_EQ(MakesWay(self), entry.yields);
    id += 2;
  }
  // A brain already at priority 4 keeps its behaviour.
  CPlayerControlAI& busy = AddAI(40, kAISide, {60, 0, 40});
  AddAI(41, kAISide, {64, 0, 40});
  busy.GetBrain()->GetInfo().Current.Priority = 4;
  busy.GetCharacter().GetMakeWay().AddApproach(41, CMatVector3(1, 0, 0));
  busy.Update(ai_test::kSquadStep, *world->combat);
  EXPECT_FALSE(MakesWay(busy));
}

}  // namespace
}  // namespace Logic::KS
