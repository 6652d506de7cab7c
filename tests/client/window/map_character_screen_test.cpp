// The character screen on the map, between fights, as a player handles the
// squad's kit there: opened from a member's row of the squad window, which
// shows each member's live portrait; a medikit left on the screen's
// container page by one mercenary and taken from it by the other, a second
// one taken into the hand with a right click, and a third left on the page
// as the screen closes, which goes back into a bag. Every item the squad
// carries is counted before and after: nothing was made or lost, and the
// map's clock stood while the screen was open.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/presentation/window/character_screen.h"

namespace map_character_screen_test {

// The hand among the `mercenary_item` places.
constexpr int32_t kHand = 1;

// Each mercenary's items: member -> place -> (item, units).
using Kit = std::map<int32_t, std::map<int32_t, std::pair<int32_t, int64_t>>>;

Kit KitOf(const harness::StateReport& state) {
  Kit kit;
  for (const harness::CarriedStack& stack : state.MercenaryItems())
    kit[stack.character][stack.place] = {stack.item, stack.count};
  return kit;
}

// Units of each item over the whole squad.
std::map<int32_t, int64_t> Totals(const Kit& kit) {
  std::map<int32_t, int64_t> totals;
  for (const auto& [member, places] : kit)
    for (const auto& [place, held] : places) totals[held.first] += held.second;
  return totals;
}

int64_t Count(const Kit& kit, int32_t member, int32_t item) {
  int64_t count = 0;
  if (const auto it = kit.find(member); it != kit.end())
    for (const auto& [place, held] : it->second) count += held.first == item ? held.second : 0;
  return count;
}

// The bag position of the member's first such item, -1 when none.
int32_t BagPlaceOf(const Kit& kit, int32_t member, int32_t item) {
  if (const auto it = kit.find(member); it != kit.end())
    for (const auto& [place, held] : it->second)
      if (place >= harness::kBagPlace && held.first == item) return place - harness::kBagPlace;
  return -1;
}

int32_t FreeBagPlace(const Kit& kit, int32_t member, int32_t from) {
  const auto it = kit.find(member);
  for (int32_t place = from; place < 18; ++place)
    if (it == kit.end() || it->second.count(harness::kBagPlace + place) == 0) return place;
  return -1;
}

int64_t Shown(const harness::StateReport& state) { return state.Number("character_screen").value_or(-1); }

}  // namespace map_character_screen_test

namespace mcs = map_character_screen_test;

