// A quest fulfilled in a level, as a player fulfils it: Mira Holt's quest
// to look at the old well in the corner of the Old Mine's field, taken on
// as the squad arrives (KST_TEST_TAKE_QUEST stands in for her talk), the
// garrison down (KST_TEST_DEFEAT_SIDE) so that the walk is a quiet one. A
// mercenary sent beside the well leaves it open; sent into it, she
// fulfils it on arrival, and the quest then waits to be reported.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace quest_visit_window_test {

constexpr int32_t kWellQuest = 4;
constexpr int32_t kTaken = 0;
// The well's area: x -190 to -170, z 160 to 180.
constexpr harness::WorldPoint kInside{-180.0f, 0.0f, 170.0f};
constexpr harness::WorldPoint kBeside{-180.0f, 0.0f, 140.0f};
constexpr uint32_t kWalkFrames = 2400;

struct QuestLine {
  int32_t state = -1;
  int32_t fulfilled = -1;
};

// `quest <number> <state> <fulfilled>`.
QuestLine Quest(const harness::StateReport& state, int32_t number) {
  const std::optional<harness::ReportedQuest> quest = state.Quest(number);
  if (!quest) return {};
  return {quest->state, quest->fulfilled ? 1 : 0};
}

// The selected mercenary sent to the point with the right button, until she
// stands within two units of it.
::testing::AssertionResult WalkTo(harness::Game& game, int32_t member, const harness::WorldPoint& point) {
  if (auto r = harness::CentreOn(game, point); !r) return r;
  if (auto r = game.RunFrames(20); !r) return r;
  const std::optional<harness::Pixel> pixel = harness::Project(game.State(), point);
  if (!pixel) return ::testing::AssertionFailure() << "the ground out of view\n" << game.State().Text();
  if (auto r = harness::WalkToGround(game, *pixel); !r) return r;
  return game.RunUntil(
      "the mercenary at the point",
      [member, point](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        const auto found = members.find(member);
        return found != members.end() && harness::GroundDistance(found->second, point) < 2.0f &&
               harness::Queued(state, member) == 0;
      },
      kWalkFrames);
}

}  // namespace quest_visit_window_test

namespace qvw = quest_visit_window_test;

TEST(QuestVisitWindow, AMercenaryWalkingIntoTheOldWellFulfilsItsQuest) {
  harness::GameOptions options = old_mine_entry::OptionsWithTheRaidersDown();
  options.environment.push_back({"KST_TEST_TAKE_QUEST", std::to_string(qvw::kWellQuest)});
  harness::Game game(options);
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const std::map<int32_t, harness::WorldPoint> entered = harness::SquadMembers(game.State());
  ASSERT_FALSE(entered.empty()) << game.State().Text();
  const int32_t member = entered.begin()->first;
  qvw::QuestLine quest = qvw::Quest(game.State(), qvw::kWellQuest);
  EXPECT_EQ(quest.state, qvw::kTaken) << game.State().Text();
  EXPECT_EQ(quest.fulfilled, 0);

  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()), std::set<int32_t>{member});
  // Beside the well: still open.
  ASSERT_TRUE(qvw::WalkTo(game, member, qvw::kBeside));
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_EQ(qvw::Quest(game.State(), qvw::kWellQuest).fulfilled, 0);

  // Into it: fulfilled on arrival, taken still (it waits to be reported).
  ASSERT_TRUE(qvw::WalkTo(game, member, qvw::kInside));
  quest = qvw::Quest(game.State(), qvw::kWellQuest);
  EXPECT_EQ(quest.fulfilled, 1) << game.State().Text();
  EXPECT_EQ(quest.state, qvw::kTaken);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
