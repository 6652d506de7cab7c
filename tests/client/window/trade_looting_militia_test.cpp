// The trade, looting and militia screens in the game: opened over the
// campaign on the strategic map (KST_TEST_SCREEN stands in for the location
// window), worked with the mouse and keys, and closed. The trader Mira Holt
// sells from her stock, the Old Mine's chest is looted, and a rifle bought
// from her arms a militia recruit. Every store's items and both sides' money
// are counted before the screen opens and after it closes.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/client/window/item_screens.h"
#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"

namespace trade_looting_test {

using item_screens::kCoraItems;
using item_screens::kCoraPrice;

// Mira Holt's stock, in the order she shows it: the assault rifle first; its
// price.
constexpr int64_t kRiflePrice = 1400;
constexpr int64_t kTraderStartMoney = 700;
// The Old Mine's chest: a medikit, 60 rifle rounds, a grenade, two lumps of
// ore and 250 in money.
constexpr int64_t kChestUnits = 1 + 60 + 1 + 2 + 250;
constexpr int64_t kChestMoney = 250;

harness::GameOptions ScreenOptions(const char* screen) {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Cora Lind"});
  options.environment.push_back({"KST_TEST_SCREEN", screen});
  return options;
}

using item_screens::Count;

using item_screens::Holdings;

using item_screens::RightClick;

::testing::AssertionResult WaitForScreen(harness::Game& game, const char* overlay) {
  if (auto open = game.RunUntil(
          "the item screen",
          [overlay](const harness::StateReport& state) {
            return state.ShowsModule(harness::module::kStrategicMap) && state.Has("overlay", {overlay});
          },
          60);
      !open)
    return open;
  return game.RunFrames(harness::kOverlayWaitFrames);
}

// From the main menu through the game start to the screen over the map.
::testing::AssertionResult OpenScreen(harness::Game& game, const char* overlay) {
  if (auto started = game.Start(); !started) return started;
  // Cora hired.
  if (auto begun = harness::StartCampaign(game, 1); !begun) return begun;
  return WaitForScreen(game, overlay);
}

// Buys what lies in the trader's first place (the rifle) and closes the
// trade screen, which settles it.
::testing::AssertionResult BuyFirstAndClose(harness::Game& game) {
  const auto places = game.State().Windows("TRADER_Inv");
  if (places.empty()) return ::testing::AssertionFailure() << "no trader places";
  if (auto clicked = RightClick(game, places.front()); !clicked) return clicked;
  if (auto closed = game.ClickWindow("TRADER_CloseButton"); !closed) return closed;
  return game.RunUntil(
      "the trade screen closed",
      [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames);
}

}  // namespace trade_looting_test

namespace tlt = trade_looting_test;

TEST(TradeScreen, BuyingTheRifleFromTheStockedTraderSettlesItsPriceOnClosing) {
  // The second opening sweeps both grids over what the first one left.
  harness::Game game(tlt::ScreenOptions("trade,trade"));
  ASSERT_TRUE(tlt::OpenScreen(game, harness::overlay::kTrade));
  const harness::StateReport& state = game.State();
  const tlt::Holdings before = tlt::Count(state);
  EXPECT_EQ(before.money, 40000 - tlt::kCoraPrice) << "Cora's price is paid";
  EXPECT_EQ(before.traderMoney, tlt::kTraderStartMoney);
  EXPECT_EQ(before.playerItems, tlt::kCoraItems);
  // Rifle, handgun, 30 and 24 rounds, a grenade, a medikit, a vest, a ration.
  EXPECT_EQ(before.traderItems, 1 + 1 + 30 + 24 + 1 + 1 + 1 + 1);
  EXPECT_EQ(state.Number("pending"), 0);
  EXPECT_EQ(tlt::Count(state, "working_items", "player"), before.playerItems);
  EXPECT_EQ(tlt::Count(state, "working_items", "trader"), before.traderItems);
  // Both grids, the sums of money, the trader's name and words.
  ASSERT_EQ(state.Windows("PLAYER_Inv").size(), 18u);
  ASSERT_EQ(state.Windows("TRADER_Inv").size(), 18u);
  for (const char* shown : {"TRADER_Name", "TRADER_Wealth", "PLAYER_Wealth", "TRADER_Dialog", "TRADER_Portrait"})
    EXPECT_TRUE(state.Window(shown).has_value()) << shown;
  EXPECT_TRUE(game.ExpectGolden("trade_screen"));

  // A right-click on the rifle moves it into Cora's bag at its price, which
  // stays pending until the screen closes.
  ASSERT_TRUE(tlt::RightClick(game, game.State().Windows("TRADER_Inv").front()));
  EXPECT_EQ(game.State().Number("pending"), tlt::kRiflePrice);
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "player"), before.playerItems + 1);
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "trader"), before.traderItems - 1);
  EXPECT_EQ(game.State().Number("money"), before.money) << "nothing is paid before the screen closes";
  ASSERT_TRUE(game.ClickWindow("TRADER_CloseButton"));
  ASSERT_TRUE(game.RunUntil(
      "the screen closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));
  const tlt::Holdings bought = tlt::Count(game.State());
  EXPECT_EQ(bought.money, before.money - tlt::kRiflePrice);
  EXPECT_EQ(bought.traderMoney, before.traderMoney + tlt::kRiflePrice);
  EXPECT_EQ(bought.playerItems, before.playerItems + 1);
  EXPECT_EQ(bought.traderItems, before.traderItems - 1);
  EXPECT_FALSE(game.State().Has("pending"));

  // Right-clicks on every place of both grids buy or sell what lies there;
  // whatever changes hands is priced into the pending sum, never paid yet.
  ASSERT_TRUE(tlt::WaitForScreen(game, harness::overlay::kTrade));
  for (const auto& window : game.State().Windows("TRADER_Inv")) ASSERT_TRUE(tlt::RightClick(game, window));
  for (const auto& window : game.State().Windows("PLAYER_Inv")) ASSERT_TRUE(tlt::RightClick(game, window));
  EXPECT_EQ(game.State().Number("money"), bought.money) << "nothing is paid before the screen closes";
  EXPECT_EQ(game.State().Number("trader_money"), bought.traderMoney);
  const int64_t pending = game.State().Number("pending").value_or(0);
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "player") + tlt::Count(game.State(), "working_items", "trader"),
            bought.playerItems + bought.traderItems);
  // A stock that fits one page leaves both page arrows without effect.
  ASSERT_TRUE(game.State().Window("SCROLL_Down").has_value());
  EXPECT_FALSE(game.State().Window("SCROLL_Down")->enabled);
  EXPECT_FALSE(game.State().Window("SCROLL_Up")->enabled);

  ASSERT_TRUE(game.ClickWindow("TRADER_CloseButton"));
  ASSERT_TRUE(game.RunUntil(
      "the screen closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));
  const tlt::Holdings after = tlt::Count(game.State());
  EXPECT_EQ(after.money, bought.money - pending);
  EXPECT_EQ(after.traderMoney, bought.traderMoney + pending);
  EXPECT_EQ(after.playerItems + after.traderItems, before.playerItems + before.traderItems);
  EXPECT_EQ(after.money + after.traderMoney, before.money + before.traderMoney) << "money only changed hands";
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

TEST(LootingScreen, TakingFromTheOldMinesChestCommitsOnClosingWithNothingLostOrGained) {
  harness::Game game(tlt::ScreenOptions("loot"));
  ASSERT_TRUE(tlt::OpenScreen(game, harness::overlay::kLooting));
  const tlt::Holdings before = tlt::Count(game.State());
  EXPECT_EQ(before.containerItems, tlt::kChestUnits);
  EXPECT_EQ(before.playerItems, tlt::kCoraItems);
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "container"), before.containerItems);
  ASSERT_EQ(game.State().Windows("LOOT_PlayerInv").size(), 18u);
  ASSERT_EQ(game.State().Windows("LOOT_ContainerInv").size(), 18u);
  for (const char* shown : {"LOOT_ContainerName", "LOOT_TotalBalance", "LOOT_PlayerName", "LOOT_Portrait"})
    EXPECT_TRUE(game.State().Window(shown).has_value()) << shown;
  // The mercenary's portrait is her head, lit brighter than its backdrop.
  if (const auto portrait = game.State().Window("LOOT_Portrait")) {
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_GT(screen.Crop(portrait->x, portrait->y, portrait->width, portrait->height).CountBrighterThanCorner(60),
              portrait->width * portrait->height / 10);
  }
  EXPECT_TRUE(game.ExpectGolden("looting_screen"));

  // One right-click takes the medikit into the bag, for now only on the
  // screen.
  ASSERT_TRUE(tlt::RightClick(game, game.State().Windows("LOOT_ContainerInv").front()));
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "player"), before.playerItems + 1);
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "container"), before.containerItems - 1);
  // The rest: money reaches the balance at once, items only on closing.
  for (const auto& window : game.State().Windows("LOOT_ContainerInv")) ASSERT_TRUE(tlt::RightClick(game, window));
  const int64_t taken = game.State().Number("money").value_or(0) - before.money;
  EXPECT_EQ(taken, tlt::kChestMoney);
  EXPECT_EQ(tlt::Count(game.State(), "items", "player"), before.playerItems) << "the inventory changes on closing only";

  ASSERT_TRUE(game.PressKey(XK_Escape));
  ASSERT_TRUE(game.RunUntil(
      "the screen closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));
  const tlt::Holdings after = tlt::Count(game.State());
  EXPECT_EQ(after.money, before.money + taken);
  EXPECT_EQ(after.containerItems, 0) << "everything fits Cora's bag";
  EXPECT_EQ(after.playerItems, before.playerItems + tlt::kChestUnits - tlt::kChestMoney);
  EXPECT_EQ(after.playerItems + after.containerItems + taken, before.playerItems + before.containerItems);
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

TEST(MilitiaScreen, ARifleBoughtFromTheTraderArmsATownsRecruitWithNothingLostOrGained) {
  harness::Game game(tlt::ScreenOptions("trade,militia"));
  ASSERT_TRUE(tlt::OpenScreen(game, harness::overlay::kTrade));
  ASSERT_TRUE(tlt::BuyFirstAndClose(game));
  ASSERT_TRUE(tlt::WaitForScreen(game, harness::overlay::kMilitia));
  const int64_t money = game.State().Number("money").value_or(-1);
  const int64_t player = tlt::Count(game.State(), "items", "player");
  const int64_t militia = tlt::Count(game.State(), "items", "militia");
  EXPECT_EQ(player, tlt::kCoraItems + 1) << "her own things and the rifle";
  ASSERT_EQ(militia, 0) << "a recruit joined the town's militia, unarmed";
  EXPECT_EQ(tlt::Count(game.State(), "weapon", "militia"), -1) << "an empty weapon place";
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "militia"), militia);
  EXPECT_EQ(game.State().Windows("PLAYER_Inv").size(), 18u);
  for (const char* shown : {"MILITIA_INV_Primary", "MILITIA_INV_Head", "MILITIA_INV_Torso", "MILITIA_INV_Vest",
                            "MILITIA_Name", "MILITIA_Armor_Head", "MILITIA_Armor_Torso", "MILITIA_Portrait"})
    EXPECT_TRUE(game.State().Window(shown).has_value()) << shown;
  EXPECT_FALSE(game.State().Window("MILITIA_INV_Drop").has_value()) << "no ground to throw items on without a level";
  EXPECT_TRUE(game.ExpectGolden("militia_screen"));

  // The rifle dragged from the bag's first place onto the weapon place.
  const auto weapon = game.State().Window("MILITIA_INV_Primary");
  ASSERT_TRUE(weapon.has_value());
  const auto place = game.State().Windows("PLAYER_Inv").front();
  ASSERT_TRUE(game.MoveMouse(place.CentreX(), place.CentreY()));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, true));
  ASSERT_TRUE(game.MoveMouse(weapon->CentreX(), weapon->CentreY()));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, false));
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "player"), player - 1);
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "militia"), militia + 1);
  // Dragging from every other place of the bag moves nothing more.
  for (const auto& other : game.State().Windows("PLAYER_Inv")) {
    ASSERT_TRUE(game.MoveMouse(other.CentreX(), other.CentreY()));
    ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, true));
    ASSERT_TRUE(game.MoveMouse(weapon->CentreX(), weapon->CentreY()));
    ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, false));
  }
  EXPECT_EQ(tlt::Count(game.State(), "working_items", "player") + tlt::Count(game.State(), "working_items", "militia"),
            player + militia);

  ASSERT_TRUE(game.ClickWindow("MILITIA_CloseButton"));
  ASSERT_TRUE(game.RunUntil(
      "the screen closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));
  EXPECT_EQ(game.State().Number("money"), money);
  EXPECT_EQ(tlt::Count(game.State(), "weapon", "militia"), harness::item::kRifle) << "the recruit carries the rifle";
  EXPECT_EQ(tlt::Count(game.State(), "items", "player"), player - 1);
  EXPECT_EQ(tlt::Count(game.State(), "items", "militia"), militia + 1);
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
