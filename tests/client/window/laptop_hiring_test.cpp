// Hiring a team as a player does it: from the game start screen the status
// bar opens the laptop, the agency lists the offered mercenaries, a
// mercenary's page shows what he costs and can do, the call hires him, the
// money log shows the fee, the mail is read, and the hired mercenary stands
// on the game start screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/laptop_window.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace laptop_hiring_test {

// The gift mail the test campaign gets unread.
constexpr const char* kTestMail = "9";
// Cora Lind's price: her fee and what she brings (a rifle, two fragmentation
// grenades and two boxes of rounds, each box half a stack at 2 a stack).
constexpr int64_t kCoraPrice = 800 + 1400 + 2 * 150 + 2 * 1;

harness::GameOptions LaptopOptions() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_MAIL", kTestMail});
  return options;
}

bool WindowEnabled(const harness::StateReport& state, const char* window) {
  const auto found = state.Window(window);
  return found.has_value() && found->enabled;
}

// Every reported window of the name, in the order of the window tree.
std::vector<harness::ReportedWindow> Windows(const harness::StateReport& state, const std::string& name) {
  return state.Windows(name);
}

::testing::AssertionResult WaitForLaptopPage(harness::Game& game, const char* page) {
  return laptop_window::WaitForLaptopPage(game, page, harness::kOverlayWaitFrames);
}

}  // namespace laptop_hiring_test

using namespace laptop_hiring_test;
using laptop_window::ClickNth;
using laptop_window::Values;

