// Hires the agency refuses, as a player meets them: a full team, a mercenary
// the player cannot pay and one who will not work beside a teammate each say
// why in the call, and the money, the team, the money log and the agency's
// offers stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/client/window/laptop_window.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace hiring_refused_test {

// The call rings 2.5 s and connects 2.5 s before the mercenary answers.
constexpr uint32_t kAnswerFrames = 400;

// Mercenaries the demo lacks: two to fill the team with the demo's four, a
// third for the seventh place, one far too dear, one who hates Brann Tolle,
// and one without a fee, whom the agency does not offer.
constexpr const char* kMercenaries = R"(
Character("Hal Brook", 0) { HiringFee 100 VoiceType 1 Head 1 Portrait 60 }
Character("Nell Shaw", 0) { HiringFee 110 VoiceType 2 Gender 1 Head 1 Portrait 60 }
Character("Tess Marr", 0) { HiringFee 120 VoiceType 2 Gender 1 Head 1 Portrait 60 }
Character("Vic Grane", 0) { HiringFee 130 VoiceType 4 Head 1 Portrait 60 Hates 0 "Brann Tolle" }
Character("Lord Ashby", 0) { HiringFee 50000 VoiceType 3 Head 1 Portrait 60 }
Character("Jon Unpaid", 0) { VoiceType 1 Head 1 Portrait 60 }
)";
// The team before the laptop opens: six, the most a team may have before it
// lands.
constexpr const char* kTeam = "Ilse Varga,Cora Lind,Brann Tolle,Otto Kern,Hal Brook,Nell Shaw";
constexpr int kTeamLimit = 6;

// Main texts of the call's status line, and the character texts of the
// spoken lines (each a base plus the speaker's voice).
constexpr int kNoMoneyText = 1208;
constexpr int kTeamFullText = 1209;
constexpr int kNoMoneyLine = 1018;
constexpr int kHatedLine = 1523;

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_MERCENARIES", kMercenaries});
  options.environment.push_back({"KST_TEST_HIRE", kTeam});
  return options;
}

// What a refusal must leave as it was.
struct Counts {
  int64_t money;
  int64_t mercenaries;
  int64_t transactions;
  std::vector<harness::AgencyOffer> offers;
  bool operator==(const Counts&) const = default;
};

Counts Count(const harness::StateReport& state, const std::vector<harness::AgencyOffer>& offers) {
  return {state.Number("money").value_or(-1), state.Number("mercenaries").value_or(-1),
          state.Number("transactions").value_or(-1), offers};
}

// The place of that mercenary among the offers; their count when he is not
// offered.
size_t OfferPlace(const std::vector<harness::AgencyOffer>& offers, std::string_view name) {
  return static_cast<size_t>(std::find_if(offers.begin(), offers.end(),
                                          [name](const harness::AgencyOffer& offer) { return offer.name == name; }) -
                             offers.begin());
}

void PrintTo(const Counts& counts, std::ostream* out) {
  *out << "money " << counts.money << ", mercenaries " << counts.mercenaries << ", transactions " << counts.transactions
       << ", " << counts.offers.size() << " offers";
}

::testing::AssertionResult ToTheFrontPage(harness::Game& game) {
  if (!game.ClickWindow("BROWSER_Home")) return ::testing::AssertionFailure() << "no home button";
  return game.RunUntil(
      "the agency's front page",
      [](const harness::StateReport& state) {
        return state.HasNumber("browser_page", harness::browser_page::kAgency) &&
               state.Window("MITEM_Portrait").has_value();
      },
      harness::kOverlayWaitFrames);
}

}  // namespace hiring_refused_test

