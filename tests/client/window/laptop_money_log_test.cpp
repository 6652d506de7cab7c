// A money log longer than a page, as a player reads it: forty hiring fees
// fill two pages of nineteen and a third of two; the page buttons step back
// and on, and every fee shows exactly once across the pages, oldest first.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/client/window/laptop_window.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace laptop_money_log_test {

constexpr int kHires = 40;
constexpr int kRowsPerPage = 19;
// Each mercenary's fee differs, so a row's amount tells which hire it is.
constexpr int kFirstFee = 100;

std::string Name(int i) {
  char name[32];
  std::snprintf(name, sizeof(name), "Hand %02d", i);
  return name;
}

harness::GameOptions Options() {
  std::string mercenaries;
  std::string team;
  for (int i = 0; i < kHires; ++i) {
    mercenaries += "Character(\"" + Name(i) + "\", 0) { HiringFee " + std::to_string(kFirstFee + i) +
                   " VoiceType 1 Head 1 Portrait 60 }\n";
    team += (i == 0 ? "" : ",") + Name(i);
  }
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_MERCENARIES", mercenaries});
  options.environment.push_back({"KST_TEST_HIRE", team});
  return options;
}

struct Page {
  std::optional<harness::TransactionsPage> view;
  std::vector<int64_t> amounts;
  bool previous = false;
  bool next = false;
};

Page Read(const harness::StateReport& state) {
  Page page;
  page.view = state.Transactions();
  page.amounts = state.NumberColumn("transaction_row");
  const auto previous = state.Window("FINANCIAL_PreviousPage");
  const auto next = state.Window("FINANCIAL_NextPage");
  page.previous = previous.has_value() && previous->enabled;
  page.next = next.has_value() && next->enabled;
  return page;
}

// The fees of hires [first, first + count), as the log shows them.
std::vector<int64_t> Fees(int first, int count) {
  std::vector<int64_t> fees;
  for (int i = first; i < first + count; ++i) fees.push_back(-(kFirstFee + i));
  return fees;
}

// A click on the button where it stands, enabled or not, as a player's.
::testing::AssertionResult Press(harness::Game& game, const char* button) {
  const auto window = game.State().Window(button);
  if (!window) return ::testing::AssertionFailure() << "no " << button;
  return game.Click(window->CentreX(), window->CentreY());
}

::testing::AssertionResult OpenMoneyLog(harness::Game& game) {
  if (auto r = game.ClickWindow("GLOB_Laptop"); !r) return r;
  if (auto r = game.RunUntil(
          "the laptop",
          [](const harness::StateReport& state) { return state.Has("overlay", {harness::overlay::kLaptop}); }, 10);
      !r)
    return r;
  if (auto r = game.RunFrames(harness::kOverlayWaitFrames); !r) return r;
  if (auto r = game.ClickWindow("LT_Financial"); !r) return r;
  return laptop_window::WaitForLaptopPage(game, "3", harness::kOverlayWaitFrames);
}

TEST(LaptopMoneyLog, FortyFeesPageByNineteenAndEachShowsOnce) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachMainMenu(game));
  ASSERT_TRUE(harness::NewGame(game));
  ASSERT_TRUE(game.RunUntil(
      "the hires paid", [](const harness::StateReport& state) { return state.Number("transactions") == kHires; },
      harness::kOverlayWaitFrames));
  ASSERT_TRUE(OpenMoneyLog(game));

  // The log opens on its last page: the two newest fees.
  const Page last = Read(game.State());
  EXPECT_EQ(last.view, (harness::TransactionsPage{3, 3}));
  EXPECT_EQ(last.amounts, Fees(2 * kRowsPerPage, 2));
  EXPECT_TRUE(last.previous);
  EXPECT_FALSE(last.next);

  // Back a page: nineteen rows, both ways open.
  ASSERT_TRUE(game.ClickWindow("FINANCIAL_PreviousPage"));
  const Page middle = Read(game.State());
  EXPECT_EQ(middle.view, (harness::TransactionsPage{2, 3}));
  EXPECT_EQ(middle.amounts, Fees(kRowsPerPage, kRowsPerPage));
  EXPECT_TRUE(middle.previous);
  EXPECT_TRUE(middle.next);
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  EXPECT_TRUE(game.ExpectGolden("laptop_transactions_middle"));

  // The first page holds the oldest; there is nothing before it, and the
  // disabled button does not move.
  ASSERT_TRUE(game.ClickWindow("FINANCIAL_PreviousPage"));
  const Page first = Read(game.State());
  EXPECT_EQ(first.view, (harness::TransactionsPage{1, 3}));
  EXPECT_EQ(first.amounts, Fees(0, kRowsPerPage));
  EXPECT_FALSE(first.previous);
  EXPECT_TRUE(first.next);
  ASSERT_TRUE(Press(game, "FINANCIAL_PreviousPage"));
  EXPECT_EQ(Read(game.State()).view, first.view);

  // On again to the end; the last page's next does not move either.
  ASSERT_TRUE(game.ClickWindow("FINANCIAL_NextPage"));
  EXPECT_EQ(Read(game.State()).amounts, middle.amounts);
  ASSERT_TRUE(game.ClickWindow("FINANCIAL_NextPage"));
  EXPECT_EQ(Read(game.State()).amounts, last.amounts);
  ASSERT_TRUE(Press(game, "FINANCIAL_NextPage"));
  EXPECT_EQ(Read(game.State()).view, last.view);

  // Reopened from the first page, the log starts on its last page again.
  ASSERT_TRUE(game.ClickWindow("FINANCIAL_PreviousPage"));
  ASSERT_TRUE(game.ClickWindow("FINANCIAL_PreviousPage"));
  ASSERT_TRUE(game.ClickWindow("LT_Close"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop closed",
      [](const harness::StateReport& state) {
        return !state.Has("overlay", {harness::overlay::kLaptop}) && state.Window("GLOB_Laptop").has_value();
      },
      harness::kOverlayWaitFrames));
  ASSERT_TRUE(OpenMoneyLog(game));
  EXPECT_EQ(Read(game.State()).view, last.view);
  EXPECT_EQ(game.State().Number("transactions"), kHires) << "reading the log pays nothing";

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace laptop_money_log_test
