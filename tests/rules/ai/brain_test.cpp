/*
 * Tests the machinery that the kinds of brain share: how a candidate behaviour replaces the
 * current one, how its commands are issued one by one, and how a change of alert state affects it.
 * Factories and name tables are checked role by role. The last part writes brain records as raw
 * bytes and loads them, covering both accepted versions and records that must be refused. The
 * behaviour tests drive a brain through fakes, and clearing the fake queue stands for the
 * character finishing its command.
 */
#include "rules/ai/brain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_out.h"
#include "rules/ai/brain_kinds.h"
#include "tests/rules/ai/brain_fakes.h"

namespace Logic::KS {
namespace {

using ai_test::CFakeBrainControl;
using ai_test::CRecordingBehaviours;
using ai_test::OrdersOf;

// The brain gets pointers to the control and the behaviour source, so it is declared last and
// destroyed first. No building or post is assigned.
struct BrainWorld {
  explicit BrainWorld(int32_t role = Role::kSelfDefender) {
    brain = CreateBrain(CBrainInfo(&control, OrdersOf(role), CBrainAssignment()));
    brain->SetBehaviourSource(&behaviours);
  }
  CFakeBrainControl control;
  CRecordingBehaviours behaviours;
  std::unique_ptr<CBrain> brain;
};

TEST(Brain, a_candidate_needs_a_strictly_higher_priority_commands_and_an_interruptible_action) {
  BrainWorld world;
  CBrain& brain = *world.brain;
  // Only these two functions return a command; an offer of any other one comes back empty.
  world.behaviours.yielding = {BehaviourFn::kFlee, BehaviourFn::kBeg};
  // No commands: refused, though the function ran.
  EXPECT_FALSE(brain.TryBehaviour(2, BehaviourFn::kLookAtNoise, nullptr));
  // A new brain's current priority is 0, so 2 is enough.
  ASSERT_TRUE(brain.TryBehaviour(2, BehaviourFn::kFlee, nullptr));
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kFlee);
  EXPECT_EQ(brain.GetInfo().Current.Priority, 2);
  // Equal priority: refused before the function runs.
  EXPECT_FALSE(brain.TryBehaviour(2, BehaviourFn::kBeg, nullptr));
  // The log is the proof: the look was run and found empty, while the beg at equal priority never
  // reached the source.
  EXPECT_EQ(world.behaviours.offers, (std::vector<std::string>{"2 LookAtNoise", "2 Flee"}));
  // One more: replaces it, interrupting the action and dropping the queue.
  world.control.queue.push_back(CPlayerCommand::MakeWait(1.0f));
  // 0 is the highest action priority that an interrupt of strength 0 can still drop, so this is
  // the edge of what gives way.
  world.control.player.actionPriority = 0;
  // Taken as a baseline, because the flee accepted earlier may already have cancelled the queue.
  const int32_t cancels = world.control.cancels;
  ASSERT_TRUE(brain.TryBehaviour(3, BehaviourFn::kBeg, nullptr));
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kBeg);
  EXPECT_EQ(world.control.player.actionPriority, -1);
  EXPECT_EQ(world.control.cancels, cancels + 1);
  // An action that refuses priority 0 keeps the behaviour.
  world.control.player.actionPriority = 2;
  // Priority 4 beats the current 3, so only the action of priority 2 can be the reason for the
  // refusal.
  EXPECT_FALSE(brain.TryBehaviour(4, BehaviourFn::kFlee, nullptr));
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kBeg);
  // A behaviour begun in a more alarmed state is kept while the alarm is lower.
  world.control.player.actionPriority = -1;
  // The action has been removed and 5 beats 3, which leaves the alert states, 4 against 3, as the
  // only obstacle.
  brain.GetInfo().Current.AlertState = 4;
  world.control.player.alertState = 3;
  EXPECT_FALSE(brain.TryBehaviour(5, BehaviourFn::kFlee, nullptr));
}

