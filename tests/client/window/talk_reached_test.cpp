// The quest and recruiting conversations reached in play: the squad stands
// in Varno (KST_TEST_ENTER_LOCATION stands in for its march there,
// KST_TEST_RECRUIT for the quest reward that makes Pell Ardo offer to
// join). Cora walks up to Mira Holt on a right click, hears her out and
// takes the raiders' quest; then up to Pell Ardo, who joins the squad. The
// quest's state and the mercenaries are counted before and after.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "tests/client/window/item_screens.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"

namespace talk_reached_test {

using item_screens::kOverlayClosed;
using item_screens::kOverlayTalk;

constexpr const char* kLevel = "Varno.lvl";
constexpr int32_t kSidePlayer = 0;
constexpr int32_t kSideVillager = 5;
// Where the level places Mira Holt and Pell Ardo.
constexpr harness::WorldPoint kMiraSpot{-30.0f, 0.0f, -150.0f};
constexpr harness::WorldPoint kPellSpot{-30.0f, 0.0f, -100.0f};
// A spot's person stands within this of it once snapped to the ground.
constexpr float kNearSpot = 10.0f;
constexpr const char* kTalkQuest = "1";
constexpr const char* kTalkRecruiting = "2";
// Mira's quest: the raiders in the hills, offered (3) from the start,
// taken (0) once accepted; three pages before her thanks.
constexpr int32_t kQuest = 3;
constexpr int32_t kQuestOffered = 3;
constexpr int32_t kQuestTaken = 0;
constexpr int32_t kQuestPages = 3;
constexpr uint32_t kFadeFrames = 30;
constexpr uint32_t kWalkFrames = 900;

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Cora Lind"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Varno Market"});
  options.environment.push_back({"KST_TEST_RECRUIT", "Pell Ardo"});
  options.frameSeconds = 600.0;
  return options;
}

// The person standing at a spot (`character <id> <side> <x> <z> ...`),
// -1 when none does.
int32_t PersonAt(const harness::StateReport& state, const harness::WorldPoint& spot) {
  for (const auto* line : state.FindAll("character")) {
    if (line->size() < 4 || std::stoi((*line)[1]) == kSidePlayer) continue;
    const harness::WorldPoint at{std::stof((*line)[2]), 0.0f, std::stof((*line)[3])};
    if (harness::GroundDistance(at, spot) < kNearSpot) return std::stoi((*line)[0]);
  }
  return -1;
}

int32_t SideOf(const harness::StateReport& state, int32_t id) {
  for (const auto* line : state.FindAll("character")) {
    if (line->size() >= 2 && std::stoi((*line)[0]) == id) return std::stoi((*line)[1]);
  }
  return -1;
}

// The quest's state (`quest <number> <state> <fulfilled>`), -1 when absent.
int32_t QuestState(const harness::StateReport& state, int32_t number) {
  for (const auto* line : state.FindAll("quest")) {
    if (line->size() >= 2 && std::stoi((*line)[0]) == number) return std::stoi((*line)[1]);
  }
  return -1;
}

int32_t Member(const harness::StateReport& state) {
  for (const auto* line : state.FindAll("character")) {
    if (line->size() >= 2 && std::stoi((*line)[1]) == kSidePlayer) return std::stoi((*line)[0]);
  }
  return -1;
}

// A right click on the person; then until the member has reached it and the
// conversation of that kind stands at that phase.
::testing::AssertionResult Reach(harness::Game& game, int32_t person, const char* kind, const char* phase) {
  if (auto talked = harness::TalkTo(game, person); !talked) return talked;
  if (auto open = game.RunUntil("the conversation opened by reaching the person",
                                [](const harness::StateReport& s) { return s.Has("overlay", {kOverlayTalk}); },
                                kWalkFrames);
      !open)
    return open;
  return game.RunUntil("the conversation's first answers offered", [kind, phase](const harness::StateReport& s) {
    return s.Has("talk", {kind, phase});
  }, kFadeFrames);
}

::testing::AssertionResult Answer(harness::Game& game, const char* option, const char* kind, const char* phase) {
  if (auto clicked = game.ClickWindow(option); !clicked) return clicked;
  return game.RunUntil("the conversation answered", [kind, phase](const harness::StateReport& s) {
    return s.Has("talk", {kind, phase});
  }, kFadeFrames);
}

::testing::AssertionResult Close(harness::Game& game) {
  if (auto clicked = game.ClickWindow("DIALOG_Option2"); !clicked) return clicked;
  return game.RunUntil("the conversation closed", [](const harness::StateReport& s) {
    return s.Has("overlay", {kOverlayClosed});
  }, kFadeFrames);
}

}  // namespace talk_reached_test

namespace tlk = talk_reached_test;

TEST(TalkReached, DISABLED_ASquadMemberTakesMiraHoltsQuestAndRecruitsPellArdo) {
  harness::Game game(tlk::Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::StartCampaign(game, 1));
  ASSERT_TRUE(harness::WaitForLevel(game, 600, tlk::kLevel));
  const int32_t member = tlk::Member(game.State());
  const int32_t mira = tlk::PersonAt(game.State(), tlk::kMiraSpot);
  const int32_t pell = tlk::PersonAt(game.State(), tlk::kPellSpot);
  ASSERT_NE(member, -1);
  ASSERT_NE(mira, -1) << "Mira Holt stands at her spot";
  ASSERT_NE(pell, -1) << "Pell Ardo stands at his spot";
  ASSERT_TRUE(harness::CentreOn(game, tlk::kMiraSpot));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()), std::set<int32_t>{member});
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestOffered);
  EXPECT_EQ(game.State().Number("mercenaries"), 1);

  // Cora walks up to Mira, who offers her quest page by page.
  ASSERT_TRUE(tlk::Reach(game, mira, tlk::kTalkQuest, "1"));
  EXPECT_TRUE(game.State().Has("quest_talk", {"0", "0"})) << "the offer's first page";
  ASSERT_TRUE(game.RunFrames(tlk::kFadeFrames));
  EXPECT_TRUE(game.ExpectGolden("talk_quest_reached"));
  for (int32_t page = 1; page < tlk::kQuestPages; ++page) {
    ASSERT_TRUE(tlk::Answer(game, "DIALOG_Option1", tlk::kTalkQuest, "1"));
    EXPECT_TRUE(game.State().Has("quest_talk", {std::to_string(page), "0"}));
  }
  ASSERT_TRUE(tlk::Answer(game, "DIALOG_Option1", tlk::kTalkQuest, "2")) << "her thanks after the last page";
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestOffered) << "not taken before the goodbye";
  ASSERT_TRUE(tlk::Close(game));
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestTaken);
  EXPECT_EQ(game.State().Number("mercenaries"), 1);

  // Cora walks up to Pell, who offers to join; asked along, he does.
  ASSERT_TRUE(tlk::Reach(game, pell, tlk::kTalkRecruiting, "1"));
  EXPECT_EQ(tlk::SideOf(game.State(), pell), tlk::kSideVillager);
  ASSERT_TRUE(tlk::Answer(game, "DIALOG_Option1", tlk::kTalkRecruiting, "3"));
  EXPECT_EQ(game.State().Number("mercenaries"), 1) << "he joins when the talk ends";
  ASSERT_TRUE(tlk::Close(game));
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  EXPECT_EQ(tlk::SideOf(game.State(), pell), tlk::kSidePlayer);
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestTaken);
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
