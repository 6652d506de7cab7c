// The laptop's shop, quest log and personnel as a player uses them from the
// strategic map: an article goes into the order, the order form chooses the
// delivery and places it (the money and the money log count it), the quest
// log shows the campaign's open quest, personnel the hired team, and once
// game time has passed on the map the goods wait at the base.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/client/window/laptop_window.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"

namespace laptop_pages_test {

// The article the test run's shop offers: an item with uses (category 3)
// of 1200 at 1.2 kg, so that two pieces cost 204 standard shipping and 1080
// express.
constexpr const char* kArticle = "900";
constexpr const char* kArticleSpec = "900,1200,1200";
constexpr int64_t kPieces = 2;
constexpr int64_t kGoods = 2400;
constexpr int64_t kStandardShipping = 204;
constexpr int64_t kExpressShipping = 1080;
// The shop's transaction kind.
constexpr const char* kShopPayment = "2";
// Eight game hours (express) at the map's fastest speed are 20 seconds.
constexpr uint32_t kDeliveryFrames = 2400;
constexpr uint32_t kCounterFrames = 300;

harness::GameOptions PagesOptions() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  options.environment.push_back({"KST_TEST_SHOP_ITEM", kArticleSpec});
  return options;
}

using laptop_window::ClickNth;
using laptop_window::Values;

::testing::AssertionResult WaitForLaptopPage(harness::Game& game, const char* page) {
  return laptop_window::WaitForLaptopPage(game, page, harness::kOverlayWaitFrames);
}

// The team, landed by Cape Camp, marches in and takes the camp: the
// player's base, without which there is no shop.
::testing::AssertionResult TakeTheBase(harness::Game& game) {
  ::testing::AssertionResult result = game.RunUntil(
      "the landed team",
      [](const harness::StateReport& state) {
        return state.Window("MapSquad0").has_value() && state.Window("MapLocation6").has_value();
      },
      300);
  if (!result) return result;
  if (!(result = game.PressKey(XK_1))) return result;
  if (!(result = game.ClickWindow("MapLocation6", harness::Game::kRightButton))) return result;
  if (!(result = game.ClickWindow("MAP_Speed24"))) return result;
  return game.RunUntil(
      "the base taken", [](const harness::StateReport& state) { return state.Has("player_base", {"1"}); }, 1500);
}

