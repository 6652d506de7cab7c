// The quest and recruiting conversations reached in play: the squad stands
// in Varno (KST_TEST_ENTER_LOCATION stands in for its march there,
// KST_TEST_RECRUIT for the quest reward that makes Pell Ardo offer to
// join). Mira Holt and Pell Ardo stand at their spots in the market as
// residents of the town and stroll about them. Cora walks up to Mira on a
// right click, hears her out and takes the raiders' quest, which the
// laptop's quest log then lists with its report; her name on the quick bar
// opens her character screen with her traits; then she walks up to Pell,
// who is first told to stay (nothing changes) and then asked along, and
// joins the squad. The quest's state and the mercenaries are counted before
// and after.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/campaign/side_relations.h"
#include "tests/client/window/item_screens.h"
#include "tests/client/window/laptop_window.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"

namespace talk_reached_test {

constexpr const char* kLevel = "Varno.lvl";
// Where the level places Mira Holt and Pell Ardo; a resident strolls up to
// 30 from its spot, and the two spots lie 50 apart.
constexpr harness::WorldPoint kMiraSpot{-30.0f, 0.0f, -150.0f};
constexpr harness::WorldPoint kPellSpot{-30.0f, 0.0f, -100.0f};
constexpr float kNearSpot = 35.0f;
constexpr const char* kTalkQuest = "1";
constexpr const char* kTalkRecruiting = "2";
constexpr const char* kPhaseOffer = "1";
constexpr const char* kPhaseFinal = "2";
constexpr const char* kPhaseDeclined = "2";
constexpr const char* kPhaseAccepted = "3";
// Mira's quest: the raiders in the hills, offered (3) from the start,
// taken (0) once accepted; three pages before her thanks.
constexpr int32_t kQuest = 3;
constexpr int32_t kQuestOffered = 3;
constexpr int32_t kQuestTaken = 0;
constexpr int32_t kQuestPages = 3;
// A talk's first answers come once the window has faded in and the person
// has begun (0.2 s for a quest, 0.4 s for an offer to join).
constexpr uint32_t kOpenFrames = 90;
// The answer buttons' frames reach this far beyond their windows.
constexpr int32_t kWordsMargin = 12;
// Cora's walk to a person a few metres off, who may stroll meanwhile.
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

// The person standing near a spot (`character <id> <side> <x> <z> ...`),
// -1 when none does.
int32_t PersonAt(const harness::StateReport& state, const harness::WorldPoint& spot) {
  for (const harness::ReportedCharacter& person : state.Characters()) {
    if (person.side == Logic::KS::kSidePlayer) continue;
    if (harness::GroundDistance({person.x, 0.0f, person.z}, spot) < kNearSpot) return person.id;
  }
  return -1;
}

int32_t SideOf(const harness::StateReport& state, int32_t id) {
  const std::optional<harness::ReportedCharacter> character = state.Character(id);
  return character ? character->side : -1;
}

// The quest's state (`quest <number> <state> <fulfilled>`), -1 when absent.
int32_t QuestState(const harness::StateReport& state, int32_t number) {
  const std::optional<harness::ReportedQuest> quest = state.Quest(number);
  return quest ? quest->state : -1;
}

int32_t Member(const harness::StateReport& state) {
  for (const harness::ReportedCharacter& character : state.Characters()) {
    if (character.side == Logic::KS::kSidePlayer) return character.id;
  }
  return -1;
}

// A right click on the person; then until the member has reached it and the
// conversation of that kind stands at that phase.
::testing::AssertionResult Reach(harness::Game& game, int32_t person, const char* kind, const char* phase) {
  if (auto talked = harness::TalkTo(game, person); !talked) return talked;
  if (auto open = game.RunUntil(
          "the conversation opened by reaching the person",
          [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kDialog}); }, kWalkFrames);
      !open)
    return open;
  return game.RunUntil(
      "the conversation's first answers offered",
      [kind, phase](const harness::StateReport& s) {
        return s.Has("talk", {kind, phase});
      },
      kOpenFrames);
}

::testing::AssertionResult Answer(harness::Game& game, const char* option, const char* kind, const char* phase) {
  if (auto clicked = game.ClickWindow(option); !clicked) return clicked;
  return game.RunUntil(
      "the conversation answered",
      [kind, phase](const harness::StateReport& s) {
        return s.Has("talk", {kind, phase});
      },
      harness::kOverlayWaitFrames);
}

::testing::AssertionResult Close(harness::Game& game) {
  if (auto clicked = game.ClickWindow("DIALOG_Option2"); !clicked) return clicked;
  return game.RunUntil(
      "the conversation closed",
      [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames);
}

}  // namespace talk_reached_test

namespace tlk = talk_reached_test;

