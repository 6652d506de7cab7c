/*
 * Follows orders through the control queue: a request becomes a numbered command, waits in the
 * queue, and Update later dispatches it to the player as an action. Cases queue orders, step
 * frames of 0.1 and then compare the queue, the current command and what the probe player
 * recorded. Append mode decides whether a new order joins the waiting ones or replaces them, so
 * many cases set it first. The last cases save the control to bytes and load it into a second
 * player, with intact and with damaged records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/tactical/armament_action.h"
#include "rules/tactical/goto_action.h"
#include "rules/tactical/attack_actions.h"
#include "rules/tactical/fire_mode_action.h"
#include "rules/tactical/guard_action.h"
#include "rules/tactical/player_control_queue.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CPlayerCommand;
using Logic::KS::CPlayerControlQueue;
namespace Kind = Logic::KS::CommandKind;
namespace Action = Logic::KS::ActionType;

class PlayerControlQueue : public ::testing::Test {
 protected:
  // The control gets the player and the combat here, so probes and player must be declared before
  // it in the class.
  PlayerControlQueue()
      : player(probes.Add(1, 0, {0.0f, 0.0f, 0.0f})), control(&player, probes.world.combat.get(), false) {}

  std::vector<int32_t> QueuedKinds() const {
    std::vector<int32_t> kinds;
    for (const CPlayerCommand& command : control.GetQueue()) kinds.push_back(command.GetKind());
    return kinds;
  }

  void Step() { control.Update(0.1f, *probes.world.combat); }

  void LoadAmmunition(int16_t amount) {
    Logic::KS::CItemSlot rounds;
    rounds.SetFromCatalogue(probes.world.catalogue, tactical_fixtures::kAmmo9, amount);
    // Writes the zero by hand, so the slot has ammunition of this type with nothing left, whatever
    // the catalogue call makes of an amount of zero.
    if (amount == 0) rounds.amount = 0;
    player.GetWorldCharacter().GetInventory().SetSlot(8, -1, rounds);
  }

  std::vector<uint8_t> Save() {
    CBaseMemoryStreamOut out;
    // Expects success here, so a failed save is reported at once and not as a puzzling difference
    // in bytes.
    EXPECT_TRUE(control.Save(out));
    return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  }

  tactical_test::CProbeWorld probes;
  tactical_test::CProbePlayer& player;
  CPlayerControlQueue control;
};

TEST_F(PlayerControlQueue, replace_mode_drops_waiting_commands_but_keeps_changes_of_armament) {
  control.RequestChangeArmament();
  control.QueueGoto({1.0f, 0.0f, 1.0f}, 0, 1.0f);
  control.QueueWait(1.0f);
  // The wait replaced the goto, but the change of armament ahead of them stayed.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{Kind::kChangeArmament, Kind::kWait}));
  // Numbers are not given back: the dropped goto used up 2, so the wait has 3.
  EXPECT_EQ(control.GetSequenceCounter(), 3);
  EXPECT_EQ(control.GetQueue().back().GetSequence(), 3);

  // A second request finds the first and changes nothing.
  control.RequestChangeArmament();
  EXPECT_EQ(control.GetSequenceCounter(), 3);

  // The change of armament cannot be undone; the wait can.
  EXPECT_TRUE(control.UndoLastCommand());
  // Undo looks at the last command alone; once that is the change of armament, it refuses and
  // removes nothing.
  EXPECT_FALSE(control.UndoLastCommand());
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{Kind::kChangeArmament}));
}

TEST_F(PlayerControlQueue, append_mode_holds_eight_entries_counting_repeated_attacks_once) {
  // A filled magazine keeps reloads from being put before the attacks, which would upset the
  // counts below.
  LoadAmmunition(30);
  control.SetAppendMode(true);
  // Eight equal attacks in a row count as one entry, so seven waits still fit: 15 commands make 8
  // entries.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(control.QueueAttackPlayer(7, 1));
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(control.QueueWait(static_cast<float>(i)));
  EXPECT_EQ(Logic::KS::CountQueueEntries(control.GetQueue()), 8);

  CPlayerCommand ninth = CPlayerCommand::MakeReload();
  EXPECT_FALSE(control.QueueCommand(ninth));
  // The refused command was numbered all the same: 15 are queued and it got 16.
  EXPECT_EQ(ninth.GetSequence(), 16);
  EXPECT_EQ(control.GetQueue().size(), 15u);
  // The named request functions pass the refusal on to their caller.
  EXPECT_FALSE(control.QueueStanceUp());
}

TEST_F(PlayerControlQueue, empty_magazine_puts_a_reload_before_the_attack) {
  LoadAmmunition(0);
  control.QueueWait(3.0f);
  EXPECT_TRUE(control.QueueAttackPlayer(7, 2));
  // The order replaced the wait as usual, yet the reload and the attack are both there, so the
  // attack did not drop the reload queued just before it.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{Kind::kReload, Kind::kAttackPlayer}));
  // Whatever the queue does to keep the pair together, the caller's mode is the same afterwards;
  // the check after the second attack shows this for append mode.
  EXPECT_FALSE(control.GetAppendMode());

  // A queued reload is not doubled.
  control.SetAppendMode(true);
  EXPECT_TRUE(control.QueueAttack({1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{Kind::kReload, Kind::kAttackPlayer, Kind::kAttack}));
  EXPECT_TRUE(control.GetAppendMode());
}

TEST_F(PlayerControlQueue, melee_from_a_low_stance_first_rises) {
  player.stance = 1;
  control.QueueMeleeAttack(7, 3);
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{Kind::kTakeStance, Kind::kMeleeAttack}));
  // The added command asks for stance 2, the lowest shown here from which the blow needs no
  // rising.
  EXPECT_EQ(control.GetQueue().front().GetIntParam(0), 2);
  player.stance = 2;
  control.QueueMeleeAttack(7, 3);
  // From stance 2 the blow is queued alone, and it replaces the pair left by the first order.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{Kind::kMeleeAttack}));
}

TEST_F(PlayerControlQueue, running_reload_survives_an_attack_order) {
  LoadAmmunition(30);
  control.QueueReload();
  Step();
  ASSERT_EQ(player.GetActionTypeCode(), Action::kReload);
  // While busy, the probe does not let the control go on to the next command.
  player.busy = true;
  control.QueueAttackPlayer(7, 1);
  EXPECT_TRUE(player.HasAction());
  // An attack order leaves a running reload alone: the action is still there and no interrupt was
  // recorded.
  EXPECT_TRUE(player.interrupts.empty());
  Step();
  // The player already learns the kind of the waiting attack, while the current command remains
  // the reload until the player is free.
  EXPECT_EQ(player.commandKind, Kind::kAttackPlayer);
  EXPECT_EQ(control.GetCurrentCommand().GetKind(), Kind::kReload);
  player.busy = false;
  Step();
  EXPECT_EQ(player.GetActionTypeCode(), Action::kAttack);

  // Any other order interrupts the attack.
  control.QueueWait(1.0f);
  // The order itself ends the attack, before another frame is stepped.
  EXPECT_FALSE(player.HasAction());
  EXPECT_EQ(player.interrupts, std::vector<int32_t>{0});
}

TEST_F(PlayerControlQueue, update_dispatches_one_command_a_frame_and_holds_linked_ones) {
  control.SetAppendMode(true);
  control.QueueStanceDown();
  control.QueueWait(1.0f);
  // Holds the command with sequence 1. The wait behind it is not held, but it may not overtake, so
  // three frames start nothing.
  control.SetCommandWaiting(1, true);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(player.actionsSet, 0);
  EXPECT_FALSE(control.IsCommandDue(2));
  // Due means next in line, whether held or not: command 1 is due while it waits, and command 2 is
  // not.
  EXPECT_TRUE(control.IsCommandDue(1));
  control.SetCommandWaiting(1, false);
  Step();
  // Releasing the front command starts just that one in this frame; the wait follows in the next.
  EXPECT_EQ(player.actionsSet, 1);
  EXPECT_EQ(control.GetCurrentCommand().GetKind(), Kind::kStanceDown);
  Step();
  EXPECT_EQ(control.GetCurrentCommand().GetKind(), Kind::kWait);
  Step();
  // With the queue used up, the next frame puts the empty command with sequence -1 in place of the
  // wait.
  EXPECT_EQ(control.GetCurrentCommand().GetSequence(), -1);
  EXPECT_EQ(player.commandKind, Kind::kNone);
}

TEST_F(PlayerControlQueue, idle_aiming_character_gets_a_guard_each_ready_frame) {
  player.scope = true;
  Step();
  // The counter has moved although the case queued nothing: the control gives orders of its own to
  // an idle character that is aiming.
  EXPECT_EQ(control.GetSequenceCounter(), 2);
  Step();
  EXPECT_EQ(player.GetActionTypeCode(), Action::kGuard);
  EXPECT_EQ(control.GetCurrentCommand().GetKind(), Kind::kGuard);
  Step();
  // Two more frames raise the counter by two, so a guard that is already running does not stop the
  // next one from being queued.
  EXPECT_EQ(control.GetSequenceCounter(), 4);

  control.ToggleAiming();
  // Toggling takes effect at once, without a frame: aiming, the guard action and the queued guards
  // all end together.
  EXPECT_FALSE(player.scope);
  EXPECT_FALSE(player.HasAction());
  EXPECT_TRUE(control.GetQueue().empty());
}

TEST_F(PlayerControlQueue, character_that_cannot_act_loses_its_queue) {
  control.QueueWait(1.0f);
  player.canAct = false;
  Step();
  // The queue is emptied and not held back, so the old order would not start if the character
  // could act again.
  EXPECT_TRUE(control.GetQueue().empty());
  EXPECT_EQ(player.actionsSet, 0);
}

// The stance, rotate, wait, beg, outfit, armament, reload, walking and
// guard kinds make real actions (their own tests).
TEST_F(PlayerControlQueue, dispatcher_maps_each_kind_to_its_action) {
  // Pairs a command with the type code of the action it should produce. The codes are written as
  // numbers, so renumbering the action types fails here.
  struct Case {
    CPlayerCommand command;
    int32_t typeCode;
  };
  const std::vector<Case> cases = {
      {CPlayerCommand::MakeDisarm(3), 15},
      {CPlayerCommand::MakeThrowGrenade({}, {1.0f, 0.0f, 1.0f}, 0.5f), 19},
      {CPlayerCommand::MakePlantExplosives(3, 1), 17},
      {CPlayerCommand::MakeTriggerRemote(), 18},
      {CPlayerCommand::MakePlantMine({1.0f, 0.0f, 1.0f}), 16},
  };
  for (const Case& entry : cases) {
    // Adds the command kind to failure messages, as all rows share the same checks.
    SCOPED_TRACE(entry.command.GetKind());
    control.Dispatch(entry.command);
    ASSERT_NE(player.Pending(), nullptr);
    EXPECT_EQ(player.Pending()->GetTypeCode(), entry.typeCode);
    // The action keeps the command it was made from, so its parameters are still at hand when it
    // runs.
    EXPECT_EQ(player.Pending()->GetCommand().GetKind(), entry.command.GetKind());
    EXPECT_EQ(player.action->Run(0.1f, nullptr, {}), Logic::KS::ActionResult::kFailed);
    // Dispatch makes the command current even though its action fails in its first run.
    EXPECT_EQ(control.GetCurrentCommand().GetKind(), entry.command.GetKind());
  }
  // This command is built directly from a kind, with the sequence -1 that unqueued commands have.
  control.Dispatch(CPlayerCommand(-1, Kind::kGuard));
  ASSERT_NE(dynamic_cast<Logic::KS::CPlayerActionGuard*>(player.action.get()), nullptr);
  EXPECT_EQ(player.GetActionTypeCode(), Logic::KS::ActionType::kGuard);
  control.Dispatch(CPlayerCommand::MakeGoto({1.0f, 0.0f, 2.0f}, 1, 1.5f));
  const auto* walk = dynamic_cast<Logic::KS::CPlayerActionGoto*>(player.action.get());
  // The type is asserted before the fields are read, as the cast yields null for another action
  // class.
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->GetTargetPoint(), CMatVector3(1.0f, 0.0f, 2.0f));
  EXPECT_EQ(walk->GetVariant(), 1);
  EXPECT_FLOAT_EQ(walk->GetRadius(), 1.5f);
  control.Dispatch(CPlayerCommand::MakeIntercept(3, 2, 1.0f));
  const auto* chase = dynamic_cast<Logic::KS::CPlayerActionIntercept*>(player.action.get());
  ASSERT_NE(chase, nullptr);
  EXPECT_EQ(chase->GetTargetCharacterId(), 3);
  EXPECT_EQ(chase->GetVariant(), 2);
  // The door, container, trade, talk and call-help kinds make their own
  // actions with the command's ids.
  const std::vector<Case> own = {
      {CPlayerCommand(-1, Kind::kCallHelp), 9},
      {CPlayerCommand::MakeAccessContainer(3), 3},
      {CPlayerCommand::MakeTrade(5), 11},
      {CPlayerCommand::MakeCommunicate(5), 10},
      {CPlayerCommand::MakeHandleDoor(3, 2), 20},
      {CPlayerCommand::MakeMeleeAttack(3, 1), 6},
      {CPlayerCommand::MakeAttackRepeated(3, 1), 6},
      {CPlayerCommand::MakeHeal(3), 13},
      {CPlayerCommand::MakeRepair(3), 14},
      {CPlayerCommand::MakeAttackPlayer(3, 1), 6},
  };
  for (const Case& entry : own) {
    SCOPED_TRACE(entry.command.GetKind());
    control.Dispatch(entry.command);
    ASSERT_TRUE(player.HasAction());
    // A null Pending tells these actions apart from those of the first table; the type code alone
    // would not.
    EXPECT_EQ(player.Pending(), nullptr);
    EXPECT_EQ(player.action->GetTypeCode(), entry.typeCode);
    // Calling for help has no target; in the other rows the first integer parameter is the id that
    // the action must take over.
    if (entry.command.GetKind() != Kind::kCallHelp) {
      EXPECT_EQ(player.action->GetTargetId(), entry.command.GetIntParam(0));
    }
  }
  control.Dispatch(CPlayerCommand::MakeAttack({1.0f, 0.0f, 1.0f}));
  const auto* attack = dynamic_cast<Logic::KS::CPlayerActionAttack*>(player.action.get());
  ASSERT_NE(attack, nullptr);
  // An attack on a place has a point instead of a character id, so it is checked apart from the
  // table.
  EXPECT_EQ(attack->GetTargetPoint(), CMatVector3(1.0f, 0.0f, 1.0f));
  control.Dispatch(CPlayerCommand::MakeSetFireMode(2));
  const auto* mode = dynamic_cast<Logic::KS::CPlayerActionSetFireMode*>(player.action.get());
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->GetFireMode(), 2);
  control.Dispatch(CPlayerCommand::MakeHandleDoor(3, 2));
  EXPECT_EQ(player.action->GetVariant(), 2);
  // Without a weapon in hand the armament code is 4.
  control.Dispatch(CPlayerCommand::MakeChangeArmament());
  ASSERT_NE(dynamic_cast<Logic::KS::CPlayerActionChangeArmament*>(player.action.get()), nullptr);
  // The unchecked cast is valid because the assertion above has confirmed the type.
  EXPECT_EQ(static_cast<Logic::KS::CPlayerActionChangeArmament*>(player.action.get())->GetWantedArmament(), 4);

  // No command leaves the running action; death runs at once.
  const int32_t before = player.actionsSet;
  control.Dispatch(CPlayerCommand(0, Kind::kNone));
  // Death carries a place in point 0 and a value in integer 0. Both go straight to the player, so
  // no action is set and the count of actions stays the same.
  CPlayerCommand die(-1, Kind::kDie);
  die.SetPointParam(0, {3.0f, 0.0f, 4.0f});
  die.SetIntParam(0, 9);
  control.Dispatch(die);
  EXPECT_EQ(player.actionsSet, before);
  EXPECT_TRUE(player.HasAction());
  EXPECT_EQ(player.killedValue, 9);
  EXPECT_FLOAT_EQ(player.killedAt.z, 4.0f);
}

TEST_F(PlayerControlQueue, armament_code_is_the_weapon_class_in_hand) {
  Logic::KS::CItemSlot rifle;
  rifle.SetFromCatalogue(probes.world.catalogue, tactical_fixtures::kRifle, 1);
  // With the rifle in slot 0 the wanted armament is 1; the same command with empty hands gives 4.
  player.GetWorldCharacter().GetInventory().SetSlot(0, -1, rifle);
  control.Dispatch(CPlayerCommand::MakeChangeArmament());
  ASSERT_NE(dynamic_cast<Logic::KS::CPlayerActionChangeArmament*>(player.action.get()), nullptr);
  EXPECT_EQ(static_cast<Logic::KS::CPlayerActionChangeArmament*>(player.action.get())->GetWantedArmament(), 1);
}

TEST_F(PlayerControlQueue, record_round_trip_is_byte_exact_and_recreates_the_action) {
  control.QueueGoto({5.0f, 0.0f, 5.0f}, 1, 1.5f);
  // Makes the goto the current command, so the record holds a running command as well as queued
  // ones.
  Step();
  control.SetAppendMode(true);
  control.QueueWait(2.0f);
  control.QueueSetFireMode(1);
  control.SetPendingRemoval(true);
  const std::vector<uint8_t> bytes = Save();
  // Six header bytes, a 4-byte and a 1-byte field, 73 for the current command, a 4-byte count and
  // 73 for each of the two queued commands: 234 bytes. Each 73 is a complete command record, a
  // 6-byte header and a 67-byte body.
  ASSERT_EQ(bytes.size(), 6u + 4u + 1u + 73u + 4u + 2u * 73u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{'l', 't', 'c', 'p', 1, 0}));

  // Loading into a second player shows that the action is made anew from the record and not left
  // over from the first.
  tactical_test::CProbePlayer& other = probes.Add(2, 0, {});
  CPlayerControlQueue loaded(&other, probes.world.combat.get(), false);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(loaded.Load(in));
  // No frame is stepped after the load, so Load itself has started the action of the current
  // command.
  EXPECT_EQ(other.GetActionTypeCode(), Action::kMove);
  EXPECT_EQ(loaded.GetCurrentCommand().GetKind(), Kind::kGoto);
  ASSERT_EQ(loaded.GetQueue().size(), 2u);
  // Queued commands keep their saved numbers; number 1 went to the goto that is now current.
  EXPECT_EQ(loaded.GetQueue()[0].GetSequence(), 2);
  EXPECT_EQ(loaded.GetQueue()[1].GetSequence(), 3);
  EXPECT_TRUE(loaded.IsPendingRemoval());
  CBaseMemoryStreamOut again;
  ASSERT_TRUE(loaded.Save(again));
  // Saving again must give equal bytes, which also covers fields that have no check of their own
  // here.
  EXPECT_EQ(std::vector<uint8_t>(again.GetBuffer(), again.GetBuffer() + again.GetPosition()), bytes);
}

TEST_F(PlayerControlQueue, loading_a_ladder_command_does_not_start_it_again) {
  control.QueueUseLadder(4);
  Step();
  control.SetAppendMode(true);
  control.QueueGoto({1.0f, 0.0f, 1.0f}, 0, 2.0f);
  const std::vector<uint8_t> bytes = Save();

  tactical_test::CProbePlayer& other = probes.Add(2, 0, {});
  CPlayerControlQueue loaded(&other, probes.world.combat.get(), false);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(loaded.Load(in));
  EXPECT_EQ(loaded.GetCurrentCommand().GetKind(), Kind::kUseLadder);
  // Unlike a goto, the ladder command comes back as the current command without an action being
  // set for it.
  EXPECT_EQ(other.actionsSet, 0);
  EXPECT_EQ(loaded.GetQueue().size(), 1u);
  // The counter is restored as well, so new orders continue the numbering and do not repeat
  // numbers from the record.
  EXPECT_EQ(loaded.GetSequenceCounter(), control.GetSequenceCounter());
}

TEST_F(PlayerControlQueue, corrupt_records_fail_and_leave_the_control_as_it_was) {
  control.SetAppendMode(true);
  // Eight waits fill the queue to its limit, so one more entry is too many.
  for (int i = 0; i < 8; ++i) control.QueueWait(static_cast<float>(i));
  std::vector<uint8_t> full = Save();
  // A ninth distinct entry appended behind the eight.
  std::vector<uint8_t> nine = full;
  // Offset 84 is the low byte of the queue count, raised here from 8 to 9.
  nine[6 + 4 + 1 + 73] = 9;
  {
    CBaseMemoryStreamOut out;
    CPlayerCommand extra = CPlayerCommand::MakeReload();
    extra.Save(out);
    // The count of 9 is matched by a ninth complete record, so the entry limit is the one thing
    // left to make this load fail.
    nine.insert(nine.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  }
  std::vector<uint8_t> badNested = full;
  // Offset 161 is the first tag byte of the second queued command. The first one still reads
  // correctly, so the failure comes with the queue partly read.
  badNested[6 + 4 + 1 + 73 + 4 + 73] = 'x';
  std::vector<uint8_t> hugeCount = full;
  // Changes the highest byte of the count, which turns 8 into 2130706440, far more commands than
  // the record has bytes for.
  hugeCount[6 + 4 + 1 + 73 + 3] = 0x7f;
  // Ends the data inside the last queued command, 5 bytes before its end.
  std::vector<uint8_t> truncated(full.begin(), full.end() - 5);

  for (std::vector<uint8_t>* input : {&nine, &badNested, &hugeCount, &truncated}) {
    tactical_test::CProbePlayer& other = probes.Add(static_cast<int32_t>(10 + (input - &nine)), 0, {});
    CPlayerControlQueue loaded(&other, probes.world.combat.get(), false);
    // Gives the target a state to lose: after the failed load its single command and its counter
    // of 1 must still be there.
    loaded.QueueStanceUp();
    CBaseMemoryStreamIn in(input->data(), static_cast<uint32_t>(input->size()), false, false);
    EXPECT_FALSE(loaded.Load(in));
    EXPECT_EQ(loaded.GetQueue().size(), 1u);
    EXPECT_EQ(loaded.GetSequenceCounter(), 1);
    EXPECT_EQ(other.actionsSet, 0);
  }
}

}  // namespace