TEST(LaptopPages, AnOrderIsPaidAndArrivesTheQuestLogAndPersonnelListTheCampaign) {
  harness::Game game(PagesOptions());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachStrategicMap(game));
  EXPECT_TRUE(game.State().Has("player_base", {"0"}));
  ASSERT_TRUE(TakeTheBase(game));
  ASSERT_TRUE(game.ClickWindow("GLOB_Laptop"));
  ASSERT_TRUE(game.RunUntil(
      "the laptop", [](const harness::StateReport& state) { return state.Has("overlay", {harness::overlay::kLaptop}); },
      10));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));

  // The shop opens on its catalogue page; the items category lists the
  // article, which a click selects.
  ASSERT_TRUE(game.ClickWindow("LT_Shop")) << "the player owns a base";
  ASSERT_TRUE(WaitForLaptopPage(game, "2"));
  EXPECT_EQ(game.State().Number("browser_page"), 104);
  EXPECT_EQ(game.State().Number("shop_category"), 0);
  ASSERT_TRUE(game.ClickWindow("SHOP_Items"));
  EXPECT_EQ(game.State().Number("shop_category"), 3);
  const std::vector<std::string> articles = Values(game.State(), "shop_article");
  size_t article = articles.size();
  for (size_t i = 0; i < articles.size(); ++i)
    if (articles[i] == kArticle) article = i;
  ASSERT_LT(article, articles.size()) << "the items list the test's article";
  ASSERT_LT(article, 18u) << "on the first page";
  EXPECT_EQ(game.State().Windows("SITEM_Icon").size(), std::min<size_t>(articles.size(), 18));
  EXPECT_EQ(game.State().Cart(), (harness::ShopCart{0, 0, 0}));
  ASSERT_TRUE(ClickNth(game, "SITEM_Icon", article));
  EXPECT_TRUE(game.State().Has("shop_selected", {kArticle}));
  EXPECT_TRUE(game.State().Window("ID_Name").has_value()) << "the details show the article";

  // Two in, one out, one in again: two pieces in the cart.
  for (const char* button : {"SHOP_Add", "SHOP_Add", "SHOP_Remove", "SHOP_Add"}) ASSERT_TRUE(game.ClickWindow(button));
  EXPECT_EQ(game.State().Cart(), (harness::ShopCart{kPieces, kGoods, kStandardShipping}));
  EXPECT_TRUE(game.ExpectGolden("laptop_shop"));

  // The order form: one line; express costs more, standard again less.
  ASSERT_TRUE(game.ClickWindow("SHOP_OrderForm"));
  ASSERT_TRUE(game.RunUntil(
      "the order form", [](const harness::StateReport& state) { return state.Has("browser_page", {"105"}); }, 10));
  EXPECT_EQ(game.State().Number("order_lines_shown"), 1);
  ASSERT_TRUE(game.ClickWindow("SOFORM_Express"));
  EXPECT_EQ(game.State().Cart(), (harness::ShopCart{kPieces, kGoods, kExpressShipping}));
  ASSERT_TRUE(game.ClickWindow("SOFORM_Standard"));
  EXPECT_EQ(game.State().Cart(), (harness::ShopCart{kPieces, kGoods, kStandardShipping}));
  ASSERT_TRUE(game.ClickWindow("SOFORM_Express"));
  EXPECT_TRUE(game.ExpectGolden("laptop_order"));

  // Placing pays goods and shipping once, in the money log.
  const int64_t money = game.State().Number("money").value_or(-1);
  const int64_t transactions = game.State().Number("transactions").value_or(-1);
  ASSERT_TRUE(game.ClickWindow("SOFORM_Place"));
  EXPECT_EQ(game.State().Number("money"), money - kGoods - kExpressShipping);
  EXPECT_EQ(game.State().Number("transactions"), transactions + 1);
  EXPECT_TRUE(game.State().Has("last_transaction", {kShopPayment, std::to_string(-(kGoods + kExpressShipping))}));
  EXPECT_EQ(game.State().Number("orders_in_transit"), 1);
  EXPECT_EQ(game.State().Number("order_lines_shown"), 0) << "a new, empty order";
  EXPECT_EQ(game.State().Cart().value_or(harness::ShopCart{-1}).pieces, 0);
  EXPECT_TRUE(game.State().Window("SOFORM_Warning").has_value());
  // An empty order is refused and costs nothing.
  ASSERT_TRUE(game.ClickWindow("SOFORM_Place"));
  EXPECT_EQ(game.State().Number("money"), money - kGoods - kExpressShipping);
  EXPECT_EQ(game.State().Number("transactions"), transactions + 1);
  // The money displays count down to the new balance.
  ASSERT_TRUE(game.RunFrames(kCounterFrames));

  // The quest log lists the campaign's open quest and shows it on a click.
  ASSERT_TRUE(game.ClickWindow("LT_Files"));
  ASSERT_TRUE(WaitForLaptopPage(game, "4"));
  EXPECT_EQ(Values(game.State(), "quest_listed"), std::vector<std::string>{"1"});
  EXPECT_FALSE(game.State().Window("QUEST_SelName").has_value()) << "nothing selected yet";
  ASSERT_TRUE(ClickNth(game, "QUEST_Button", 0));
  EXPECT_TRUE(game.State().Has("quest_selected", {"1"}));
  EXPECT_TRUE(game.State().Window("QUEST_SelName").has_value());
  EXPECT_TRUE(game.State().Window("QUEST_SelDesc").has_value());
  EXPECT_FALSE(game.State().Window("QUEST_SelReportButton").has_value()) << "the quest has no report";
  EXPECT_TRUE(game.ExpectGolden("laptop_quests"));

  // Personnel: the two hired.
  ASSERT_TRUE(game.ClickWindow("LT_Personnel"));
  ASSERT_TRUE(WaitForLaptopPage(game, "5"));
  std::vector<std::string> team = Values(game.State(), "personnel");
  std::sort(team.begin(), team.end());
  EXPECT_EQ(team, (std::vector<std::string>{"Brann_Tolle", "Ilse_Varga"}));
  EXPECT_EQ(game.State().Windows("PERSONNEL_Contract").size(), 2u);
  EXPECT_TRUE(game.ExpectGolden("laptop_personnel"));

  // Back on the map at the fastest speed the parcel comes after eight
  // game hours: both pieces wait at the base.
  ASSERT_TRUE(game.ClickWindow("LT_Close"));
  ASSERT_TRUE(game.RunUntil(
      "the map again",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Window("MAP_Speed24").has_value() &&
               !state.Has("overlay", {harness::overlay::kLaptop});
      },
      harness::kOverlayWaitFrames));
  EXPECT_EQ(game.State().Number("delivered_items"), 0);
  const int64_t ordered = game.State().Number("game_time").value_or(0);
  ASSERT_TRUE(game.ClickWindow("MAP_Speed24"));
  ASSERT_TRUE(game.RunUntil(
      "the delivery", [](const harness::StateReport& state) { return state.Number("delivered_items") == kPieces; },
      kDeliveryFrames));
  EXPECT_EQ(game.State().Number("orders_in_transit"), 0);
  EXPECT_GE(game.State().Number("game_time").value_or(0), ordered + 8 * 3600 - 60);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace laptop_pages_test