TEST(MapCharacterScreen, OpenedFromTheSquadWindowItsItemsChangeHandsAndNothingIsMadeOrLost) {
  harness::Game game(harness::HiredOptions("Brann Tolle,Ilse Varga"));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::ReachStrategicMap(game, 2));
  ASSERT_TRUE(game.RunFrames(60));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.RunFrames(30));
  const std::vector<harness::ReportedWindow> rows = game.State().Windows("MSQM_InventoryButton");
  ASSERT_EQ(rows.size(), 2u) << game.State().Text();
  const mcs::Kit before = mcs::KitOf(game.State());
  ASSERT_EQ(before.size(), 2u) << game.State().Text();

  // The first row's button opens the screen on that member; the clock
  // stands meanwhile.
  ASSERT_TRUE(game.Click(rows[0].CentreX(), rows[0].CentreY()));
  ASSERT_TRUE(game.RunUntil(
      "the character screen",
      [](const harness::StateReport& state) {
        return state.Has("overlay", {harness::overlay::kCharacter}) && state.Windows("CD_INV_Bag").size() == 18;
      },
      120));
  ASSERT_TRUE(game.RunFrames(40));
  const int32_t first = static_cast<int32_t>(mcs::Shown(game.State()));
  ASSERT_EQ(before.count(first), 1u);
  const int32_t second = before.begin()->first == first ? std::next(before.begin())->first : before.begin()->first;
  const std::optional<int64_t> clock = game.State().Number("map_time");
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_EQ(game.State().Number("map_time"), clock);
  ASSERT_GE(mcs::Count(before, first, harness::item::kMedikit), 1) << "the agency sends a medikit along";

  // The first leaves her medikit on the container page.
  const std::vector<harness::ReportedWindow> bag = game.State().Windows("CD_INV_Bag");
  ASSERT_TRUE(game.ClickWindow("CD_TabContainer"));
  ASSERT_TRUE(game.RunFrames(10));
  std::vector<harness::ReportedWindow> page;
  for (const harness::ReportedWindow& place : game.State().Windows("CD_INV_Bag")) {
    const bool own = std::any_of(bag.begin(), bag.end(), [&place](const harness::ReportedWindow& mine) {
      return mine.x == place.x && mine.y == place.y;
    });
    if (!own) page.push_back(place);
  }
  ASSERT_EQ(page.size(), 6u) << game.State().Text();
  const int32_t medikit = mcs::BagPlaceOf(mcs::KitOf(game.State()), first, harness::item::kMedikit);
  ASSERT_GE(medikit, 0);
  ASSERT_TRUE(character_screen::Drag(game, bag[static_cast<size_t>(medikit)], page[0]));
  mcs::Kit now = mcs::KitOf(game.State());
  EXPECT_EQ(mcs::Count(now, first, harness::item::kMedikit), mcs::Count(before, first, harness::item::kMedikit) - 1);
  EXPECT_TRUE(game.ExpectGolden("map_character_screen_container", {12, 1500}));

  // The second takes it from there into a free place of her bag, and takes
  // her own medikit into the hand with a right click.
  ASSERT_TRUE(game.ClickWindow("CD_NextMerc"));
  ASSERT_TRUE(game.RunFrames(4));
  ASSERT_EQ(mcs::Shown(game.State()), second);
  const int32_t free = mcs::FreeBagPlace(now, second, 3);
  ASSERT_GE(free, 0);
  ASSERT_TRUE(character_screen::Drag(game, page[0], bag[static_cast<size_t>(free)]));
  now = mcs::KitOf(game.State());
  EXPECT_EQ(mcs::Count(now, second, harness::item::kMedikit), mcs::Count(before, second, harness::item::kMedikit) + 1);
  EXPECT_EQ(mcs::Totals(now), mcs::Totals(before)) << "the medikit changed hands";
  const int32_t used = mcs::BagPlaceOf(now, second, harness::item::kMedikit);
  ASSERT_GE(used, 0);
  ASSERT_TRUE(game.Click(bag[static_cast<size_t>(used)].CentreX(), bag[static_cast<size_t>(used)].CentreY(),
                         harness::Game::kRightButton));
  ASSERT_TRUE(game.RunFrames(4));
  now = mcs::KitOf(game.State());
  ASSERT_EQ(now[second].count(mcs::kHand), 1u) << game.State().Text();
  EXPECT_EQ(now[second][mcs::kHand].first, harness::item::kMedikit) << "in the hand";

  // A medikit left on the page as the screen closes goes back into a bag.
  const int32_t left = mcs::BagPlaceOf(now, second, harness::item::kMedikit);
  if (left >= 0) {
    ASSERT_TRUE(character_screen::Drag(game, bag[static_cast<size_t>(left)], page[1]));
    EXPECT_EQ(mcs::Count(mcs::KitOf(game.State()), second, harness::item::kMedikit),
              mcs::Count(now, second, harness::item::kMedikit) - 1);
  }
  ASSERT_TRUE(game.ClickWindow("CD_CloseButton"));
  ASSERT_TRUE(game.RunUntil(
      "the screen closed",
      [](const harness::StateReport& state) { return !state.Has("overlay", {harness::overlay::kCharacter}); }, 120));
  ASSERT_TRUE(game.RunFrames(10));
  const mcs::Kit after = mcs::KitOf(game.State());
  EXPECT_EQ(mcs::Totals(after), mcs::Totals(before)) << "nothing made or lost:\n" << game.State().Text();
  EXPECT_EQ(mcs::Count(after, first, harness::item::kMedikit) + mcs::Count(after, second, harness::item::kMedikit),
            mcs::Count(before, first, harness::item::kMedikit) + mcs::Count(before, second, harness::item::kMedikit));
  EXPECT_GT(game.State().Number("map_time").value_or(0), clock.value_or(0)) << "the clock runs again";

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
