/*
 * Plays the telephone and face-to-face conversations through to their ends: hiring a mercenary,
 * taking a quest and recruiting a character. Each test opens a dialog from the desktop, moves it
 * on with Update for time and OnOption for answers, and checks its phase and texts along with what
 * changed in the campaign. Expected texts are looked up by table and id, where a spoken line's id
 * is a base number plus an offset for the speaker or the quest. The campaign and the dialog window
 * come from the shared fixture, so steps within one test build on each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/interface/conversation.h"
#include "client/interface/laptop.h"
#include "client/interface/live_portrait.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/quest_manager.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;
using desktop_test::DesktopTest;

namespace conversation_test {

// Two more mercenaries to fill a team, one who hates Brann Tolle, one who
// likes Ilse Varga and dislikes Otto Kern, and one the agency never asks a
// fee for.
constexpr const char* kMoreCharacters = R"(
Character("Extra One", 0) { HiringFee 100 VoiceType 5 }
Character("Extra Two", 0) { HiringFee 100 VoiceType 6 }
Character("Grudge", 0) { HiringFee 100 VoiceType 7 Hates 1 "Brann Tolle" }
Character("Friendly", 0) { HiringFee 100 VoiceType 8 Likes 0 "Ilse Varga" Dislikes 1 "Otto Kern" }
Character("Unpaid", 0) { VoiceType 9 }
)";

class HiringTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    m_game->StartNewGame(0);
    // The definitions must be in the catalogue before CreateCharacter is called with their names.
    // StartNewGame comes first because the world they are created in belongs to the campaign.
    m_game->GetCampaignLogicSystem()->GetCatalogue().ReadCharacters(kMoreCharacters);
    for (const char* name : {"Extra One", "Extra Two", "Grudge", "Friendly", "Unpaid"})
      ASSERT_NE(World()->CreateCharacter(name, -1), nullptr);
    desktop = &MakeScreens();
    desktop->SetModule(CDesktop::kGameStart, false);
    // GetOverlay is cast down to the concrete window, and the assertion stops the set-up if the
    // overlay is not a dialog window.
    dialog = dynamic_cast<CDialogWindow*>(desktop->GetOverlay(CDesktop::kDialog));
    ASSERT_NE(dialog, nullptr);
  }
  // Calls the mercenary and lets the call ring and connect.
  CDialogHiring& Call(const char* name) {
    // Each Update of 2.6 s is long enough to leave one phase but moves on by one only: calling,
    // connecting, talking. The caller gets the hiring dialog with the offer on screen and no
    // answer given yet.
    desktop->OpenHiringDialog(*World()->FindCharacter(name));
    CDialogHiring& hiring = dialog->GetHiring();
    EXPECT_EQ(hiring.GetPhase(), CDialogHiring::kCalling);
    EXPECT_TRUE(hiring.Update(2.6f));
    EXPECT_EQ(hiring.GetPhase(), CDialogHiring::kConnecting);
    EXPECT_TRUE(hiring.Update(2.6f));
    EXPECT_EQ(hiring.GetPhase(), CDialogHiring::kTalking);
    return hiring;
  }
  // Looks the text up in the desktop's own tables and narrows it, so the tests depend on ids and
  // not on wording, and a failure prints readable strings.
  std::string Text(int32_t table, int32_t id) const {
    std::string out;
    NarrowString(desktop->GetText(table, id), out);
    return out;
  }
  static std::string Narrow(const std::u16string& text) {
    std::string out;
    NarrowString(text, out);
    return out;
  }

  CDesktop* desktop = nullptr;
  CDialogWindow* dialog = nullptr;
};

TEST_F(HiringTest, an_accepted_offer_hires_for_the_price_and_the_call_ends_with_the_arrival) {
  CDialogHiring& hiring = Call("Cora Lind");
  // The offer line is base 614 plus the voice type, 4 for Cora Lind, so id 618. The line after the
  // hire follows the same rule: 1119 + 4 = 1123.
  EXPECT_EQ(Narrow(hiring.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kCharacterTexts, 614 + 4));
  EXPECT_EQ(Narrow(hiring.GetOptionText(0)), Text(CDesktop::kMainTexts, CDialogHiring::kAccept));
  EXPECT_TRUE(hiring.IsSpeakerShown());
  ASSERT_TRUE(hiring.OnOption(0));
  EXPECT_TRUE(hiring.IsHired());
  // The price leaves the balance as soon as the offer is accepted, not when the call ends: 40000 -
  // 800 = 39200.
  EXPECT_EQ(World()->GetFinances().GetBalance(), 40000 - 800);
  EXPECT_TRUE(World()->GetTroops().HasPlayerFor("Cora Lind"));
  EXPECT_EQ(Narrow(hiring.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kCharacterTexts, 1119 + 4));
  // The call ends by itself 2.5 s after the line (which the demo has no sound for).
  EXPECT_TRUE(hiring.Update(2.4f));
  // 2.4 + 0.2 = 2.6 s passes the 2.5 s limit, and Update returns false on the step that ends the
  // call.
  EXPECT_FALSE(hiring.Update(0.2f));
  EXPECT_EQ(hiring.GetPhase(), CDialogHiring::kEnded);
  EXPECT_EQ(Narrow(hiring.GetDisplayText(CDialog::kSpoken)), "Cora Lind will be at the landing site within 12 hours.");
  EXPECT_EQ(Narrow(hiring.GetOptionText(1)), Text(CDesktop::kMainTexts, CDialogHiring::kHangUp));
  // Hanging up closes the call and brings back the agency.
  dialog->OnMessage(0, CDialogWindow::kOptionMessage, 1);
  EXPECT_EQ(desktop->GetOpenOverlayKind(), CDesktop::kLaptop);
  auto* laptop = dynamic_cast<CLaptopWindow*>(desktop->GetOverlay(CDesktop::kLaptop));
  EXPECT_EQ(laptop->GetShownPage(), CLaptopWindow::kAgencyBrowser);
}

TEST_F(HiringTest, refused_hires_say_why_in_the_call_and_change_nothing) {
  // One campaign, the cases in turn: each adds what its refusal needs.
  struct Case {
    const char* name;
    // Taken from the balance before the call. 40000 - 39500 leaves 500, less than the 800 Cora
    // Lind costs. Nothing is put back, so later cases run on what remains.
    int32_t spend;
    // Hired before the call; these six fill the team, so the seventh is refused.
    std::vector<const char*> hire;
    int32_t status;
  };
  const Case cases[] = {
      {"Unpaid", 0, {}, CDialogHiring::kNotOfferedText},
      {"Cora Lind", 39500, {}, CDialogHiring::kNoMoneyText},
      {"Extra One",
       0,
       {"Brann Tolle", "Ilse Varga", "Otto Kern", "Extra Two", "Friendly", "Grudge"},
       CDialogHiring::kTeamFullText},
  };
  for (const Case& c : cases) {
    for (const char* name : c.hire) {
      // Grudge joins here although Brann Tolle is already in the team: relations are weighed in
      // the conversation, not by HireMercenary.
      ASSERT_TRUE(World()->HireMercenary(*World()->FindCharacter(name), 1));
    }
    if (c.spend > 0) {
      ASSERT_TRUE(World()->GetFinances().ApplyTransaction(4, u"", -c.spend));
    }
    // Taken after the case's own spending and hiring, so the comparisons below see only what the
    // call does.
    const int32_t balance = World()->GetFinances().GetBalance();
    const int32_t team = World()->GetTeamSize();
    CDialogHiring& hiring = Call(c.name);
    ASSERT_TRUE(hiring.OnOption(0)) << c.name;
    EXPECT_EQ(hiring.GetStep(), 3) << c.name;
    EXPECT_FALSE(hiring.IsHired());
    EXPECT_EQ(Narrow(hiring.GetDisplayText(CDialog::kStatus)), Text(CDesktop::kMainTexts, c.status)) << c.name;
    EXPECT_TRUE(hiring.IsDisplayVisible(CDialog::kStatus));
    // All three refusals speak the same line, 1018 plus the voice type; only the status text tells
    // the reasons apart.
    const int32_t voice = World()->FindCharacter(c.name)->GetDefinition().voiceType;
    EXPECT_EQ(Narrow(hiring.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kCharacterTexts, 1018 + voice));
    // The ids the state report gives of what the call says.
    EXPECT_EQ(hiring.GetDisplayTextId(CDialog::kStatus), c.status) << c.name;
    EXPECT_EQ(hiring.GetDisplayTextId(CDialog::kSpoken), 1018 + voice) << c.name;
    EXPECT_EQ(World()->GetFinances().GetBalance(), balance) << c.name;
    EXPECT_EQ(World()->GetTeamSize(), team) << c.name;
    EXPECT_FALSE(World()->GetTroops().HasPlayerFor(c.name));
    // The call ends without announcing an arrival.
    hiring.OnOption(1);
    EXPECT_EQ(hiring.GetPhase(), CDialogHiring::kEnded);
    // After a successful hire this display holds the arrival notice, so here it has to be hidden.
    EXPECT_FALSE(hiring.IsDisplayVisible(CDialog::kSpoken));
  }
}

TEST_F(HiringTest, relations_with_the_team_refuse_or_add_a_remark_before_the_hire) {
  Hire({"Brann Tolle", "Ilse Varga", "Otto Kern"});
  CDialogHiring& grudge = Call("Grudge");
  grudge.OnOption(0);
  // Brann Tolle has number 1 in Grudge's Hates entry, which picks the second base, 1624. With
  // voice type 7 the id is 1631; variant 0 would start from 1523.
  EXPECT_EQ(Narrow(grudge.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kCharacterTexts, 1624 + 7))
      << "the second entry of the hated list is variant 1";
  EXPECT_EQ(grudge.GetStep(), 3);
  EXPECT_FALSE(World()->GetTroops().HasPlayerFor("Grudge"));

  // Liked and disliked: the liked remark first, then the disliked one, then the hire.
  CDialogHiring& friendly = Call("Friendly");
  // Accepting does not hire at once: each remark takes a step of its own and waits for an answer.
  // The ids are 1321 + 8 = 1329 for the liked teammate and 1826 + 8 = 1834 for the disliked one.
  friendly.OnOption(0);
  EXPECT_EQ(Narrow(friendly.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kCharacterTexts, 1321 + 8));
  EXPECT_EQ(friendly.GetStep(), 1);
  friendly.OnOption(1);
  EXPECT_EQ(Narrow(friendly.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kCharacterTexts, 1826 + 8));
  EXPECT_EQ(friendly.GetStep(), 2);
  EXPECT_FALSE(World()->GetTroops().HasPlayerFor("Friendly"));
  // Only the answer to the last remark carries out the hire, which is why the check just before it
  // still finds no player.
  friendly.OnOption(1);
  EXPECT_TRUE(World()->GetTroops().HasPlayerFor("Friendly"));
}

TEST_F(HiringTest, an_unanswered_call_reminds_three_times_and_then_ends) {
  CDialogHiring& hiring = Call("Ilse Varga");
  // One base per reminder, in the order they are spoken. With voice type 2 the ids are 717, 818
  // and 919.
  const int32_t lines[3] = {715, 816, 917};
  for (int32_t period = 1; period <= 3; ++period) {
    // Each step of 11.1 s completes exactly one waiting period, so the idle count equals the loop
    // number, which starts at 1.
    EXPECT_TRUE(hiring.Update(11.1f));
    EXPECT_EQ(hiring.GetIdleCount(), period);
    EXPECT_EQ(Narrow(hiring.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kCharacterTexts, lines[period - 1] + 2));
  }
  EXPECT_TRUE(hiring.GetOptionText(0).empty() && hiring.GetOptionText(1).empty()) << "no answer after the third";
  EXPECT_EQ(hiring.GetPortrait()->GetIdleExpression(), 2);
  // The fourth silent period ends the call without a hire. Update still returns true, since the
  // status text and the hang-up option remain on screen; it is OnOption that then returns false.
  EXPECT_TRUE(hiring.Update(11.1f));
  EXPECT_EQ(hiring.GetPhase(), CDialogHiring::kEnded);
  EXPECT_EQ(Narrow(hiring.GetDisplayText(CDialog::kStatus)), Text(CDesktop::kMainTexts, 1203));
  EXPECT_EQ(Narrow(hiring.GetOptionText(1)), Text(CDesktop::kMainTexts, CDialogHiring::kHangUp));
  EXPECT_FALSE(hiring.OnOption(1));
  EXPECT_EQ(World()->GetTeamSize(), 0);
}

TEST_F(HiringTest, a_quest_offer_pages_through_to_acceptance_and_a_decline_accepts_nothing) {
  Logic::KS::CWorldQuestManager& quests = World()->GetQuests();
  Logic::KS::CQuestState* entry = quests.FindQuestById(3);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->state, Logic::KS::CQuestState::kAvailable);
  const Logic::KS::CWorldCharacter& mira = *World()->FindCharacter("Mira Holt");
  // Declining comes first because it leaves the quest available, so the same entry can be offered
  // again. The other way round it would already be active.
  for (const bool accept : {false, true}) {
    desktop->OpenQuestDialog(-1, mira, *entry);
    CDialogQuest& quest = dialog->GetQuest();
    EXPECT_EQ(dialog->GetKind(), CDialogWindow::kQuest);
    EXPECT_TRUE(quest.Update(0.3f));
    EXPECT_EQ(quest.GetPhase(), CDialogQuest::kPages);
    // Quest texts use a base plus 3, the same number as the quest's id here: 1177 for the offer
    // and 1228 for the first answer.
    EXPECT_EQ(Narrow(quest.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kQuestTexts, 1174 + 3));
    EXPECT_EQ(Narrow(quest.GetOptionText(0)), Text(CDesktop::kQuestTexts, 1225 + 3));
    if (!accept) {
      EXPECT_TRUE(quest.OnOption(1));
      EXPECT_EQ(quest.GetPhase(), CDialogQuest::kDeclined);
      // The first answer only shows the declined phase; the second returns false and finishes the
      // talk.
      EXPECT_FALSE(quest.OnOption(1));
      EXPECT_EQ(entry->state, Logic::KS::CQuestState::kAvailable);
      continue;
    }
    // Three pages, then the final acceptance text; the next answer accepts.
    for (int32_t page = 1; page <= 3; ++page) {
      EXPECT_TRUE(quest.OnOption(0));
      EXPECT_EQ(quest.GetPage(), page);
    }
    EXPECT_EQ(quest.GetPhase(), CDialogQuest::kFinal);
    EXPECT_EQ(Narrow(quest.GetDisplayText(CDialog::kSpoken)), Text(CDesktop::kQuestTexts, 2143 + 3));
    // Option 1 declines on the opening page but accepts in the final phase. The quest turns active
    // with this answer, not while paging.
    EXPECT_FALSE(quest.OnOption(1));
    EXPECT_EQ(entry->state, Logic::KS::CQuestState::kActive);
  }
}

TEST_F(HiringTest, a_recruit_says_yes_or_no_and_joins_only_where_a_level_runs) {
  Logic::KS::CWorldCharacter& aldo = *World()->FindCharacter("Aldo Venn");
  // Declining runs before accepting, and both must leave the team at 0, so neither round disturbs
  // the other.
  for (const int32_t answer : {1, 0}) {
    desktop->OpenRecruitingDialog(aldo, "Brann Tolle");
    CDialogRecruiting& recruiting = dialog->GetRecruiting();
    EXPECT_EQ(recruiting.GetPhase(), CDialogRecruiting::kStart);
    EXPECT_TRUE(recruiting.Update(0.5f));
    EXPECT_EQ(recruiting.GetPhase(), CDialogRecruiting::kOffered);
    EXPECT_TRUE(recruiting.OnOption(answer));
    EXPECT_EQ(recruiting.GetPhase(), answer == 0 ? CDialogRecruiting::kAccepted : CDialogRecruiting::kDeclined);
    EXPECT_EQ(Narrow(recruiting.GetOptionText(1)), Text(CDesktop::kMainTexts, CDialogQuest::kCloseText));
    // No level runs: accepting ends the talk without a recruit.
    EXPECT_FALSE(recruiting.OnOption(1));
    EXPECT_EQ(World()->GetTeamSize(), 0);
  }
  // Called without the dialog, the recruitment itself also returns false, so the refusal does not
  // depend on the conversation.
  EXPECT_FALSE(m_game->GetCampaignLogicSystem()->RecruitCharacter(aldo, "Brann Tolle"));
}

TEST(ConversationLines, voice_lines_pick_their_subtitle_base_by_variant) {
  const CDialog::CVoiceLine* line = CDialog::FindVoiceLine(30);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->expression, 8);
  EXPECT_EQ(line->base[0], 1523);
  EXPECT_EQ(line->base[1], 1624);
  EXPECT_EQ(CDialog::FindVoiceLine(22), nullptr);
}

}  // namespace conversation_test
