// Items dragged with the mouse on the looting screen (KST_TEST_SCREEN stands
// in for the location window): between Cora Lind's bag and the Old Mine's
// chest, both ways and within each. A drag the rules allow moves the item,
// one they refuse puts it back, money goes to the balance, and every unit of
// every item is counted before and after each drag.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/client/window/item_screens.h"
#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"

namespace looting_drags_test {

// The chest's money.
constexpr int32_t kMoney = 809;
// Bag positions below this one take weapons only.
constexpr int32_t kFirstSmallPlace = 3;

// (store, place) -> (item, amount), from `working_place`.
using Places = std::map<std::pair<std::string, int32_t>, std::pair<int32_t, int64_t>>;

// The map is sorted by store and then by place, so a walk over it meets lower places first, and
// two snapshots compare equal only if every place holds the same item and amount. An empty place
// has no entry at all.
Places Working(const harness::StateReport& state) {
  Places places;
  for (const harness::WorkingPlace& shown : state.WorkingPlaces())
    places[{shown.store, shown.place}] = {shown.item, shown.amount};
  return places;
}

// Units of each item on both sides, money (item -1) counted with the balance.
std::map<int32_t, int64_t> Units(const harness::StateReport& state) {
  std::map<int32_t, int64_t> units;
  // Chest money and the balance share the key -1, so banking leaves the sum as it was: 500 in the
  // chest and 1000 on the balance give 1500, and so do 0 and 1500 after the drag.
  for (const auto& [place, item] : Working(state)) units[item.first == kMoney ? -1 : item.first] += item.second;
  units[-1] += state.Number("money").value_or(0);
  return units;
}

using item_screens::Count;

// Sums amounts, not stacks: places holding 30 and 12 units give 42.
int64_t BagUnits(const Places& places) {
  int64_t units = 0;
  for (const auto& [place, item] : places)
    if (place.first == "player") units += item.second;
  return units;
}

int64_t ContainerUnits(const Places& places) {
  int64_t units = 0;
  for (const auto& [place, item] : places)
    if (place.first == "container") units += item.second;
  return units;
}

// A place on the screen: a store and a position, found when the test runs.
enum class Kind { ItemAt, FreeSmall, FreeLarge };
// The item matters only for ItemAt; the free kinds leave it at 0 and Resolve does not read it for
// them.
struct Place {
  const char* store;  // "player" or "container"
  Kind kind;
  int32_t item = 0;
};

// Turns a described place into an index within the given snapshot, or -1 when nothing fits, so the
// table of drags needs no fixed positions.
int32_t Resolve(const Place& place, const Places& places) {
  const std::string store = place.store;
  if (place.kind == Kind::ItemAt) {
    // With several stacks of the item in the store, the one at the lowest place is taken.
    for (const auto& [at, item] : places)
      if (at.first == store && item.first == place.item) return at.second;
    return -1;
  }
  // FreeLarge searches places 0 to 2. FreeSmall searches 3 to 17 in the bag, past the weapon
  // places, but 0 to 17 in the chest, where no place is set apart.
  const int32_t first = place.kind == Kind::FreeLarge || store == "container" ? 0 : kFirstSmallPlace;
  const int32_t end = place.kind == Kind::FreeLarge ? kFirstSmallPlace : 18;
  for (int32_t index = first; index < end; ++index)
    if (places.count({store, index}) == 0) return index;
  return -1;
}

::testing::AssertionResult Drag(harness::Game& game, const harness::ReportedWindow& from,
                                const harness::ReportedWindow& to) {
  if (auto r = game.MoveMouse(from.CentreX(), from.CentreY()); !r) return r;
  if (auto r = game.MouseButton(harness::Game::kLeftButton, true); !r) return r;
  // Multiplying before dividing makes the fourth step land exactly on the target's centre: from
  // 100 to 180 the pointer passes 120, 140, 160 and 180. The button stays down throughout.
  for (int32_t step = 1; step <= 4; ++step)
    if (auto r = game.MoveMouse(from.CentreX() + (to.CentreX() - from.CentreX()) * step / 4,
                                from.CentreY() + (to.CentreY() - from.CentreY()) * step / 4);
        !r)
      return r;
  if (auto r = game.MouseButton(harness::Game::kLeftButton, false); !r) return r;
  return game.RunFrames(2);
}

// PutBack expects no place to change, Moved expects the whole stack at the target, and Banked
// expects it in neither place but added to the balance.
enum class Outcome { PutBack, Moved, Banked };

struct Move {
  const char* what;
  Place from;
  Place to;
  Outcome outcome;
};

// The whole run: the screen opened, the table of drags, the screen closed.
void DragBetweenBagAndChest() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Cora Lind"});
  options.environment.push_back({"KST_TEST_SCREEN", "loot"});
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::StartCampaign(game, 1));
  ASSERT_TRUE(game.RunUntil(
      "the looting screen",
      [](const harness::StateReport& state) {
        return state.ShowsModule(harness::module::kStrategicMap) && state.Has("overlay", {harness::overlay::kLooting});
      },
      60));
  ASSERT_TRUE(game.RunFrames(harness::kOverlayWaitFrames));
  const std::map<int32_t, int64_t> start = Units(game.State());
  const Places first = Working(game.State());
  // The inventory's count before any drag, the base for the comparison made once the screen has
  // closed.
  const int64_t carried = Count(game.State(), "items", "player");

  // The order matters, as each row starts from what the rows before it left. The medikit must be
  // back in the chest before the bag's rounds are dropped on it, and the chest's rounds must have
  // been refused by the weapon place before they move into the bag.
  const Move moves[] = {
      {"the medikit from the chest into the bag",
       {"container", Kind::ItemAt, harness::item::kMedikit},
       {"player", Kind::FreeSmall},
       Outcome::Moved},
      {"and back into a free place of the chest",
       {"player", Kind::ItemAt, harness::item::kMedikit},
       {"container", Kind::FreeSmall},
       Outcome::Moved},
      {"the chest's rounds into a weapon place",
       {"container", Kind::ItemAt, harness::item::kRifleRounds},
       {"player", Kind::FreeLarge},
       Outcome::PutBack},
      {"the bag's rounds onto the chest's medikit",
       {"player", Kind::ItemAt, harness::item::kRifleRounds},
       {"container", Kind::ItemAt, harness::item::kMedikit},
       Outcome::PutBack},
      {"the medikit to another place of the chest",
       {"container", Kind::ItemAt, harness::item::kMedikit},
       {"container", Kind::FreeSmall},
       Outcome::Moved},
      {"the chest's rounds into the bag",
       {"container", Kind::ItemAt, harness::item::kRifleRounds},
       {"player", Kind::FreeSmall},
       Outcome::Moved},
      {"those rounds to another place of the bag",
       {"player", Kind::ItemAt, harness::item::kRifleRounds},
       {"player", Kind::FreeSmall},
       Outcome::Moved},
      {"the money into the bag", {"container", Kind::ItemAt, kMoney}, {"player", Kind::FreeSmall}, Outcome::Banked},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    // Taken afresh for each drag, because both ends are resolved against it and the result is
    // compared with it.
    const Places before = Working(game.State());
    const std::map<int32_t, int64_t> units = Units(game.State());
    const int64_t money = game.State().Number("money").value_or(0);
    const int32_t from = Resolve(move.from, before);
    const int32_t to = Resolve(move.to, before);
    // An unresolved end stops the run here, since -1 would be no valid index for the window list
    // below.
    ASSERT_NE(from, -1) << game.State().Text();
    ASSERT_NE(to, -1) << game.State().Text();
    // A place's index is also its window's position in the reported list; at() throws if the list
    // is shorter.
    const auto Window = [&game](const std::string& store, int32_t index) {
      return game.State()
          .Windows(store == "player" ? "LOOT_PlayerInv" : "LOOT_ContainerInv")
          .at(static_cast<size_t>(index));
    };
    ASSERT_TRUE(Drag(game, Window(move.from.store, from), Window(move.to.store, to)));

    const Places after = Working(game.State());
    // Item and amount together, so a stack that arrives split or short fails the Moved case.
    const auto held = before.at({move.from.store, from});
    switch (move.outcome) {
      case Outcome::PutBack: EXPECT_EQ(after, before) << "the item went back to its place"; break;
      case Outcome::Moved:
        EXPECT_EQ(after.count({move.from.store, from}), 0u);
        // Fatal, because at() on the next line would throw if the target were empty.
        ASSERT_EQ(after.count({move.to.store, to}), 1u);
        EXPECT_EQ(after.at({move.to.store, to}), held);
        break;
      case Outcome::Banked:
        EXPECT_EQ(after.count({move.from.store, from}), 0u);
        EXPECT_EQ(after.count({move.to.store, to}), 0u) << "money is no item in the bag";
        EXPECT_EQ(game.State().Number("money").value_or(0), money + held.second) << "the balance took it";
        break;
    }
    EXPECT_EQ(Units(game.State()), units) << "nothing lost or doubled";
  }
  // Each pass compares only with its own start; this also catches units that changed between two
  // drags.
  EXPECT_EQ(Units(game.State()), start);
  // Read before Escape, so that the inventory can be checked against what the open screen last
  // showed.
  const Places last = Working(game.State());

  // Closing commits the screen: the inventory gains what the bag gained.
  ASSERT_TRUE(game.PressKey(XK_Escape));
  ASSERT_TRUE(game.RunUntil(
      "the screen closed", [](const harness::StateReport& s) { return s.Has("overlay", {harness::overlay::kNone}); },
      harness::kOverlayWaitFrames));
  // Only the bag's change is added, so carried units that the bag does not show cancel out: 40
  // carried, with the bag going from 12 to 18, must give 46.
  EXPECT_EQ(Count(game.State(), "items", "player"), carried + BagUnits(last) - BagUnits(first));
  EXPECT_EQ(Count(game.State(), "items", "container"), ContainerUnits(last));
  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace looting_drags_test

TEST(LootingScreen, DragsBetweenTheBagAndTheChestMoveOrPutBackAndNothingIsLostOrDoubled) {
  looting_drags_test::DragBetweenBagAndChest();
}