// Commands go out only while the control's queue is empty. Running out of commands does not end a
// behaviour by itself; an update on a ready character does.
TEST(Brain, issues_one_command_at_a_time_and_clears_a_finished_behaviour_when_ready) {
  BrainWorld world(Role::kCivilian);
  CBrain& brain = *world.brain;
  CBehaviour three = brain.GetInfo().MakeBehaviour(BehaviourId::kFlee);
  three.Commands = {CPlayerCommand::MakeWait(1.0f), CPlayerCommand::MakeReload(), CPlayerCommand::MakeBeg(2.0f)};
  // Far above what a calm civilian offers, so no offer can take its place during the updates
  // below.
  three.Priority = 9;
  brain.GetInfo().Current = three;
  brain.IssueNextCommand();
  brain.IssueNextCommand();  // the queue still holds the first
  EXPECT_EQ(world.control.queued, (std::vector<int32_t>{CommandKind::kWait}));
  // Plays the part of the character completing the command, which lets the next one through.
  world.control.queue.clear();
  brain.IssueNextCommand();
  world.control.queue.clear();
  brain.IssueNextCommand();
  world.control.queue.clear();
  EXPECT_EQ(world.control.queued, (std::vector<int32_t>{CommandKind::kWait, CommandKind::kReload, CommandKind::kBeg}));
  // The third command has gone out and the queue is empty, yet the behaviour is still current
  // because no update has run.
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kFlee);
  // Not ready: the finished behaviour stays and blocks priority 2 offers.
  world.control.player.ready = false;
  brain.Update(0.5f);
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kFlee);
  world.control.player.ready = true;
  // Nothing yields in this world, so after the clearing no new behaviour moves in, and the empty
  // state with priority 0 can be seen.
  brain.Update(0.5f);
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kNone);
  EXPECT_EQ(brain.GetInfo().Current.Priority, 0);
}

TEST(Brain, a_rising_alarm_resets_the_behaviour_before_the_new_state_offers_and_a_falling_one_does_not) {
  BrainWorld world(Role::kCivilian);
  CBrain& brain = *world.brain;
  CFakeBrainControl& control = world.control;
  CBehaviour running = brain.GetInfo().MakeBehaviour(BehaviourId::kBeg);
  running.Commands = {CPlayerCommand::MakeWait(1.0f)};
  // Higher than the look at 1 offered in state 2. Without a reset on the rising alarm the look
  // would be refused, so its acceptance shows that the reset came first.
  running.Priority = 4;
  brain.GetInfo().Current = running;
  // A hostile heard at visibility 20: alert state 2 (HeardSth).
  CAIKnownPlayer heard;
  heard.Side = 2;
  heard.Visibility = 20.0f;
  heard.Age = 0.5f;
  control.knowledge.players = {heard};
  world.behaviours.yielding = {BehaviourFn::kLookAtNoise};
  // A single update does the whole sequence: it reads the evidence, raises the state, resets the
  // running behaviour and dispatches the offers of the new state.
  brain.Update(0.5f);
  EXPECT_EQ(brain.GetAlertState(), 2);
  // Reset for the rise, and again by the accepted offer.
  EXPECT_EQ(control.cancels, 2);
  EXPECT_EQ(world.behaviours.offers, (std::vector<std::string>{"1 LookAtNoise 0 (0 0 0) 0.1 5 0"}));
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kLookAtNoise);
  EXPECT_EQ(brain.GetInfo().Current.AlertState, 2);
  // The evidence goes; after the civilian's 3 s the state falls to 1, and
  // the state-2 behaviour runs on: nothing of state 1 is accepted.
  control.knowledge.players.clear();
  // Keeps the behaviour from being cleared as finished, so that only the falling alarm could end
  // it.
  control.player.ready = false;
  // Leaves only what the second update asks for in the log.
  world.behaviours.offers.clear();
  world.behaviours.yielding = {BehaviourFn::kBeg};
  // 3.5 is longer than the 3 seconds the civilian holds the state, so one step is enough for the
  // fall.
  brain.Update(3.5f);
  EXPECT_EQ(brain.GetAlertState(), 1);
  EXPECT_EQ(brain.GetInfo().Current.BehaviourId, BehaviourId::kLookAtNoise);
  // Still the two cancels of the rise: the fall neither reset the behaviour nor accepted another.
  EXPECT_EQ(control.cancels, 2);
  // The offers of state 1 are refused before their functions run.
  EXPECT_EQ(world.behaviours.offers, (std::vector<std::string>{"AdvanceWaypoint"}));
}

