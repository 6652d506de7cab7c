// The trade and militia screens reached in play: the squad stands in Varno,
// the player's town (KST_TEST_ENTER_LOCATION stands in for its march there,
// KST_TEST_LOYALTY for the weeks that earn the town a militia place), Cora
// walks up to the storekeeper on a right click and trades with her, then up
// to a villager and arms him with the rifle she bought. Money and the items
// of every store are counted before each screen opens and after it closes.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "rules/campaign/side_relations.h"
#include "tests/harness/campaign_start.h"
#include "tests/client/window/item_screens.h"
#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/picture.h"

namespace trade_reached_test {

using item_screens::kCoraItems;
using item_screens::kCoraPrice;

constexpr const char* kLevel = "Varno.lvl";
// The storekeeper's stall in Varno's level.
constexpr harness::WorldPoint kStall{-95.0f, 0.0f, -125.0f};
// The storekeeper's stock: a rifle, a box of rounds, a grenade and a
// medikit, the rifle first; the rifle's price and her money.
constexpr int64_t kRiflePrice = 1400;
constexpr int64_t kTraderMoney = 900;
// Cora's walk to a person a few metres off, at the fixed step.
constexpr uint32_t kWalkFrames = 900;
// The body parts of a character drawn whole: head, torso, legs and feet.
constexpr int64_t kWholeBody = 4;
// The pixels about a person's middle that its picture takes in, and the
// pixels that may differ there (a body drawn or not changes hundreds).
constexpr int32_t kPeopleMargin = 50;
constexpr harness::GoldenTolerance kPeopleTolerance{12, 100};
// The pixels about the storekeeper that take in her stall beside her.
constexpr int32_t kStallMargin = 220;
// The pixels of a name line on the militia screen.
constexpr uint64_t kNamePixels = 2500;

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Cora Lind"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Varno Market"});
  // One militia place of the market's eight.
  options.environment.push_back({"KST_TEST_LOYALTY", "13"});
  options.frameSeconds = 600.0;
  return options;
}

using item_screens::Count;

using item_screens::Holdings;

// The villagers of the level by id (`character <id> <side> <x> <z> ...`):
// the one standing nearest the stall is the storekeeper, the next one the
// villager at the militia post beside it (the market's other people stand
// further off).
struct People {
  int32_t trader = -1;
  int32_t villager = -1;
  int32_t member = -1;
};

People FindPeople(const harness::StateReport& state) {
  People people;
  float nearest = 1e9f;
  float next = 1e9f;
  for (const harness::ReportedCharacter& character : state.Characters()) {
    const int32_t id = character.id;
    if (character.side == Logic::KS::kSidePlayer) people.member = id;
    if (character.side != Logic::KS::kSideNeutral) continue;
    const harness::WorldPoint at{character.x, 0.0f, character.z};
    const float distance = harness::GroundDistance(at, kStall);
    if (distance < nearest) {
      people.villager = people.trader;
      next = nearest;
      people.trader = id;
      nearest = distance;
    } else if (distance < next) {
      people.villager = id;
      next = distance;
    }
  }
  return people;
}

// Each character of the level (`character <id> ...`) with the number of
// body parts it is drawn with, all slots together (`body_parts <id> <cap>
// <head> ... <attachments>`), -1 when none is reported.
std::map<int32_t, int64_t> BodyParts(const harness::StateReport& state) {
  std::map<int32_t, int64_t> parts;
  for (const harness::ReportedCharacter& character : state.Characters()) {
    int64_t& count = parts[character.id];
    count = -1;
    const std::optional<std::vector<int32_t>> shown = state.BodyParts(character.id);
    if (!shown) continue;
    count = 0;
    for (const int32_t slot : *shown) count += slot;
  }
  return parts;
}

// The part of the window about these characters (`screen_point`), a
// margin around each, compared with a golden: the bodies fill enough of it
// that a body left undrawn shows.
::testing::AssertionResult PeopleMatch(harness::Game& game, std::initializer_list<int32_t> ids,
                                       const std::string& golden, int32_t margin = kPeopleMargin) {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  for (const int32_t id : ids) {
    const std::optional<harness::Pixel> at = harness::ScreenPoint(game.State(), "character", id);
    if (!at.has_value()) return ::testing::AssertionFailure() << "character " << id << " is not on the screen";
    left = std::min(left, at->x - margin);
    top = std::min(top, at->y - margin);
    right = std::max(right, at->x + margin);
    bottom = std::max(bottom, at->y + margin);
  }
  harness::Picture screen;
  if (auto taken = game.TakePicture(screen); !taken) return taken;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, screen.width);
  bottom = std::min(bottom, screen.height);
  return harness::MatchesGolden(screen.Crop(left, top, right - left, bottom - top),
                                harness::GoldenFolder() + "/" + golden + ".png", kPeopleTolerance, game.RunFolder());
}

