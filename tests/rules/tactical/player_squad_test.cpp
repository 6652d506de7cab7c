/*
 * Covers the two ways of bundling controls: lasting squads of up to six, and short-lived groups
 * that walk to a formation. Creating a group just records members and slots; the manager's next
 * update trades slots to shorten the walks and queues a wait and a movement for each member. Later
 * updates drop members that cannot act and dissolve a group that is idle or empty. Members and
 * slots are parallel lists, so a change to one has to be matched in the other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/player_squad.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CPlayerControlQueue;
using Logic::KS::CPlayerSquadManager;
namespace Kind = Logic::KS::CommandKind;

class PlayerSquads : public ::testing::Test {
 protected:
  PlayerSquads() : manager(probes.world.random) {}

  // Ids follow the number of controls, so the first gets 1, and they start again at 1 after a test
  // clears that list. The default squad index of -1 marks a control without a squad.
  CPlayerControlQueue* AddControl(const CMatVector3& at, int32_t squadIndex = -1) {
    tactical_test::CProbePlayer& player = probes.Add(static_cast<int32_t>(controls.size()) + 1, 0, at);
    players.push_back(&player);
    owned.push_back(std::make_unique<CPlayerControlQueue>(&player, probes.world.combat.get(), false));
    owned.back()->SetSquadIndex(squadIndex);
    controls.push_back(owned.back().get());
    return controls.back();
  }

  tactical_test::CProbeWorld probes;
  std::vector<tactical_test::CProbePlayer*> players;
  // Before the manager: its groups let go of their members when it goes.
  std::vector<std::unique_ptr<CPlayerControlQueue>> owned;
  std::vector<CPlayerControlQueue*> controls;
  CPlayerSquadManager manager;
};

TEST_F(PlayerSquads, unsquadded_controls_fill_new_squads_of_six_after_the_existing_ones) {
  for (int i = 0; i < 8; ++i) AddControl({});
  manager.FormSquads(controls);
  // Has to follow FormSquads, which places the controls that already name a squad; the new indices
  // start behind those.
  manager.AssignUnsquadedControls(controls);
  ASSERT_EQ(manager.GetSquadCount(), 2);
  EXPECT_EQ(manager.GetSquad(0)->GetMemberCount(), 6);
  EXPECT_EQ(manager.GetSquad(1)->GetMemberCount(), 2);
  EXPECT_EQ(controls[7]->GetSquadIndex(), 1);
  EXPECT_EQ(manager.FindSquadOfPlayer(*players[6]), manager.GetSquad(1));

  // Cleared before the controls are destroyed, because the squads hold plain pointers to them.
  manager.Clear();
  owned.clear();
  controls.clear();
  AddControl({}, 0);
  AddControl({}, 3);
  CPlayerControlQueue* loose = AddControl({});
  manager.FormSquads(controls);
  manager.AssignUnsquadedControls(controls);
  // The loose control goes to 4, one past the highest index in use. It neither fills the gap at 1
  // and 2 nor joins squad 0, which has room.
  EXPECT_EQ(loose->GetSquadIndex(), 4);
  // Order counts existing squads and skips gaps: orders 0, 1 and 2 are the indices 0, 3 and 4.
  EXPECT_EQ(manager.GetSquadByOrder(1), manager.GetSquad(3));
  EXPECT_EQ(manager.GetSquadOrder(manager.GetSquad(4)), 2);
  EXPECT_EQ(manager.GetSquadByOrder(3), nullptr);
}

TEST_F(PlayerSquads, seventh_member_is_refused) {
  Logic::KS::CPlayerSquad& squad = manager.GetOrCreateSquad(2);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(squad.AddMember(AddControl({})));
  EXPECT_FALSE(squad.AddMember(AddControl({})));
  // A refused control is left untouched and can still be placed in another squad.
  EXPECT_EQ(controls.back()->GetSquadIndex(), -1);
  EXPECT_EQ(squad.GetMember(6), nullptr);
}

TEST_F(PlayerSquads, new_group_swaps_slots_to_shorten_the_longest_walk_and_walks_there) {
  CPlayerControlQueue* west = AddControl({0.0f, 0.0f, 0.0f});
  CPlayerControlQueue* east = AddControl({100.0f, 0.0f, 0.0f});
  // As given, both members would walk 95 units. Swapped, both walk 5, and it is the slots that
  // change places while the member order stays.
  manager.CreateGroup({west, east}, {{95.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}});
  EXPECT_EQ(west->GetGroupId(), 0);
  manager.Update(0.1f);
  const Logic::KS::CPlayerControlGroup* group = manager.GetGroup(0);
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->GetSlots()[0].x, 5.0f);
  for (CPlayerControlQueue* member : {west, east}) {
    ASSERT_EQ(member->GetQueue().size(), 2u);
    EXPECT_EQ(member->GetQueue()[0].GetKind(), Kind::kWait);
    EXPECT_GE(member->GetQueue()[0].GetFloatParam(0), 0.0f);
    // The wait differs from member to member, so they do not all set off at the same instant.
    EXPECT_LE(member->GetQueue()[0].GetFloatParam(0), 0.495f);
    EXPECT_EQ(member->GetQueue()[1].GetKind(), Kind::kGoto);
    EXPECT_EQ(member->GetQueue()[1].GetIntParam(0), 0);
    EXPECT_FLOAT_EQ(member->GetQueue()[1].GetFloatParam(0), 1.5f);
    EXPECT_FALSE(member->GetAppendMode());
  }
  EXPECT_FLOAT_EQ(east->GetQueue()[1].GetPointParam(0).x, 95.0f);

  // Everybody idle on the next update: the group is gone.
  manager.Update(0.1f);
  EXPECT_EQ(manager.GetGroup(0), nullptr);
  EXPECT_EQ(west->GetGroupId(), -1);
}

TEST_F(PlayerSquads, six_members_take_the_assignment_with_the_shortest_walks_from_the_top) {
  std::vector<CPlayerControlQueue*> members;
  std::vector<CMatVector3> slots;
  for (int i = 0; i < 6; ++i) {
    members.push_back(AddControl({10.0f * static_cast<float>(i), 0.0f, 0.0f}));
    slots.push_back({10.0f * static_cast<float>(5 - i), 0.0f, 1.0f});
  }
  for (tactical_test::CProbePlayer* player : players) player->busy = true;
  Logic::KS::CPlayerControlGroup group(members, slots, 7);
  // The group is built by hand without the manager, so the members must be given its id here.
  for (CPlayerControlQueue* member : members) member->SetGroupId(7);
  // Members stand at 0, 10 to 50 and the slots run from 50 down to 0, so the outer two would walk
  // about 50. Reversing the slots cuts each walk to 1.
  EXPECT_TRUE(group.AssignSlots());
  for (int i = 0; i < 6; ++i)
    EXPECT_FLOAT_EQ(group.GetSlots()[static_cast<size_t>(i)].x, 10.0f * static_cast<float>(i));
  // Already the best: a second assignment changes nothing.
  EXPECT_FALSE(group.AssignSlots());
}

TEST_F(PlayerSquads, joining_a_new_group_leaves_the_old_one_with_its_slot) {
  CPlayerControlQueue* a = AddControl({0.0f, 0.0f, 0.0f});
  CPlayerControlQueue* b = AddControl({10.0f, 0.0f, 0.0f});
  for (tactical_test::CProbePlayer* player : players) player->busy = true;
  manager.CreateGroup({a, b}, {{0.0f, 0.0f, 5.0f}, {10.0f, 0.0f, 5.0f}});
  manager.Update(0.1f);
  // b walks to its slot (its current command is the movement there).
  players[1]->busy = false;
  b->Update(0.1f, *probes.world.combat);
  // The queue holds the wait first and then the movement, so it takes a second update to make the
  // movement current.
  b->Update(0.1f, *probes.world.combat);
  ASSERT_EQ(b->GetCurrentCommand().GetKind(), Kind::kGoto);
  manager.CreateGroup({b}, {{50.0f, 0.0f, 0.0f}});
  EXPECT_EQ(b->GetGroupId(), 1);
  // Leaving removes the member and its slot at the same position; a keeps the slot at x = 0 and
  // not the one b had.
  ASSERT_EQ(manager.GetGroup(0)->GetMembers().size(), 1u);
  ASSERT_EQ(manager.GetGroup(0)->GetSlots().size(), 1u);
  EXPECT_FLOAT_EQ(manager.GetGroup(0)->GetSlots()[0].x, 0.0f);

  // A member that can no longer act leaves at the next update.
  players[0]->canAct = false;
  manager.Update(0.1f);
  EXPECT_EQ(manager.GetGroup(0), nullptr);
  EXPECT_EQ(a->GetGroupId(), -1);
}

}  // namespace