TEST(Brain, factories_follow_the_role_table_and_names_are_canonical) {
  CFakeBrainControl control;
  // Plain function pointers are enough, since the lambdas below capture nothing. Each asks by
  // dynamic_cast whether the object is of the expected class.
  struct Case {
    int32_t role;
    bool (*isKind)(const CBrain*);
    bool (*isManager)(const CAlertManager*);
  };
  // The pairing is not one to one: roles 1, 2 and 3 have different brains but share one class of
  // alert manager, while roles 5 and 6 share both.
  const Case cases[] = {
      {0, [](const CBrain* b) { return dynamic_cast<const CBrainBuildingAttacker*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerBuildingAttacker*>(m) != nullptr; }},
      {1, [](const CBrain* b) { return dynamic_cast<const CBrainBuildingDefender*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerBuildingDefender*>(m) != nullptr; }},
      {2, [](const CBrain* b) { return dynamic_cast<const CBrainDefaultDefender*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerBuildingDefender*>(m) != nullptr; }},
      {3, [](const CBrain* b) { return dynamic_cast<const CBrainSelfDefender*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerBuildingDefender*>(m) != nullptr; }},
      {4, [](const CBrain* b) { return dynamic_cast<const CBrainWanderer*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerWanderer*>(m) != nullptr; }},
      {5, [](const CBrain* b) { return dynamic_cast<const CBrainCivilian*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerCivilian*>(m) != nullptr; }},
      {6, [](const CBrain* b) { return dynamic_cast<const CBrainCivilian*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerCivilian*>(m) != nullptr; }},
      {7, [](const CBrain* b) { return dynamic_cast<const CBrainChild*>(b) != nullptr; },
       [](const CAlertManager* m) { return dynamic_cast<const CAlertManagerChild*>(m) != nullptr; }},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.role);
    const auto brain = CreateBrain(CBrainInfo(&control, OrdersOf(entry.role), CBrainAssignment()));
    // An assertion, because the checks that follow dereference the brain.
    ASSERT_NE(brain, nullptr);
    EXPECT_TRUE(entry.isKind(brain.get()));
    EXPECT_TRUE(entry.isManager(brain->GetAlertManager()));
    EXPECT_EQ(brain->GetAlertManager()->GetState(), 1);
    EXPECT_EQ(brain->GetInfo().Current.AlertState, 1);
    // Id 24 means no behaviour yet: the last id with a name is 23, and asking for the name of 24
    // gives null.
    EXPECT_EQ(brain->GetInfo().Current.BehaviourId, 24);
  }
  // Role 8 is the first past the table. Both factories answer with null, so a caller has to check
  // before using the result.
  EXPECT_EQ(CreateBrain(CBrainInfo(&control, OrdersOf(8), CBrainAssignment())), nullptr);
  EXPECT_EQ(CreateAlertManager(8), nullptr);
  // The text is compared letter by letter, so these spellings are fixed: changing a name in the
  // table breaks the test.
  EXPECT_STREQ(GetRoleName(1), "BuldingDefender");
  EXPECT_STREQ(GetBehaviourName(8), "Run To/From");
  EXPECT_STREQ(GetBehaviourName(23), "EvadeOtherPlayer");
  EXPECT_EQ(GetBehaviourName(24), nullptr);
  EXPECT_STREQ(GetAlertStateName(7), "KnowsEnemyOutRange");
  EXPECT_EQ(GetAlertStateName(9), nullptr);
}

TEST(Brain, states_six_and_seven_dispatch_crossed) {
  BrainWorld world(Role::kChild);
  // Nothing yields, so the flee at 2 is not kept and both calls are logged in the order they were
  // made.
  world.brain->DispatchAlertState(6);
  world.brain->DispatchAlertState(7);
  // 9 and 0 lie just outside the states 1 to 8; they must add no offer and do no harm.
  world.brain->DispatchAlertState(9);
  world.brain->DispatchAlertState(0);
  EXPECT_EQ(world.behaviours.offers, (std::vector<std::string>{"2 Flee", "5 Flee"}));
}