TEST(HiringRefused, EachRefusalSaysWhyInTheCallAndChangesNothing) {
  using namespace hiring_refused_test;
  using laptop_window::ClickNth;
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachMainMenu(game));
  ASSERT_TRUE(harness::NewGame(game));
  ASSERT_TRUE(harness::WaitForHired(game, kTeamLimit));

  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop", [](const harness::StateReport& state) { return state.Has("overlay", {harness::overlay::kLaptop}); },
      10));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  ASSERT_TRUE(game.ClickWindow("LT_KVR"));
  ASSERT_TRUE(laptop_window::WaitForLaptopPage(game, "1", harness::kOverlayWaitFrames));
  // Every mercenary with a fee is offered, the one without is not.
  const std::vector<harness::AgencyOffer> offers = game.State().AgencyOffers();
  EXPECT_EQ(offers.size(), 9u) << "the demo's four and five of the six added";
  EXPECT_EQ(OfferPlace(offers, "Jon_Unpaid"), offers.size());
  ASSERT_FALSE(offers.empty());
  EXPECT_EQ(offers.back().name, "Lord_Ashby") << "the dearest comes last";
  const Counts before = Count(game.State(), offers);
  ASSERT_EQ(before.mercenaries, kTeamLimit);

  struct Refusal {
    const char* name;
    int voice;
    // The status line's text (-1: the status stays hidden) and the spoken line.
    int status;
    int spoken;
  };
  const Refusal refusals[] = {
      {"Lord_Ashby", 3, kNoMoneyText, kNoMoneyLine + 3},
      {"Tess_Marr", 2, kTeamFullText, kNoMoneyLine + 2},
      {"Vic_Grane", 4, -1, kHatedLine + 4},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    const size_t item = OfferPlace(offers, refusal.name);
    ASSERT_LT(item, offers.size());
    ASSERT_TRUE(ClickNth(game, "MITEM_Portrait", item));
    ASSERT_TRUE(game.RunUntil(
        "the mercenary's page",
        [&refusal](const harness::StateReport& state) {
          return state.HasNumber("browser_page", harness::browser_page::kDetails) &&
                 state.Has("agency_selected", {refusal.name});
        },
        10));
    ASSERT_TRUE(game.ClickWindow("MDET_ContactButton"));
    ASSERT_TRUE(game.RunUntil(
        "the mercenary answers",
        [](const harness::StateReport& state) {
          return state.HasNumber("hiring_phase", harness::hiring::kTalking) &&
                 state.Window("DIALOG_Option1").has_value();
        },
        kAnswerFrames));
    // The player takes the offer; the mercenary says why it cannot be.
    ASSERT_TRUE(game.ClickWindow("DIALOG_Option1"));
    EXPECT_TRUE(game.State().HasNumber("hiring_step", harness::hiring::kStepAnswered));
    const std::optional<harness::HiringText> said = game.State().CallTexts();
    ASSERT_TRUE(said.has_value()) << game.State().Text();
    if (refusal.status != -1) {
      EXPECT_EQ(said->status, refusal.status);
      EXPECT_TRUE(said->statusShown) << "the reason shows";
    } else {
      EXPECT_FALSE(said->statusShown) << "no status while the mercenary talks";
    }
    EXPECT_EQ(said->spoken, refusal.spoken);
    EXPECT_TRUE(said->spokenShown);
    EXPECT_EQ(Count(game.State(), offers), before);
    // The call shows its own elements only (no other window's layout).
    EXPECT_FALSE(game.State().Window("NOTICE_Close").has_value());
    if (refusal.status == kNoMoneyText) {
      ASSERT_TRUE(game.RunFrames(2));
      EXPECT_TRUE(game.ExpectGolden("hiring_refused"));
    }

    // Closing: the call ends without an arrival, then hangs up.
    ASSERT_TRUE(game.ClickWindow("DIALOG_Option2"));
    EXPECT_TRUE(game.State().HasNumber("hiring_phase", harness::hiring::kEnded));
    ASSERT_TRUE(game.State().CallTexts().has_value()) << game.State().Text();
    EXPECT_FALSE(game.State().CallTexts()->spokenShown) << "nobody is announced";
    ASSERT_TRUE(game.ClickWindow("DIALOG_Option2"));
    ASSERT_TRUE(laptop_window::WaitForLaptopPage(game, "1", harness::kOverlayWaitFrames));
    // The refused mercenary can still be called.
    ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
    EXPECT_TRUE(game.State().Has("agency_selected", {refusal.name}));
    const auto contact = game.State().Window("MDET_ContactButton");
    ASSERT_TRUE(contact.has_value());
    EXPECT_TRUE(contact->enabled);
    ASSERT_TRUE(ToTheFrontPage(game));
    EXPECT_EQ(Count(game.State(), game.State().AgencyOffers()), before);
  }

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