TEST(TalkReached, ASquadMemberTakesMiraHoltsQuestAndRecruitsPellArdo) {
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
  // Both stand with the town, not against the squad.
  EXPECT_EQ(tlk::SideOf(game.State(), mira), Logic::KS::kSideNeutral);
  EXPECT_EQ(tlk::SideOf(game.State(), pell), Logic::KS::kSideNeutral);
  ASSERT_TRUE(harness::CentreOn(game, tlk::kMiraSpot));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()), std::set<int32_t>{member});
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestOffered);
  EXPECT_EQ(game.State().Number("mercenaries"), 1);

  // Cora walks up to Mira, who offers her quest page by page.
  ASSERT_TRUE(tlk::Reach(game, mira, tlk::kTalkQuest, tlk::kPhaseOffer));
  EXPECT_TRUE(game.State().Has("quest_talk", {"0", "0"})) << "the offer's first page";
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  // Her face above her name, her words and the two answers.
  EXPECT_TRUE(item_screens::AreaMatches(game, {"DIALOG_NameOther", "DIALOG_Text", "DIALOG_Option1", "DIALOG_Option2"},
                                        "talk_quest_reached", {}, tlk::kWordsMargin));
  for (int32_t page = 1; page < tlk::kQuestPages; ++page) {
    ASSERT_TRUE(tlk::Answer(game, "DIALOG_Option1", tlk::kTalkQuest, tlk::kPhaseOffer));
    EXPECT_TRUE(game.State().Has("quest_talk", {std::to_string(page), "0"}));
  }
  ASSERT_TRUE(tlk::Answer(game, "DIALOG_Option1", tlk::kTalkQuest, tlk::kPhaseFinal)) << "her thanks";
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestOffered) << "not taken before the goodbye";
  ASSERT_TRUE(tlk::Close(game));
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestTaken);
  EXPECT_EQ(game.State().Number("mercenaries"), 1);

  // The laptop's quest log lists the quest taken.
  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kLaptop}); },
      harness::kOverlayWaitFrames));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  ASSERT_TRUE(game.ClickWindow("LT_Files"));
  ASSERT_TRUE(laptop_window::WaitForLaptopPage(game, "4", harness::kOverlayWaitFrames));
  const std::vector<std::string> listed = laptop_window::Values(game.State(), "quest_listed");
  const auto taken = std::find(listed.begin(), listed.end(), std::to_string(tlk::kQuest));
  ASSERT_NE(taken, listed.end());
  // Its report opens over the log: the popup's title and, under it, the
  // report's page.
  ASSERT_TRUE(laptop_window::ClickNth(game, "QUEST_Button", static_cast<size_t>(taken - listed.begin())));
  ASSERT_TRUE(game.State().Has("quest_selected", {std::to_string(tlk::kQuest)}));
  ASSERT_TRUE(game.ClickWindow("QUEST_SelReportButton"));
  ASSERT_TRUE(game.RunUntil(
      "the report",
      [](const harness::StateReport& s) {
        return s.Window("REPORT_Page_Text").has_value() && s.Window("REPORT_Popup_Title").has_value();
      },
      harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.ExpectGolden("laptop_quest_report"));
  ASSERT_TRUE(game.ClickWindow("REPORT_Popup_Close"));
  ASSERT_TRUE(game.RunUntil(
      "the report closed", [](const harness::StateReport& s) { return !s.Window("REPORT_Page_Text").has_value(); },
      harness::kOverlayWaitFrames));
  ASSERT_TRUE(game.ClickWindow("LT_Close"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));

  // A click on her name in the quick bar opens her character screen on its
  // stats page, her two traits along its bottom.
  ASSERT_TRUE(game.ClickWindow("PQUICK_Toggle"));
  ASSERT_TRUE(game.RunUntil(
      "her character screen",
      [](const harness::StateReport& s) {
        return s.Has("overlay", {harness::overlay::kCharacter}) && s.Window("CD_ShowTrait2").has_value();
      },
      harness::kOverlayWaitFrames));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.State().Window("CD_ShowTrait1").has_value());
  EXPECT_FALSE(game.State().Window("CD_ShowTrait3").has_value()) << "two traits";
  EXPECT_TRUE(game.ExpectGolden("character_stats_traits"));
  ASSERT_TRUE(game.ClickWindow("CD_CloseButton"));
  ASSERT_TRUE(game.RunUntil(
      "her character screen closed",
      [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));

  // Cora walks up to Pell, who offers to join. Told to stay, he stays.
  ASSERT_TRUE(tlk::Reach(game, pell, tlk::kTalkRecruiting, tlk::kPhaseOffer));
  ASSERT_TRUE(tlk::Answer(game, "DIALOG_Option2", tlk::kTalkRecruiting, tlk::kPhaseDeclined));
  ASSERT_TRUE(tlk::Close(game));
  EXPECT_EQ(game.State().Number("mercenaries"), 1);
  EXPECT_EQ(tlk::SideOf(game.State(), pell), Logic::KS::kSideNeutral);

  // Asked along, he joins the squad when the talk ends.
  ASSERT_TRUE(tlk::Reach(game, pell, tlk::kTalkRecruiting, tlk::kPhaseOffer));
  ASSERT_TRUE(tlk::Answer(game, "DIALOG_Option1", tlk::kTalkRecruiting, tlk::kPhaseAccepted));
  EXPECT_EQ(game.State().Number("mercenaries"), 1) << "he joins when the talk ends";
  ASSERT_TRUE(tlk::Close(game));
  EXPECT_EQ(game.State().Number("mercenaries"), 2);
  EXPECT_EQ(tlk::SideOf(game.State(), pell), Logic::KS::kSidePlayer);
  EXPECT_EQ(tlk::QuestState(game.State(), tlk::kQuest), tlk::kQuestTaken);
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