// The bag place (0-17) of Cora's first item of that kind (`squad_item`).
std::optional<size_t> BagPlaceOf(const harness::StateReport& state, int32_t member, int64_t item) {
  for (const harness::CarriedStack& stack : state.SquadItems(member))
    if (stack.item == item && stack.InBag()) return static_cast<size_t>(stack.BagIndex());
  return std::nullopt;
}

// The place of the screen's first item of that kind in a store
// (`working_place <store> <place> <item> <amount>`).
std::optional<size_t> WorkingPlaceOf(const harness::StateReport& state, const char* store, int64_t item) {
  for (const harness::WorkingPlace& shown : state.WorkingPlaces(store))
    if (shown.item == item) return static_cast<size_t>(shown.place);
  return std::nullopt;
}

// A right click on the person, as a player gives the order to talk to it;
// then until the member has reached it and the screen is open and faded in.
::testing::AssertionResult Reach(harness::Game& game, int32_t person, const char* overlay) {
  if (auto talked = harness::TalkTo(game, person); !talked) return talked;
  if (auto open = game.RunUntil(
          "the screen opened by reaching the person",
          [overlay](const harness::StateReport& s) { return s.Has("overlay", {overlay}); }, kWalkFrames);
      !open)
    return open;
  return game.RunFrames(harness::kOverlayWaitFrames);
}

::testing::AssertionResult Close(harness::Game& game, const char* button) {
  if (auto clicked = game.ClickWindow(button); !clicked) return clicked;
  return game.RunUntil(
      "the screen closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames);
}

using item_screens::RightClick;

// The pointer off the screen's frame: the click that sent Cora to the
// person, wherever she strolled, would otherwise light the place under it.
::testing::AssertionResult PointerAside(harness::Game& game) {
  if (auto moved = game.MoveMouse(1, 767); !moved) return moved;
  return game.RunFrames(2);
}

}  // namespace trade_reached_test

namespace trt = trade_reached_test;