// A 'brnf' record written by hand: header, then the body of the version.
std::vector<uint8_t> BrainRecord(uint16_t version, std::vector<int32_t> values,
                                 const std::vector<CPlayerCommand>& commands, bool badTag = false) {
  // Writes the tag and version, 6 bytes, then the integers as given. Version 2 takes five integers
  // and version 1 four, with the command count last in both. That count is not compared with the
  // commands passed in, so a test can make the two disagree.
  CBaseMemoryStreamOut out;
  const uint32_t tag = badTag ? FileTag::kPlayerControl : FileTag::kBrainInfo;
  StreamWriteU32(out, tag);
  StreamWriteU16(out, version);
  for (int32_t value : values) StreamWriteI32(out, value);
  // Copies each command, since the vector is const and Save is called on the copy.
  for (CPlayerCommand command : commands) command.Save(out);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

bool LoadInfo(CBrainInfo& info, const std::vector<uint8_t>& bytes) {
  // The stream gets the exact size of the vector, so a record that is cut short runs out of data
  // while loading.
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return info.Load(in);
}

TEST(BrainInfo, saves_and_loads_the_route_index_and_current_behaviour) {
  CFakeBrainControl control;
  CBrainInfo saved(&control, OrdersOf(1), CBrainAssignment());
  saved.WaypointIndex = 3;
  // The first argument is the alert state in which the behaviour began; the test expects the 6
  // back after loading.
  saved.Current = CBehaviour(6, BehaviourId::kTakeCover);
  saved.Current.Priority = 2;
  saved.Current.Commands = {CPlayerCommand::MakeTakeStance(1), CPlayerCommand::MakeGoto({1, 2, 3}, 0, 1.5f)};
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(saved.Save(out));
  // 6 bytes of header and five integers of 4 bytes make 26; each of the two commands then adds a
  // 6-byte header of its own and its body.
  EXPECT_EQ(out.GetPosition(), 6u + 20u + 2u * (6u + CPlayerCommand::kBodySize));
  const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());

  // Created with role 4 where the saved info had role 1, so that the check on the orders can tell
  // whether loading touched them.
  CBrainInfo loaded(&control, OrdersOf(4), CBrainAssignment());
  ASSERT_TRUE(LoadInfo(loaded, bytes));
  EXPECT_EQ(loaded.WaypointIndex, 3);
  EXPECT_EQ(loaded.Current.AlertState, 6);
  EXPECT_EQ(loaded.Current.BehaviourId, BehaviourId::kTakeCover);
  EXPECT_EQ(loaded.Current.Priority, 2);
  ASSERT_EQ(loaded.Current.Commands.size(), 2u);
  EXPECT_EQ(loaded.Current.Commands[1].GetKind(), CommandKind::kGoto);
  EXPECT_EQ(loaded.Current.Commands[1].GetPointParam(0), CMatVector3(1, 2, 3));
  EXPECT_EQ(loaded.Orders.Role, 4);  // the orders are the new brain's

  // Version 1 has no alert state; n = 0 keeps the priority.
  CBrainInfo old(&control, OrdersOf(1), CBrainAssignment());
  // The four values are route index, behaviour, priority and count. The alert state, which this
  // version lacks, reads as 0.
  ASSERT_TRUE(LoadInfo(old, BrainRecord(1, {7, BehaviourId::kFlee, 3, 0}, {})));
  EXPECT_EQ(old.WaypointIndex, 7);
  EXPECT_EQ(old.Current.AlertState, 0);
  EXPECT_EQ(old.Current.BehaviourId, BehaviourId::kFlee);
  EXPECT_EQ(old.Current.Priority, 3);
  EXPECT_TRUE(old.Current.Commands.empty());
}

// Loading is all or nothing: whichever part of the record is wrong, the route index and the
// current behaviour keep their earlier values.
TEST(BrainInfo, a_corrupt_record_fails_and_leaves_the_info_as_it_was) {
  CFakeBrainControl control;
  const std::vector<CPlayerCommand> one = {CPlayerCommand::MakeReload()};
  // The header and all five integers are valid and promise one command, so loading gets as far as
  // the nested record.
  std::vector<uint8_t> badCommand = BrainRecord(2, {1, 2, 3, 4, 1}, {});
  // With no values this is just a 6-byte header carrying another tag.
  const std::vector<uint8_t> pctl = BrainRecord(1, {}, {}, true);
  badCommand.insert(badCommand.end(), pctl.begin(), pctl.end());
  // Pads with zeros to the full length of a command, so the record has the right size and is
  // refused for its tag, not for missing data.
  badCommand.resize(badCommand.size() + CPlayerCommand::kBodySize);
  std::vector<uint8_t> truncated = BrainRecord(2, {1, 2, 3, 4, 1}, one);
  // Drops one byte from the end of the command, after everything else has been read correctly.
  truncated.pop_back();
  const std::vector<std::vector<uint8_t>> bad = {
      BrainRecord(3, {1, 2, 3, 4, 0}, {}),        // too new
      BrainRecord(0, {1, 2, 3, 0}, {}),           // no such version
      BrainRecord(2, {1, 2, 3, 4, 2}, one),       // counts more than it holds
      BrainRecord(2, {1, 2, 3, 4, -1}, {}),       // an absurd count
      BrainRecord(2, {1, 2, 3, 4, 0}, {}, true),  // not a brain record
      badCommand,                                 // a nested record that is no command
      truncated,
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    CBrainInfo info(&control, OrdersOf(1), CBrainAssignment());
    // A value that none of the records contains as its route index, so a partly applied load would
    // show.
    info.WaypointIndex = 9;
    EXPECT_FALSE(LoadInfo(info, bad[i]));
    EXPECT_EQ(info.WaypointIndex, 9);
    // The records carry behaviour values too, so this catches a load that stored them before
    // finding the error.
    EXPECT_EQ(info.Current.BehaviourId, BehaviourId::kNone);
    EXPECT_TRUE(info.Current.Commands.empty());
  }
}

}  // namespace
}  // namespace Logic::KS
