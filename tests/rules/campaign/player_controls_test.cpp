/*
 * Tests two ways of handling several player controls at once: groups of commands that wait for
 * each other, and the ordered list of selected controls. A group maps each character to one
 * command, marks that command as waiting and lets go of it when the group is released or
 * dissolved. The tests change the fake characters directly, for instance to dead or downed, and
 * then check who stays, who is dropped and in which order the rest stand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/command_groups.h"
#include "rules/campaign/player_control_list.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace player_controls_test {

using namespace Logic::KS;
using tactical_fixtures::CFakeControl;
using tactical_fixtures::CTacticalWorld;

// Characters 1 to n with one control each, every control holding the
// commands 1 to 9 in order.
struct CSquad {
  explicit CSquad(int32_t count) {
    for (int32_t id = 1; id <= count; ++id) {
      auto control = std::make_unique<CFakeControl>(
          world.AddCharacter(id, "merc" + std::to_string(id), 0, CMatVector3(10.0f * id, 0, 10)));
      for (int32_t sequence = 1; sequence <= 9; ++sequence) control->queue.push_back({sequence, false});
      // The groups get the bare pointer while the vector takes ownership. Moving the unique_ptr
      // does not move the control, so the pointer stays valid.
      groups.Register(control.get());
      controls.push_back(std::move(control));
    }
  }
  // Ids start at 1 and the vector at 0. The id must lie between 1 and the squad's size, since
  // there is no range check.
  CFakeControl& operator[](int32_t id) { return *controls[static_cast<size_t>(id - 1)]; }

  // Declared first so that it is destroyed last, because the controls refer to characters that
  // live in it.
  CTacticalWorld world;
  CCommandGroups groups;
  std::vector<std::unique_ptr<CFakeControl>> controls;
};

TEST(CommandGroups, LinksChainIntoOneGroupWithWaitingMarks) {
  CSquad squad(3);
  squad.groups.Link(1, 5, 2, 9);
  // Character 2 is already grouped by this same command 9, so 3 joins group 0 and no second group
  // is opened.
  squad.groups.Link(2, 9, 3, 2);
  EXPECT_EQ(squad.groups.GetGroupIndex(1), 0);
  EXPECT_EQ(squad.groups.GetGroupIndex(3), 0);
  EXPECT_EQ(squad.groups.GetGroups()[0], (std::map<int32_t, int32_t>{{1, 5}, {2, 9}, {3, 2}}));
  EXPECT_TRUE(squad[1].IsWaiting(5));
  EXPECT_TRUE(squad[3].IsWaiting(2));
  EXPECT_EQ(squad.groups.Find(2), 9);
  EXPECT_EQ(squad.groups.Find(4), -1);
  // Linking a character to itself changes nothing, even with a different command.
  squad.groups.Link(1, 5, 1, 6);
  EXPECT_EQ(squad.groups.GetGroups()[0].size(), 3u);
}

TEST(CommandGroups, RelinkingAnotherCommandLeavesAndDissolvesTheOldGroup) {
  CSquad squad(3);
  squad.groups.Link(1, 5, 2, 9);
  // A character can wait with one command at a time, so 1 leaves its old group to wait with 7.
  // That would leave 2 alone, so the old group is dissolved and its marks are cleared.
  squad.groups.Link(1, 7, 3, 4);
  EXPECT_FALSE(squad[1].IsWaiting(5));
  EXPECT_FALSE(squad[2].IsWaiting(9));
  EXPECT_EQ(squad.groups.GetGroupIndex(2), -1);
  EXPECT_EQ(squad.groups.GetGroupIndex(1), 0);  // the freed place is reused
  EXPECT_EQ(squad.groups.GetGroups()[0], (std::map<int32_t, int32_t>{{1, 7}, {3, 4}}));
}

TEST(CommandGroups, MergingGroupsMovesTheWholeSecondGroup) {
  CSquad squad(4);
  squad.groups.Link(1, 1, 2, 1);
  squad.groups.Link(3, 1, 4, 1);
  squad.groups.Link(1, 1, 3, 1);
  EXPECT_EQ(squad.groups.GetGroups()[0], (std::map<int32_t, int32_t>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  // The emptied second group keeps its place in the list, so merging does not shift the indices of
  // the groups behind it.
  EXPECT_TRUE(squad.groups.GetGroups()[1].empty());
  EXPECT_TRUE(squad[4].IsWaiting(1));
}

TEST(CommandGroups, UpdateDropsDeadMembersAndReleasesReadyGroups) {
  CSquad squad(3);
  squad.groups.Link(1, 3, 2, 3);
  squad[2].GetBody().GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDead, true);
  // Dropping the dead 2 leaves a single member, and a group of one is dissolved; otherwise 1 would
  // wait for nobody.
  squad.groups.Update();
  EXPECT_EQ(squad.groups.GetGroupIndex(1), -1);
  EXPECT_FALSE(squad[1].IsWaiting(3));

  squad.groups.Link(1, 1, 3, 2);
  squad.groups.Update();  // 3's command 2 is not at the front yet
  EXPECT_EQ(squad.groups.GetGroupIndex(1), 0);
  // Takes command 1 off the front, so command 2 is now first for character 3. With 1's command 1
  // also at the front, the next update finds both ready and releases them together.
  squad[3].queue.erase(squad[3].queue.begin());
  squad.groups.Update();
  EXPECT_EQ(squad.groups.GetGroupIndex(1), -1);
  EXPECT_EQ(squad.groups.GetGroupIndex(3), -1);
  EXPECT_FALSE(squad[1].IsWaiting(1));
  EXPECT_FALSE(squad[3].IsWaiting(2));
  EXPECT_TRUE(squad.groups.GetGroups()[0].empty());

  squad.groups.Link(1, 1, 3, 2);
  squad[3].active = false;
  squad.groups.Update();
  EXPECT_EQ(squad.groups.GetGroupIndex(1), -1);
}

TEST(PlayerControlList, HoldsSixAbleControlsWithoutDuplicates) {
  CSquad squad(8);
  CPlayerControlList list;
  for (int32_t id = 1; id <= 7; ++id) list.Add(&squad[id], false);
  EXPECT_EQ(list.GetControls().size(), 6u);
  EXPECT_FALSE(list.ContainsCharacterId(7));
  // Already in the list, so it is not added a second time, not even with the flag that puts a
  // control first.
  list.Add(&squad[1], true);
  EXPECT_EQ(list.GetControls().size(), 6u);

  list.Clear();
  EXPECT_EQ(list.Front(), nullptr);
  EXPECT_EQ(list.FirstAble(), nullptr);
  squad[1].GetBody().GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  squad[2].GetBody().GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDead, true);
  // GetBody gives the general player type; the cast reaches the field that just the fake has.
  static_cast<tactical_fixtures::CFakePlayer&>(squad[3].GetBody()).stateFlags = 0;
  list.Add(&squad[1], false);
  list.Add(&squad[2], false);
  list.Add(&squad[3], false);
  list.Add(&squad[4], false);
  list.Add(&squad[5], true);
  // Downed 1 is accepted, while dead 2 and 3 without state flags are refused. 5 was added last but
  // with the flag set, so it stands first.
  EXPECT_EQ(list.GetControls(), (std::vector<CPlayerControl*>{&squad[5], &squad[1], &squad[4]}));
  EXPECT_EQ(list.Front(), &squad[5]);
  list.Toggle(&squad[5]);
  EXPECT_EQ(list.FirstAble(), &squad[4]);
  // Toggling removes a control that is in the list and otherwise appends it, so 5 returns at the
  // end and not at its former place in front.
  list.Toggle(&squad[5]);
  EXPECT_EQ(list.GetControls(), (std::vector<CPlayerControl*>{&squad[1], &squad[4], &squad[5]}));
  std::vector<CPlayerControl*> able;
  list.CollectAble(able);
  EXPECT_EQ(able, (std::vector<CPlayerControl*>{&squad[4], &squad[5]}));
  EXPECT_TRUE(list.ContainsCharacter(squad[1].GetBody()));
  // Drops the downed 1, which could be added but does not count as able.
  list.RemoveDisabled();
  EXPECT_EQ(list.GetControls(), (std::vector<CPlayerControl*>{&squad[4], &squad[5]}));
  list.Remove(&squad[4]);
  EXPECT_EQ(list.GetControls(), (std::vector<CPlayerControl*>{&squad[5]}));
}

}  // namespace player_controls_test