TEST(TradeReached, ASquadMemberTradesWithVarnosStorekeeperAndArmsAVillagerForItsMilitia) {
  harness::Game game(trt::Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::StartCampaign(game, 1));
  ASSERT_TRUE(harness::WaitForLevel(game, 600, trt::kLevel));
  const trt::People people = trt::FindPeople(game.State());
  ASSERT_NE(people.member, -1);
  ASSERT_NE(people.trader, -1) << "the storekeeper stands at her stall";
  ASSERT_NE(people.villager, -1) << "a villager stands at the market's militia post";
  ASSERT_TRUE(harness::CentreOn(game, trt::kStall));
  // Everyone in the market stands drawn whole (head, torso, legs and feet at
  // least), not as a shadow alone: the storekeeper at her stall, the
  // villagers at the posts, Cora.
  const std::map<int32_t, int64_t> bodies = trt::BodyParts(game.State());
  EXPECT_GE(bodies.size(), 4u);
  for (const auto& [id, parts] : bodies) EXPECT_GE(parts, trt::kWholeBody) << "character " << id;
  EXPECT_TRUE(trt::PeopleMatch(game, {people.trader, people.villager}, "trade_varno_market"));
  // Her stall's wall, window, sign and crates, each of another material.
  EXPECT_TRUE(trt::PeopleMatch(game, {people.trader}, "varno_market_stall", trt::kStallMargin));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()), std::set<int32_t>{people.member});

  // Cora walks up to the storekeeper, whose stall opens.
  const int64_t money = game.State().Number("money").value_or(-1);
  EXPECT_EQ(money, 40000 - trt::kCoraPrice);
  EXPECT_EQ(trt::Count(game.State(), "items", "player"), trt::kCoraItems);
  const std::optional<size_t> grenadePlace = trt::BagPlaceOf(game.State(), people.member, harness::item::kGrenade);
  ASSERT_TRUE(grenadePlace.has_value()) << "Cora carries a spare grenade";
  ASSERT_TRUE(trt::Reach(game, people.trader, harness::overlay::kTrade));
  const trt::Holdings before = trt::Count(game.State());
  EXPECT_EQ(before.money, money);
  EXPECT_EQ(before.playerItems, trt::kCoraItems);
  EXPECT_EQ(before.traderMoney, trt::kTraderMoney);
  EXPECT_EQ(game.State().Number("pending"), 0);
  ASSERT_TRUE(trt::PointerAside(game));
  EXPECT_TRUE(item_screens::AreaMatches(game, {"TRADER_BackgroundFrame"}, "trade_reached"));

  // She buys the rifle and sells a grenade: priced at once, paid on closing.
  ASSERT_TRUE(trt::RightClick(game, game.State().Windows("TRADER_Inv").front()));
  EXPECT_EQ(game.State().Number("pending"), trt::kRiflePrice);
  ASSERT_TRUE(trt::RightClick(game, game.State().Windows("PLAYER_Inv").at(*grenadePlace)));
  const int64_t pending = game.State().Number("pending").value_or(0);
  EXPECT_LT(pending, trt::kRiflePrice) << "the grenade's price comes off";
  EXPECT_GT(pending, 0);
  EXPECT_EQ(trt::Count(game.State(), "working_items", "player"), before.playerItems);
  EXPECT_EQ(trt::Count(game.State(), "working_items", "trader"), before.traderItems);
  EXPECT_EQ(game.State().Number("money"), before.money) << "nothing is paid before the screen closes";
  ASSERT_TRUE(trt::Close(game, "TRADER_CloseButton"));
  const trt::Holdings traded = trt::Count(game.State());
  EXPECT_EQ(traded.money, before.money - pending);
  EXPECT_EQ(traded.traderMoney, before.traderMoney + pending);
  EXPECT_EQ(traded.playerItems, before.playerItems);
  EXPECT_EQ(traded.traderItems, before.traderItems);
  EXPECT_EQ(trt::BagPlaceOf(game.State(), people.member, harness::item::kRifle).has_value(), true)
      << "the rifle is in her bag";

  // A second visit, and a change of mind: the medikit bought and handed
  // back leaves only the difference of its two prices paid.
  ASSERT_TRUE(trt::Reach(game, people.trader, harness::overlay::kTrade));
  EXPECT_EQ(game.State().Number("pending"), 0);
  const std::optional<size_t> stocked = trt::WorkingPlaceOf(game.State(), "trader", harness::item::kMedikit);
  ASSERT_TRUE(stocked.has_value());
  ASSERT_TRUE(trt::RightClick(game, game.State().Windows("TRADER_Inv").at(*stocked)));
  const int64_t price = game.State().Number("pending").value_or(0);
  EXPECT_GT(price, 0);
  const std::optional<size_t> carried = trt::WorkingPlaceOf(game.State(), "player", harness::item::kMedikit);
  ASSERT_TRUE(carried.has_value());
  ASSERT_TRUE(trt::RightClick(game, game.State().Windows("PLAYER_Inv").at(*carried)));
  const int64_t difference = game.State().Number("pending").value_or(0);
  EXPECT_GT(difference, 0) << "she buys back for less than she sells";
  EXPECT_LT(difference, price);
  EXPECT_EQ(trt::Count(game.State(), "working_items", "player"), traded.playerItems);
  ASSERT_TRUE(game.PressKey(XK_Escape));
  ASSERT_TRUE(game.RunUntil(
      "the screen closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));
  const trt::Holdings changed = trt::Count(game.State());
  EXPECT_EQ(changed.money, traded.money - difference);
  EXPECT_EQ(changed.traderMoney, traded.traderMoney + difference);
  EXPECT_EQ(changed.playerItems, traded.playerItems);
  EXPECT_EQ(changed.traderItems, traded.traderItems);

  // Cora walks up to the villager and drags the rifle onto his weapon place.
  ASSERT_TRUE(trt::Reach(game, people.villager, harness::overlay::kMilitia));
  EXPECT_EQ(trt::Count(game.State(), "items", "militia"), 0) << "the villager stands unarmed";
  EXPECT_EQ(game.State().Number("militia_side"), Logic::KS::kSideNeutral);
  // The villager's name is drawn afresh in every run: its line may differ.
  ASSERT_TRUE(trt::PointerAside(game));
  EXPECT_TRUE(
      item_screens::AreaMatches(game, {"MILITIA_BackgroundFrame"}, "trade_militia_reached", {2, trt::kNamePixels}));
  const std::optional<size_t> riflePlace = trt::BagPlaceOf(game.State(), people.member, harness::item::kRifle);
  ASSERT_TRUE(riflePlace.has_value());
  const auto weapon = game.State().Window("MILITIA_INV_Primary");
  ASSERT_TRUE(weapon.has_value());
  const auto place = game.State().Windows("PLAYER_Inv").at(*riflePlace);
  ASSERT_TRUE(game.MoveMouse(place.CentreX(), place.CentreY()));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, true));
  ASSERT_TRUE(game.MoveMouse(weapon->CentreX(), weapon->CentreY()));
  ASSERT_TRUE(game.MouseButton(harness::Game::kLeftButton, false));
  EXPECT_EQ(trt::Count(game.State(), "working_items", "militia"), 1);
  ASSERT_TRUE(trt::Close(game, "MILITIA_CloseButton"));
  EXPECT_EQ(trt::Count(game.State(), "weapon", "militia"), harness::item::kRifle) << "the villager carries the rifle";
  EXPECT_EQ(trt::Count(game.State(), "items", "militia"), 1);
  EXPECT_EQ(trt::Count(game.State(), "items", "player"), traded.playerItems - 1);
  EXPECT_EQ(game.State().Number("money"), changed.money);
  EXPECT_EQ(game.State().Number("militia_side"), harness::kMilitiaSide) << "armed, he serves in the market's militia";
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// With two of the squad selected, a right click on the storekeeper sends
// the selected one (the first of the selection, whom the action bar shows)
// up to her, and her stall opens for that member; the other stays. The
// action bar's Trade and then the storekeeper open the same stall, not an
// exchange with her own pockets.
TEST(TradeReached, WithTwoSelectedTheSelectedOneWalksUpAndTradesByRightClickOrByTheActionBar) {
  harness::GameOptions options = trt::Options();
  for (auto& [name, value] : options.environment)
    if (name == "KST_TEST_HIRE") value = "Cora Lind,Brann Tolle";
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::StartCampaign(game, 2));
  ASSERT_TRUE(harness::WaitForLevel(game, 600, trt::kLevel));
  const trt::People people = trt::FindPeople(game.State());
  ASSERT_NE(people.trader, -1);
  ASSERT_TRUE(harness::CentreOn(game, trt::kStall));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.KeyDown(XK_Shift_L));
  ASSERT_TRUE(game.PressKey(XK_2));
  ASSERT_TRUE(game.KeyUp(XK_Shift_L));
  ASSERT_EQ(harness::SelectedCharacters(game.State()).size(), 2u);
  const std::vector<harness::SelectedCharacter> selected = game.State().SelectedCharacters();
  ASSERT_FALSE(selected.empty());
  const int32_t member = selected.front().id;
  ASSERT_TRUE(harness::TalkTo(game, people.trader));
  ASSERT_TRUE(game.RunUntil(
      "the trade opened by reaching the storekeeper",
      [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kTrade}); }, trt::kWalkFrames));
  EXPECT_EQ(game.State().Number("trade_member"), member);
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  ASSERT_TRUE(trt::Close(game, "TRADER_CloseButton"));

  ASSERT_TRUE(game.ClickWindow("CMD_Trade"));
  ASSERT_TRUE(harness::OrderOnCharacter(game, people.trader, ::Game::KS::TargetKind::kTrade));
  ASSERT_TRUE(game.RunUntil(
      "the trade opened from the action bar",
      [](const harness::StateReport& s) { return !s.Has("overlay", {harness::overlay::kNone}); }, trt::kWalkFrames));
  EXPECT_TRUE(game.State().Has("overlay", {harness::overlay::kTrade})) << game.State().Number("overlay").value_or(-1);
  EXPECT_EQ(game.State().Number("trade_member"), member);
  EXPECT_EQ(trt::Count(game.State()).traderMoney, trt::kTraderMoney) << "her own stall, as she keeps it";
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