TEST(LaptopHiring, TheAgencyHiresAMercenaryWhoThenStandsOnTheGameStartScreen) {
  harness::Game game(LaptopOptions());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.RunUntil(
      "the main menu",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kMainMenu) && state.Fader() == harness::kFaderOff &&
               state.Window("MAIN_NewGame").has_value();
      },
      120));
  ASSERT_TRUE(game.ClickWindow("MAIN_NewGame"));
  ASSERT_TRUE(game.RunUntil(
      "the game start screen",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kGameStart) && state.Has("unread_mail", {"1"});
      },
      10));
  const int64_t money = game.State().Number("money").value_or(0);
  EXPECT_EQ(game.State().Number("transactions"), 0);
  EXPECT_FALSE(game.State().Has("hired_name"));

  // The status bar's laptop button opens the laptop on no page.
  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop",
      [](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kLaptop}) && state.Has("laptop_page", {"-1"});
      },
      10));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_FALSE(WindowEnabled(game.State(), "LT_Shop")) << "no shop before the player owns a base";

  // The agency: the four offers, cheapest first, each with its picture.
  ASSERT_TRUE(game.ClickWindow("LT_KVR"));
  ASSERT_TRUE(WaitForLaptopPage(game, "1"));
  EXPECT_EQ(game.State().Number("browser_page"), harness::browser_page::kAgency);
  // Each price is the fee and the starting equipment's value.
  EXPECT_EQ(game.State().AgencyOffers(),
            (std::vector<harness::AgencyOffer>{
                {"Ilse_Varga", 2452}, {"Cora_Lind", 2502}, {"Brann_Tolle", 2652}, {"Otto_Kern", 2802}}));
  EXPECT_EQ(Windows(game.State(), "MITEM_Portrait").size(), 4u);
  EXPECT_TRUE(Windows(game.State(), "MITEM_Status").empty()) << "nobody is hired or gone yet";
  EXPECT_TRUE(game.ExpectGolden("laptop_agency"));

  // Cora Lind's page: stats, traits and her equipment places.
  ASSERT_TRUE(ClickNth(game, "MITEM_Portrait", 1));
  ASSERT_TRUE(game.RunUntil(
      "Cora Lind's page",
      [](const harness::StateReport& state) {
        return state.HasNumber("browser_page", harness::browser_page::kDetails) &&
               state.Has("agency_selected", {"Cora_Lind"});
      },
      10));
  for (const char* shown : {"MDET_Name", "MDET_TotalCosts", "CD_Level", "CD_Agility", "CD_Medical", "MDET_Trait1",
                            "MDET_Trait2", "MDET_Portrait"})
    EXPECT_TRUE(game.State().Window(shown).has_value()) << shown;
  EXPECT_FALSE(game.State().Window("MDET_Trait3").has_value()) << "she has two traits";
  EXPECT_EQ(Windows(game.State(), "MDET_Inventory").size(), 6u);
  EXPECT_TRUE(WindowEnabled(game.State(), "MDET_ContactButton"));
  // Her rifle, her grenades and rounds lie in the places; the costs split
  // into fee and equipment.
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.ExpectGolden("laptop_agency_cora"));
  {
    // Her name and the line under it stand apart: blank rows between them.
    const std::optional<harness::ReportedWindow> name = game.State().Window("MDET_Name");
    const std::optional<harness::ReportedWindow> line = game.State().Window("MDET_Desc");
    ASSERT_TRUE(name.has_value() && line.has_value());
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    const auto rows =
        screen.Crop(name->x, name->y, name->width, line->y + line->height - name->y).RowsBrighterThanCorner(150);
    ASSERT_GE(rows.size(), 2u) << "the name runs into the description";
    EXPECT_GE(rows[1].first - rows[0].second, 3) << "rows " << rows[0].second << " and " << rows[1].first;
  }
  // Next and previous step through the offers.
  ASSERT_TRUE(game.ClickWindow("MDET_Next"));
  EXPECT_TRUE(game.State().Has("agency_selected", {"Brann_Tolle"}));
  ASSERT_TRUE(game.ClickWindow("MDET_Previous"));
  EXPECT_TRUE(game.State().Has("agency_selected", {"Cora_Lind"}));

  // The call rings, connects, and she takes the offer.
  ASSERT_TRUE(game.ClickWindow("MDET_ContactButton"));
  ASSERT_TRUE(game.RunUntil(
      "the call",
      [](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kDialog}) &&
               state.HasNumber("hiring_phase", harness::hiring::kCalling);
      },
      10));
  ASSERT_TRUE(game.RunUntil(
      "the mercenary answers",
      [](const harness::StateReport& state) {
        return state.HasNumber("hiring_phase", harness::hiring::kTalking) && state.Window("DIALOG_Option1").has_value();
      },
      400));
  EXPECT_EQ(game.State().Number("money"), money) << "nothing is paid before the answer";
  ASSERT_TRUE(game.ClickWindow("DIALOG_Option1"));
  EXPECT_TRUE(game.State().HasNumber("hiring_step", harness::hiring::kStepAnswered));
  EXPECT_EQ(game.State().Number("money"), money - kCoraPrice);
  EXPECT_EQ(Values(game.State(), "hired_name"), std::vector<std::string>{"Cora_Lind"});
  // The call ends by itself after her line; hanging up closes it.
  ASSERT_TRUE(game.RunUntil(
      "the call ended",
      [](const harness::StateReport& state) {
        return state.HasNumber("hiring_phase", harness::hiring::kEnded) && state.Window("DIALOG_Option2").has_value();
      },
      600));
  ASSERT_TRUE(game.ClickWindow("DIALOG_Option2"));

  // Back on her page in the agency: she is marked hired and cannot be
  // called again; the front page marks her too.
  ASSERT_TRUE(WaitForLaptopPage(game, "1"));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.State().Has("agency_selected", {"Cora_Lind"}));
  EXPECT_FALSE(WindowEnabled(game.State(), "MDET_ContactButton"));
  EXPECT_TRUE(game.State().Window("MDET_Status").has_value());
  ASSERT_TRUE(game.ClickWindow("BROWSER_Home"));
  ASSERT_TRUE(game.RunUntil(
      "the front page",
      [](const harness::StateReport& state) { return state.HasNumber("browser_page", harness::browser_page::kAgency); },
      10));
  EXPECT_EQ(Windows(game.State(), "MITEM_Status").size(), 1u);

  // The money log shows the fee.
  ASSERT_TRUE(game.ClickWindow("LT_Financial"));
  ASSERT_TRUE(WaitForLaptopPage(game, "3"));
  EXPECT_EQ(game.State().Number("transactions"), 1);
  EXPECT_EQ(Windows(game.State(), "TRITEM_Debit").size(), 1u);
  EXPECT_TRUE(Windows(game.State(), "TRITEM_Credit").empty());
  EXPECT_FALSE(WindowEnabled(game.State(), "FINANCIAL_PreviousPage"));
  EXPECT_FALSE(WindowEnabled(game.State(), "FINANCIAL_NextPage"));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.ExpectGolden("laptop_transactions"));

  // The newest mail is the unread one; opening it marks it read.
  ASSERT_TRUE(game.ClickWindow("LT_EMails"));
  ASSERT_TRUE(WaitForLaptopPage(game, "0"));
  EXPECT_EQ(Windows(game.State(), "EMAIL_Header_Button").size(), 5u);
  ASSERT_TRUE(ClickNth(game, "EMAIL_Header_Button", 0));
  ASSERT_TRUE(game.RunUntil(
      "the mail", [](const harness::StateReport& state) { return state.Window("EMAIL_Popup_Text").has_value(); }, 10));
  EXPECT_EQ(game.State().Number("unread_mail"), 0);
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.ExpectGolden("laptop_mail_open"));
  ASSERT_TRUE(game.ClickWindow("EMAIL_Popup_Close"));
  EXPECT_FALSE(game.State().Window("EMAIL_Popup_Text").has_value());

  // Closing the laptop shows her on the game start screen.
  ASSERT_TRUE(game.ClickWindow("LT_Close"));
  ASSERT_TRUE(game.RunUntil(
      "the game start screen again",
      [](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kNone}) && state.Number("hired") == 1;
      },
      harness::kOverlayWaitFrames));
  EXPECT_EQ(Windows(game.State(), "GSTART_Portrait").size(), 1u);
  EXPECT_TRUE(WindowEnabled(game.State(), "GSTART_StartButton"));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
