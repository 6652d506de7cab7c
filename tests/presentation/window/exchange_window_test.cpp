// Items handed from one mercenary to another in the Old Mine, as a player
// does it through the game's window: the first selected, the action bar's
// Trade button, a right-click on the second; she walks up to him and the
// exchange screen opens with both bags side by side. Items are dragged
// across both ways, one is handed over by a right-click, a drag the bags
// refuse goes back; no move loses or doubles an item or a round, and when
// the screen closes both mercenaries carry what it showed.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/character_screen.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "presentation/target_kind.h"

namespace exchange_window_test {
namespace {

constexpr int32_t kBagPlaces = 18;
// Bag places below this one take weapons, the others everything else.
constexpr int32_t kFirstSmallPlace = 3;
const char* const kBagWindows[2] = {"LOOT_PlayerInv", "LOOT_PlayerInv_Other"};

// One side's bag on the screen: place -> (item, amount).
using Bag = std::map<int32_t, std::pair<int32_t, int64_t>>;

// `working_place <player|other> <place> <item> <amount>`.
Bag ShownBag(const harness::StateReport& state, int32_t side) {
  Bag bag;
  for (const harness::WorkingPlace& shown : state.WorkingPlaces(side == 0 ? "player" : "other"))
    bag[shown.place] = {shown.item, shown.amount};
  return bag;
}

// What a member carries in the bag, from the level's `squad_item` lines.
Bag CarriedBag(const harness::StateReport& state, int32_t member) {
  Bag bag;
  for (const harness::CarriedStack& stack : state.SquadItems(member))
    if (stack.InBag()) bag[stack.BagIndex()] = {stack.item, stack.count};
  return bag;
}

// Units of each item the two members carry, body and bag.
std::map<int32_t, int64_t> CarriedUnits(const harness::StateReport& state, const std::set<int32_t>& members) {
  std::map<int32_t, int64_t> units;
  for (const harness::CarriedStack& stack : state.SquadItems())
    if (members.count(stack.character) != 0) units[stack.item] += stack.count;
  return units;
}

// Units of each item in both bags on the screen.
std::map<int32_t, int64_t> ShownUnits(const harness::StateReport& state) {
  std::map<int32_t, int64_t> units;
  for (int32_t side = 0; side < 2; ++side)
    for (const auto& [place, item] : ShownBag(state, side)) units[item.first] += item.second;
  return units;
}

// A place on the screen, as the test names it.
enum class Kind { ItemOf, FreeLarge, FreeSmall, Nowhere };
struct Place {
  int32_t side = 0;
  Kind kind = Kind::Nowhere;
  int32_t item = 0;  // ItemOf: the item whose first bag stack is meant
};

// The bag place meant (-1 none found, -2 no place at all).
int32_t Resolve(const Place& place, const Bag& bag) {
  switch (place.kind) {
    case Kind::ItemOf:
      for (const auto& [at, item] : bag)
        if (item.first == place.item) return at;
      return -1;
    case Kind::FreeLarge:
    case Kind::FreeSmall: {
      const int32_t first = place.kind == Kind::FreeLarge ? 0 : kFirstSmallPlace;
      const int32_t end = place.kind == Kind::FreeLarge ? kFirstSmallPlace : kBagPlaces;
      for (int32_t index = first; index < end; ++index)
        if (bag.count(index) == 0) return index;
      return -1;
    }
    case Kind::Nowhere: return -2;
  }
  return -1;
}

std::optional<harness::ReportedWindow> WindowOf(const harness::StateReport& state, int32_t side, int32_t place) {
  // The screen's title: no place for an item.
  if (place == -2) return state.Window("LOOT_Title");
  const std::vector<harness::ReportedWindow> bag = state.Windows(kBagWindows[side]);
  if (place >= 0 && place < static_cast<int32_t>(bag.size())) return bag[static_cast<size_t>(place)];
  return std::nullopt;
}

// What a hand should do to the screen.
enum class Outcome { PutBack, Moved, Swapped, HandedOver };

struct Move {
  const char* what;
  Place from;
  Place to;  // ignored for a hand-over by right-click
  Outcome outcome;
};

// Puts the pointer on member `id` and goes down his body until the cursor
// offers the exchange; then the right button gives the order.
::testing::AssertionResult OrderExchangeWith(harness::Game& game, int32_t id) {
  const std::optional<harness::Pixel> body = harness::ScreenPoint(game.State(), "character", id);
  if (!body.has_value()) return ::testing::AssertionFailure() << "member " << id << " is not on the screen";
  for (int32_t down = -12; down <= 12; down += 4) {
    if (auto r = game.MoveMouse(body->x, body->y + down); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
    if (game.State().Number("cursor_order") == ::Game::KS::TargetKind::kTrade)
      return game.Click(body->x, body->y + down, harness::Game::kRightButton);
  }
  return ::testing::AssertionFailure() << "no exchange offered over member " << id << "\n" << game.State().Text();
}

}  // namespace
}  // namespace exchange_window_test

namespace ewt = exchange_window_test;

// Brann hands Ilse his spare rifle and a grenade, she hands him her
// medikit; he swaps a medikit for her grenade and hands over the other by
// a right-click. A rifle dropped on a small bag place, rounds dropped on a
// grenade (only things of a kind change places) and an item let go over
// the title go back. Every move keeps every unit of both bags, and
// the screen's bags become theirs when it is closed.
TEST(ExchangeWindow, ItemsHandedBetweenTwoMercenariesAreNeitherLostNorDoubled) {
  using namespace ewt;
  harness::GameOptions options = old_mine_entry::OptionsWithTheRaidersDown();
  // A spare rifle and a second grenade each, in the bag.
  options.environment.push_back(
      {"KST_TEST_GIVE_ITEM", std::to_string(harness::item::kRifle) + "," + std::to_string(harness::item::kGrenade)});
  harness::Game game(options);
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()).size(), 1u);
  const int32_t giver = *harness::SelectedCharacters(game.State()).begin();
  int32_t taker = -1;
  for (const auto& [id, at] : harness::SquadMembers(game.State()))
    if (id != giver) taker = id;
  ASSERT_NE(taker, -1) << game.State().Text();
  const std::set<int32_t> both{giver, taker};
  const std::map<int32_t, int64_t> carried = CarriedUnits(game.State(), both);
  for (int32_t item :
       {harness::item::kRifle, harness::item::kGrenade, harness::item::kRifleRounds, harness::item::kMedikit})
    ASSERT_GT(carried.count(item), 0u) << item << "\n" << game.State().Text();

  // Trade, then the right-click on him: she walks up and the screen opens.
  ASSERT_TRUE(game.ClickWindow("CMD_Trade"));
  ASSERT_TRUE(ewt::OrderExchangeWith(game, taker));
  ASSERT_TRUE(game.RunUntil(
      "the exchange screen",
      [](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kExchange}) &&
               state.Windows(kBagWindows[0]).size() == kBagPlaces && state.Windows(kBagWindows[1]).size() == kBagPlaces;
      },
      600));
  // Nothing on the screen takes input while it fades in.
  ASSERT_TRUE(game.RunFrames(40));
  EXPECT_EQ(ShownBag(game.State(), 0), CarriedBag(game.State(), giver));
  EXPECT_EQ(ShownBag(game.State(), 1), CarriedBag(game.State(), taker));
  EXPECT_TRUE(game.ExpectGolden("exchange_screen", {12, 3000}));

  const Move moves[] = {
      {"his spare rifle to her weapon places",
       {0, Kind::ItemOf, harness::item::kRifle},
       {1, Kind::FreeLarge},
       Outcome::Moved},
      {"a rifle onto his small places",
       {1, Kind::ItemOf, harness::item::kRifle},
       {0, Kind::FreeSmall},
       Outcome::PutBack},
      {"his grenade to her", {0, Kind::ItemOf, harness::item::kGrenade}, {1, Kind::FreeSmall}, Outcome::Moved},
      {"her medikit to him", {1, Kind::ItemOf, harness::item::kMedikit}, {0, Kind::FreeSmall}, Outcome::Moved},
      {"his rounds onto her grenade",
       {0, Kind::ItemOf, harness::item::kRifleRounds},
       {1, Kind::ItemOf, harness::item::kGrenade},
       Outcome::PutBack},
      {"his medikit onto her grenade",
       {0, Kind::ItemOf, harness::item::kMedikit},
       {1, Kind::ItemOf, harness::item::kGrenade},
       Outcome::Swapped},
      {"a medikit let go over the title",
       {0, Kind::ItemOf, harness::item::kMedikit},
       {0, Kind::Nowhere},
       Outcome::PutBack},
      {"a medikit handed to her by a right-click", {0, Kind::ItemOf, harness::item::kMedikit}, {}, Outcome::HandedOver},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    const Bag before[2] = {ShownBag(game.State(), 0), ShownBag(game.State(), 1)};
    const std::map<int32_t, int64_t> units = ShownUnits(game.State());
    const int32_t from = Resolve(move.from, before[move.from.side]);
    ASSERT_GE(from, 0) << game.State().Text();
    const auto source = WindowOf(game.State(), move.from.side, from);
    ASSERT_TRUE(source.has_value());
    const std::pair<int32_t, int64_t> held = before[move.from.side].at(from);
    int32_t to = -1;
    if (move.outcome == Outcome::HandedOver) {
      ASSERT_TRUE(game.Click(source->CentreX(), source->CentreY(), harness::Game::kRightButton));
      ASSERT_TRUE(game.RunFrames(4));
    } else {
      to = Resolve(move.to, before[move.to.side]);
      ASSERT_NE(to, -1) << game.State().Text();
      const auto target = WindowOf(game.State(), move.to.side, to);
      ASSERT_TRUE(target.has_value());
      ASSERT_TRUE(character_screen::Drag(game, *source, *target));
    }

    const Bag after[2] = {ShownBag(game.State(), 0), ShownBag(game.State(), 1)};
    const Bag& sourceAfter = after[move.from.side];
    switch (move.outcome) {
      case Outcome::PutBack:
        EXPECT_EQ(after[0], before[0]) << "the item went back to its place";
        EXPECT_EQ(after[1], before[1]);
        break;
      case Outcome::Moved:
        EXPECT_EQ(sourceAfter.count(from), 0u);
        ASSERT_EQ(after[move.to.side].count(to), 1u);
        EXPECT_EQ(after[move.to.side].at(to), held);
        break;
      case Outcome::Swapped:
        ASSERT_EQ(after[move.to.side].count(to), 1u);
        EXPECT_EQ(after[move.to.side].at(to), held);
        ASSERT_EQ(sourceAfter.count(from), 1u);
        EXPECT_EQ(sourceAfter.at(from), before[move.to.side].at(to));
        break;
      case Outcome::HandedOver: {
        EXPECT_EQ(sourceAfter.count(from), 0u);
        // It lies in one of the other bag's places that were free.
        int32_t landed = 0;
        for (const auto& [place, item] : after[1 - move.from.side])
          if (before[1 - move.from.side].count(place) == 0 && item == held) ++landed;
        EXPECT_EQ(landed, 1);
        break;
      }
    }
    EXPECT_EQ(ShownUnits(game.State()), units) << "nothing lost or doubled";
  }

  // Closed: each carries what the screen showed, and the two of them
  // together what they carried before.
  const Bag shown[2] = {ShownBag(game.State(), 0), ShownBag(game.State(), 1)};
  ASSERT_TRUE(game.ClickWindow("LOOT_CloseButton"));
  ASSERT_TRUE(game.RunUntil(
      "the exchange screen closed",
      [](const harness::StateReport& state) { return !state.Has("overlay", {harness::overlay::kExchange}); }, 120));
  EXPECT_EQ(CarriedBag(game.State(), giver), shown[0]);
  EXPECT_EQ(CarriedBag(game.State(), taker), shown[1]);
  EXPECT_EQ(CarriedUnits(game.State(), both), carried);
  EXPECT_FALSE(game.State().Has("working_place"));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
