// The combat HUD in the Old Mine as a player uses it in the game's window:
// each quick bar shows its mercenary's lit head; the mini-map in the
// bottom-left corner shows the world map's picture, tinted for the night,
// with the squad's markers, which move as the mercenaries walk; the character screen, with the mercenary's head
// in its portrait, opens
// from the quick bar's key, an item dragged from the bag into the hand is
// held in the fight afterwards, and a drop the slot cannot take changes
// nothing. Nothing is lost or doubled on the way. A mercenary shot by a
// raider sees her quick bar's health fall with the hit and her portrait
// react; her own shots and a reload show on the bar's rounds.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/campaign/side_relations.h"
#include "tests/client/window/save_list.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/picture.h"
#include "tests/presentation/window/character_screen.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "tests/presentation/window/old_mine_fight.h"
#include "presentation/target_kind.h"

namespace hud_window_test {

// The demo's pistol, a box of its rounds and its magazine.
constexpr int32_t kPistol = 2;
constexpr int32_t kPistolRounds = 11;
constexpr int32_t kPistolMagazine = 12;
constexpr int32_t kBodySlotHand = 1;
constexpr int32_t kBagSlot = 10;
// Brighter than a portrait's backdrop by this much (red + green + blue) is
// the lit head.
constexpr int32_t kLitMargin = 60;
// The faces a portrait makes as its mercenary reacts to what happens to
// her (a blow, a sight, a sound) while she says so.
constexpr int64_t kFirstReaction = 6;
constexpr int64_t kLastReaction = 10;
// The garrison stands in the yard west and south-west of the building, at
// ease facing south-east. Open ground among its posts, where a lone
// mercenary walks into its sight.
const harness::WorldPoint kAmongThePosts{-50.0f, 0.0f, 95.0f};
// The post nearest the squad's start, the north-east one of the yard, and
// ground north-west of it, behind the garrison's backs, from where its
// raider is fired on.
const harness::WorldPoint kNearestPost{-65.0f, 0.0f, 15.0f};
const harness::WorldPoint kBehindThePosts{-85.0f, 0.0f, -35.0f};
// Open ground south-east of the posts, before the raiders' faces, where a
// raider's shot hits now and then, not every time; and north of the
// building, which stands between her and every post.
const harness::WorldPoint kBeforeThePosts{5.0f, 0.0f, 85.0f};
const harness::WorldPoint kBehindTheBuilding{0.0f, 0.0f, -45.0f};
// How long she may take to walk there from behind the posts, limping.
constexpr int kWalkBehindTheBuildingFrames = 1500;
// The rifle's magazine; the `squad_item` places of the loaded rounds and
// of the bag's first slot.
constexpr int64_t kMagazine = 30;
constexpr int64_t kPlaceLoaded = 8;
constexpr int64_t kFirstBagPlace = 10;

using Items = harness::MemberItems;

// The mini-map's markers of the characters, by id.
std::map<int32_t, harness::MiniMapCharacter> MapMarkers(const harness::StateReport& state) {
  std::map<int32_t, harness::MiniMapCharacter> markers;
  for (const harness::MiniMapCharacter& marker : state.MiniMapCharacters()) markers[marker.id] = marker;
  return markers;
}

// The member holds `hand` in the hand, her weapon as at the start and every
// unit and bag place she started with: a move neither lost nor doubled.
::testing::AssertionResult Holds(const harness::StateReport& state, int32_t id, const Items& start, int32_t hand) {
  const std::optional<Items> now = state.ItemsOfMember(id);
  if (!now) return ::testing::AssertionFailure() << "no items of " << id;
  if (now->hand != hand || now->weapon != start.weapon || now->units != start.units || now->slots != start.slots)
    return ::testing::AssertionFailure() << "hand " << now->hand << " (" << hand << "), weapon " << now->weapon << " ("
                                         << start.weapon << "), units " << now->units << " (" << start.units
                                         << "), places " << now->slots << " (" << start.slots << ")";
  return ::testing::AssertionSuccess();
}

// The bag index holding the item, from the member's slots; -1 for none.
int32_t BagIndexOf(const harness::StateReport& state, int32_t id, int32_t item) {
  for (const harness::MemberSlot& slot : state.MemberSlots(id)) {
    if (slot.slot == kBagSlot && slot.item == item) return slot.bagIndex;
  }
  return -1;
}

// The quick bar of a member: the health, the rounds and the magazine it
// shows.
using Shown = harness::QuickBar;
std::optional<Shown> ShownOf(const harness::StateReport& state, int32_t id) {
  for (const harness::QuickBar& bar : state.QuickBars()) {
    if (bar.character == id) return bar;
  }
  return std::nullopt;
}

// Rifle rounds a member carries: loaded in the weapon and in the bag.
struct Rounds {
  int64_t loaded = 0;
  int64_t bag = 0;
};
Rounds RoundsOf(const harness::StateReport& state, int32_t id) {
  Rounds rounds;
  for (const harness::CarriedStack& stack : state.SquadItems(id)) {
    if (stack.item != harness::item::kRifleRounds) continue;
    if (stack.place == kPlaceLoaded) rounds.loaded += stack.count;
    if (stack.place >= kFirstBagPlace) rounds.bag += stack.count;
  }
  return rounds;
}

// The expression the portrait of a quick bar row shows.
int64_t PortraitExpression(const harness::StateReport& state, int32_t row) {
  for (const harness::QuickBarPortrait& portrait : state.QuickBarPortraits())
    if (portrait.row == row) return portrait.expression;
  return -1;
}

// Pixels of a window's part of the screen that a portrait's head lit
// brighter than the backdrop in its corner.
int32_t LitPortraitPixels(harness::Game& game, const harness::ReportedWindow& window) {
  harness::Picture screen;
  if (!game.TakePicture(screen)) return -1;
  return screen.Crop(window.x, window.y, window.width, window.height).CountBrighterThanCorner(kLitMargin);
}

// Pixels of the mini-map's square, inside its frame, whose blue stands
// above their red and whose red stays dim: the map's green and brown ground
// tinted for the night (at most 80 of 255 of its red comes through).
int32_t NightTintedPixels(harness::Game& game, const harness::MiniMap& area) {
  constexpr int32_t kFrame = 10;
  constexpr int32_t kBluer = 15;
  constexpr int32_t kDimRed = 90;
  harness::Picture screen;
  if (!game.TakePicture(screen)) return -1;
  const harness::Picture map = screen.Crop(area.left + kFrame, area.top + kFrame, area.right - area.left - 2 * kFrame,
                                           area.bottom - area.top - 2 * kFrame);
  int32_t tinted = 0;
  for (uint32_t pixel : map.pixels) {
    const auto red = static_cast<int32_t>(pixel >> 16 & 0xFF), blue = static_cast<int32_t>(pixel & 0xFF);
    if (blue - red > kBluer && red < kDimRed) ++tinted;
  }
  return tinted;
}

// The numbers floating over a character's head, the oldest first.
using Floating = harness::FloatingNumber;
std::vector<Floating> FloatingOf(const harness::StateReport& state, int32_t id) {
  std::vector<Floating> shown;
  for (const Floating& number : state.FloatingNumbers()) {
    if (number.character == id) shown.push_back(number);
  }
  std::sort(shown.begin(), shown.end(), [](const Floating& a, const Floating& b) { return a.age > b.age; });
  return shown;
}
// The arrows at the view's edge toward off-screen characters, by character.
using EdgeMarker = harness::CombatMarker;
std::map<int32_t, EdgeMarker> EdgeMarkers(const harness::StateReport& state) {
  std::map<int32_t, EdgeMarker> markers;
  for (const EdgeMarker& marker : state.CombatMarkers()) markers[marker.character] = marker;
  return markers;
}

// The point the camera looks at.
std::optional<harness::WorldPoint> CameraTarget(const harness::StateReport& state) {
  const std::optional<harness::ReportedCamera> camera = state.Camera();
  if (!camera) return std::nullopt;
  return harness::WorldPoint{camera->x, camera->y, camera->z};
}

// Pixels of a window's part of the screen whose strongest colour stands
// well above their weakest: what of a portrait is drawn in colour.
int32_t ColouredPixels(harness::Game& game, const harness::ReportedWindow& window) {
  constexpr int32_t kColoured = 40;
  harness::Picture screen;
  if (!game.TakePicture(screen)) return -1;
  int32_t coloured = 0;
  for (uint32_t pixel : screen.Crop(window.x, window.y, window.width, window.height).pixels) {
    const int32_t r = static_cast<int32_t>(pixel >> 16 & 0xFF), g = static_cast<int32_t>(pixel >> 8 & 0xFF),
                  b = static_cast<int32_t>(pixel & 0xFF);
    if (std::max({r, g, b}) - std::min({r, g, b}) > kColoured) ++coloured;
  }
  return coloured;
}

// What the squad carries, by member and item, in units, wherever it lies,
// and the uses left in its kits.
struct Carried {
  std::map<std::pair<int32_t, int32_t>, int64_t> units;
  std::map<std::pair<int32_t, int32_t>, int64_t> uses;
};
Carried CarriedBySquad(const harness::StateReport& state) {
  Carried carried;
  for (const harness::CarriedStack& stack : state.SquadItems())
    carried.units[{stack.character, stack.item}] += stack.count;
  for (const harness::CarriedStack& stack : state.SquadItemUses())
    carried.uses[{stack.character, stack.item}] += stack.count;
  return carried;
}

// The health one use of the demo's medikit gives back.
constexpr int64_t kMedikitHealth = 30;
// The target panel's rows over a known mine while the defuse kit is in
// hand: what the kit is for there and the chance.
constexpr int32_t kItemUseRows = 2;

// A demo mercenary's whole health, and what a wound leaves him of it.
constexpr float kFullHealth = 55.0f;
constexpr int32_t kWoundedHealth = 20;

// The save files a game left in its user folder.
std::vector<std::string> SaveFiles(const harness::Game& game) {
  std::vector<std::string> files;
  const std::filesystem::path folder = game.DataFolder() + "/Kestrano";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("savegame", 0) == 0 && entry.path().extension() == ".dat") files.push_back(entry.path().string());
  }
  return files;
}

// A save's world character stores its name (32-bit length, then the bytes)
// and right after it its health (a 32-bit float): the one character of that
// name at `from` health is given `to` instead.
::testing::AssertionResult SetHealthInSave(const std::string& path, const std::string& name, float from, float to) {
  std::optional<std::string> bytes = save_list::ReadFile(path);
  if (!bytes.has_value()) return ::testing::AssertionFailure() << "cannot read " << path;
  const auto raw = [](const auto& value) { return std::string(reinterpret_cast<const char*>(&value), sizeof(value)); };
  const std::string stored = raw(static_cast<uint32_t>(name.size())) + name + raw(from);
  const size_t at = bytes->find(stored);
  if (at == std::string::npos || bytes->find(stored, at + 1) != std::string::npos)
    return ::testing::AssertionFailure() << "not one " << name << " at " << from << " in " << path;
  bytes->replace(at + stored.size() - sizeof(float), sizeof(float), raw(to));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  if (!out) return ::testing::AssertionFailure() << "cannot write " << path;
  return ::testing::AssertionSuccess();
}

// The main menu's list loads the autosave taken on entering the Old Mine,
// which enters it again: until the level is uncovered.
::testing::AssertionResult LoadTheAutosave(harness::Game& game) {
  if (auto r = harness::ReachMainMenu(game); !r) return r;
  if (auto r = game.ClickWindow("MAIN_LoadGame"); !r) return r;
  if (auto r = save_list::WaitForPage(game, harness::options_page::kLoad); !r) return r;
  if (auto r = game.RunFrames(harness::kOverlayFadeFrames); !r) return r;
  const std::optional<size_t> autosave = save_list::RowOfKey(game.State(), 1);
  if (!autosave.has_value()) return ::testing::AssertionFailure() << "no autosave listed: " << game.State().Text();
  if (auto r = save_list::Choose(game, *autosave, "LOAD_ButtonLoad"); !r) return r;
  return harness::WaitForLevel(game, harness::kLevelFadeFrames);
}

// Escape, until the character screen has closed.
::testing::AssertionResult CloseCharacterScreen(harness::Game& game) {
  if (auto r = game.PressKey(XK_Escape); !r) return r;
  return game.RunUntil(
      "the screen closed",
      [](const harness::StateReport& state) { return !state.Has("overlay", {harness::overlay::kCharacter}); }, 120);
}

// Into the Old Mine: the first squad member (quick bar row 0) and what she
// carries as the level starts.
::testing::AssertionResult EnterWithTheFirstMember(harness::Game& game, int32_t& member, Items& start) {
  if (auto r = old_mine_entry::EnterOldMine(game); !r) return r;
  if (auto r = game.RunFrames(10); !r) return r;
  member = character_screen::FirstMember(game.State());
  const std::optional<Items> items = game.State().ItemsOfMember(member);
  if (member == -1 || !items.has_value())
    return ::testing::AssertionFailure() << "no first member: " << game.State().Text();
  start = *items;
  return ::testing::AssertionSuccess();
}

// A bag item taken into the hand on the member's character screen with a
// right click, the screen closed again.
::testing::AssertionResult TakeIntoHand(harness::Game& game, int32_t member, int32_t item) {
  if (auto r = character_screen::Open(game); !r) return r;
  if (game.State().Number("character_screen") != member)
    return ::testing::AssertionFailure() << "the screen shows another: " << game.State().Text();
  const int32_t from = BagIndexOf(game.State(), member, item);
  const std::vector<harness::ReportedWindow> bag = game.State().Windows("CD_INV_Bag");
  if (from < 0 || static_cast<size_t>(from) >= bag.size())
    return ::testing::AssertionFailure() << "no " << item << " in the bag: " << game.State().Text();
  const harness::ReportedWindow& place = bag[static_cast<size_t>(from)];
  if (auto r = game.Click(place.CentreX(), place.CentreY(), harness::Game::kRightButton); !r) return r;
  if (auto r = game.RunFrames(4); !r) return r;
  const std::optional<Items> items = game.State().ItemsOfMember(member);
  if (!items || items->hand != item) return ::testing::AssertionFailure() << "not in the hand: " << game.State().Text();
  return CloseCharacterScreen(game);
}

// A number over a friendly character's head that tells the damage taken.
constexpr int64_t kFriendlyDamage = 1;
// How long a number floats, in ms, and how long it has floated once the
// player looks at it.
constexpr int64_t kFloatingTime = 3500;
constexpr int64_t kRisenAge = 500;

// How tall a character's body is drawn, from its lowest to its highest
// bone; -1 when it is not reported.
int64_t BodyHeight(const harness::StateReport& state, int32_t id) { return state.BodyHeight(id).value_or(-1); }

}  // namespace hud_window_test

namespace hwt = hud_window_test;

TEST(HudWindow, TheMiniMapShowsTheSquadWhereItStandsAndMovesItsMarkersWithIt) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(game.RunFrames(30));

  // Both mercenaries are marked inside the mini-map's square.
  const std::optional<harness::MiniMap> area = game.State().ShownMiniMap();
  ASSERT_TRUE(area.has_value()) << game.State().Text();
  const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(game.State());
  ASSERT_EQ(members.size(), 2u);
  std::map<int32_t, harness::MiniMapCharacter> markers = hwt::MapMarkers(game.State());
  for (const auto& [id, at] : members) {
    ASSERT_EQ(markers.count(id), 1u) << id << "\n" << game.State().Text();
    const harness::MiniMapCharacter& marker = markers[id];
    EXPECT_GT(marker.x, area->left) << id;
    EXPECT_LT(marker.x, area->right) << id;
    EXPECT_GT(marker.y, area->top) << id;
    EXPECT_LT(marker.y, area->bottom) << id;
  }
  // Each quick bar shows its mercenary's health as the logic has it.
  const std::vector<harness::QuickBar> bars = game.State().QuickBars();
  for (const harness::ReportedMember& member : game.State().SquadMembers()) {
    bool found = false;
    for (const harness::QuickBar& bar : bars) {
      if (bar.character != member.id) continue;
      found = true;
      EXPECT_EQ(bar.health, static_cast<int>(std::lround(member.health))) << member.id;
    }
    EXPECT_TRUE(found) << member.id;
  }
  // Each quick bar's portrait is its mercenary's head, drawn and lit.
  const std::vector<harness::ReportedWindow> portraits = game.State().Windows("PQUICK_Portrait");
  ASSERT_GE(portraits.size(), 2u) << game.State().Text();
  for (const harness::QuickBarPortrait& portrait : game.State().QuickBarPortraits())
    EXPECT_GT(portrait.heads, 0) << "row " << portrait.row << " draws its head";
  for (size_t row = 0; row < 2; ++row) {
    const harness::ReportedWindow& portrait = portraits[row];
    EXPECT_GT(hwt::LitPortraitPixels(game, portrait), portrait.width * portrait.height / 10) << "row " << row;
  }
  // The squad came at 03:00: the map under the markers is the world map's
  // picture in the night's blue over most of the square.
  const int32_t square = (area->right - area->left - 20) * (area->bottom - area->top - 20);
  EXPECT_GT(hwt::NightTintedPixels(game, *area), square / 2);
  EXPECT_TRUE(game.ExpectGolden("hud_minimap", {12, 3000}));

  // The first mercenary, selected with its key, is sent some way off with a
  // right click on the ground; its marker goes with it.
  const int32_t walker = character_screen::FirstMember(game.State());
  ASSERT_NE(walker, -1);
  const harness::MiniMapCharacter before = markers[walker];
  const auto start = members.at(walker);
  ASSERT_TRUE(game.PressKey(XK_1));
  int32_t width = 0, height = 0, x = 0, y = 0;
  ASSERT_TRUE(game.WindowGeometry(x, y, width, height));
  ASSERT_TRUE(game.Click(width / 2 + width / 6, height / 2 - height / 8, harness::Game::kRightButton));
  ASSERT_TRUE(game.RunUntil(
      "the mercenary walked",
      [&](const harness::StateReport& state) {
        const auto now = harness::SquadMembers(state);
        const auto found = now.find(walker);
        return found != now.end() && harness::GroundDistance(found->second, start) > 40.0f;
      },
      900));
  ASSERT_TRUE(game.RunFrames(120));
  markers = hwt::MapMarkers(game.State());
  ASSERT_EQ(markers.count(walker), 1u) << game.State().Text();
  const harness::MiniMapCharacter& after = markers[walker];
  EXPECT_GT(std::abs(after.x - before.x) + std::abs(after.y - before.y), 2) << "the marker moved with the mercenary";

  // The camera panned away (W held) until both mercenaries are off the
  // view: an arrow at its edge points toward each, the selected walker's in
  // the selected colour.
  ASSERT_TRUE(game.KeyDown(XK_w));
  const ::testing::AssertionResult away = game.RunUntil(
      "both marked at the edge",
      [&](const harness::StateReport& state) {
        return hwt::EdgeMarkers(state).size() >= members.size() &&
               std::all_of(members.begin(), members.end(),
                           [&](const auto& member) { return hwt::EdgeMarkers(state).count(member.first) == 1; });
      },
      600);
  ASSERT_TRUE(game.KeyUp(XK_w));
  ASSERT_TRUE(away);
  ASSERT_TRUE(game.RunFrames(30));
  std::map<int32_t, hwt::EdgeMarker> edge = hwt::EdgeMarkers(game.State());
  const std::map<int32_t, harness::WorldPoint> farAway = harness::SquadMembers(game.State());
  for (const auto& [id, at] : farAway) {
    ASSERT_EQ(edge.count(id), 1u) << id << "\n" << game.State().Text();
    const hwt::EdgeMarker& arrow = edge[id];
    EXPECT_GE(arrow.x, 0);
    EXPECT_LT(arrow.x, width);
    EXPECT_GE(arrow.y, 0);
    EXPECT_LT(arrow.y, height);
    EXPECT_EQ(arrow.selected, id == walker) << id;
    // The arrow points from its place toward the mercenary (screen y grows
    // downwards, the angle upwards).
    const std::optional<harness::Pixel> target = harness::ProjectAnywhere(game.State(), at);
    ASSERT_TRUE(target.has_value()) << id;
    const float toward = std::atan2(static_cast<float>(arrow.y - target->y), static_cast<float>(target->x - arrow.x));
    EXPECT_NEAR(std::remainder(toward - arrow.angle / 1000.0f, 2.0f * static_cast<float>(M_PI)), 0.0f, 0.05f) << id;
  }
  {
    const hwt::EdgeMarker& arrow = edge[walker];
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(arrow.x - 24, arrow.y - 24, 48, 48),
                                       harness::GoldenFolder() + "/hud_edge_marker.png", {24, 300}, game.RunFolder()));
  }

  // A click on the walker's arrow brings the camera to her: she is on the
  // view again and her arrow is gone.
  ASSERT_TRUE(game.Click(edge[walker].x, edge[walker].y));
  ASSERT_TRUE(game.RunUntil(
      "the camera at the walker",
      [&](const harness::StateReport& state) {
        const std::optional<harness::WorldPoint> camera = hwt::CameraTarget(state);
        const auto now = harness::SquadMembers(state);
        return camera.has_value() && now.count(walker) != 0 && harness::GroundDistance(*camera, now.at(walker)) < 2.0f;
      },
      120));
  ASSERT_TRUE(game.RunFrames(10));
  EXPECT_TRUE(harness::ScreenPoint(game.State(), "character", walker).has_value());
  EXPECT_EQ(hwt::EdgeMarkers(game.State()).count(walker), 0u);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

TEST(HudWindow, TheCharacterScreenPutsAnItemDraggedFromTheBagIntoTheHand) {
  harness::Game game(old_mine_entry::Options());
  int32_t member = -1;
  hwt::Items start;
  ASSERT_TRUE(hwt::EnterWithTheFirstMember(game, member, start));
  ASSERT_GT(start.weapon, 0) << "the mercenary starts armed";

  ASSERT_TRUE(character_screen::Open(game));
  // The screen's portrait is the mercenary's lit head.
  const std::optional<harness::ReportedWindow> portrait = game.State().Window("CD_Portrait");
  ASSERT_TRUE(portrait.has_value()) << game.State().Text();
  EXPECT_GT(hwt::LitPortraitPixels(game, *portrait), portrait->width * portrait->height / 10);
  EXPECT_TRUE(game.ExpectGolden("hud_character_screen", {12, 3000}));
  const std::vector<harness::ReportedWindow> bag = game.State().Windows("CD_INV_Bag");

  // A box of rounds dropped on the weapon's slot is refused: it goes back
  // to the bag and nothing changes.
  const int32_t rounds = hwt::BagIndexOf(game.State(), member, harness::item::kRifleRounds);
  ASSERT_NE(rounds, -1) << game.State().Text();
  ASSERT_TRUE(character_screen::Drag(game, bag[static_cast<size_t>(rounds)], *game.State().Window("CD_INV_Primary")));
  EXPECT_TRUE(hwt::Holds(game.State(), member, start, start.hand));
  EXPECT_EQ(hwt::BagIndexOf(game.State(), member, harness::item::kRifleRounds), rounds);

  // The medikit dragged from the bag into the hand.
  int32_t item = harness::item::kMedikit;
  int32_t from = hwt::BagIndexOf(game.State(), member, item);
  if (from == -1) {
    item = harness::item::kGrenade;
    from = hwt::BagIndexOf(game.State(), member, item);
  }
  ASSERT_NE(from, -1) << game.State().Text();
  const int32_t heldBefore = start.hand;
  ASSERT_TRUE(character_screen::Drag(game, bag[static_cast<size_t>(from)], *game.State().Window("CD_INV_Secondary")));
  EXPECT_TRUE(hwt::Holds(game.State(), member, start, item));
  if (heldBefore > 0) {
    EXPECT_NE(hwt::BagIndexOf(game.State(), member, heldBefore), -1) << "the old hand item is in the bag";
  }

  // A right click on the hand puts its item in the bag; one on that item in
  // the bag takes it into the hand again.
  ASSERT_TRUE(game.Click(game.State().Window("CD_INV_Secondary")->CentreX(),
                         game.State().Window("CD_INV_Secondary")->CentreY(), harness::Game::kRightButton));
  ASSERT_TRUE(game.RunFrames(4));
  std::optional<hwt::Items> now = game.State().ItemsOfMember(member);
  ASSERT_TRUE(now.has_value());
  EXPECT_LE(now->hand, 0) << "the hand is empty";
  EXPECT_EQ(now->units, start.units);
  const int32_t stored = hwt::BagIndexOf(game.State(), member, item);
  ASSERT_NE(stored, -1) << game.State().Text();
  ASSERT_TRUE(game.Click(bag[static_cast<size_t>(stored)].CentreX(), bag[static_cast<size_t>(stored)].CentreY(),
                         harness::Game::kRightButton));
  ASSERT_TRUE(game.RunFrames(4));
  EXPECT_TRUE(hwt::Holds(game.State(), member, start, item));

  // The screen's next-mercenary button shows the other one, and past the
  // last comes round to the first again.
  const auto shown = [&game] { return game.State().Number("character_screen").value_or(-1); };
  ASSERT_EQ(shown(), member);
  ASSERT_TRUE(game.ClickWindow("CD_NextMerc"));
  ASSERT_TRUE(game.RunFrames(4));
  const int64_t other = shown();
  EXPECT_NE(other, member);
  EXPECT_EQ(harness::SquadMembers(game.State()).count(static_cast<int32_t>(other)), 1u) << "a squad member";
  ASSERT_TRUE(game.ClickWindow("CD_NextMerc"));
  ASSERT_TRUE(game.RunFrames(4));
  EXPECT_EQ(shown(), member);

  // Closed, the fight goes on with the item in the hand.
  ASSERT_TRUE(hwt::CloseCharacterScreen(game));
  ASSERT_TRUE(game.RunFrames(60));
  EXPECT_TRUE(hwt::Holds(game.State(), member, start, item));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// One mercenary goes behind the garrison's backs, the other into the open
// before the raiders' faces, where a raider's shot hits her now and then.
// From behind, the first shoots the raider of the nearest post with a right
// click, and her rounds fall on her bar shot by shot. When the raiders'
// answer hits one of them, her quick bar's health falls as the logic's, her
// portrait reacts, the number of the health taken floats over her head and
// the event log writes the hit. The first then goes north of the building,
// out of every post's sight, and R reloads her rifle from her bag: the
// rounds moved in are the bag's rounds gone, none made and none lost.
TEST(HudWindow, TheQuickBarShowsTheShotsFiredAndTakenAndTheReload) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(game.PressKey(XK_2));
  ASSERT_EQ(harness::SelectedCharacters(game.State()).size(), 1u);
  const int32_t other = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_TRUE(old_mine_fight::OrderMove(game, hwt::kBeforeThePosts));
  ASSERT_TRUE(game.PressKey(XK_1));
  const int32_t gunner = *harness::SelectedCharacters(game.State()).begin();
  ASSERT_NE(gunner, other);
  ASSERT_TRUE(old_mine_fight::OrderMove(game, hwt::kBehindThePosts));
  ASSERT_TRUE(game.RunUntil(
      "both there",
      [&](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        return members.count(gunner) != 0 && members.count(other) != 0 &&
               harness::GroundDistance(members.at(gunner), hwt::kBehindThePosts) < 4.0f &&
               harness::GroundDistance(members.at(other), hwt::kBeforeThePosts) < 4.0f;
      },
      900));

  const std::map<int32_t, harness::FighterState> start = harness::FightersOf(game.State());
  std::map<int32_t, hwt::Shown> shownBefore;
  for (const auto& [id, fighter] : start) {
    if (fighter.side != Logic::KS::kSidePlayer) continue;
    const std::optional<hwt::Shown> shown = hwt::ShownOf(game.State(), id);
    ASSERT_TRUE(shown.has_value()) << game.State().Text();
    ASSERT_EQ(shown->health, std::lround(fighter.health));
    shownBefore[id] = *shown;
  }
  ASSERT_EQ(shownBefore.size(), 2u);
  const int64_t linesBefore = game.State().Number("event_log_lines").value_or(-1);
  const hwt::Rounds carried = hwt::RoundsOf(game.State(), gunner);
  ASSERT_EQ(carried.loaded, hwt::kMagazine) << game.State().Text();
  ASSERT_GT(carried.bag, 0);
  ASSERT_EQ(start.at(gunner).shots, 0);

  // The attack on the nearest post's raider.
  const int32_t raider = harness::RaiderNear(game.State(), hwt::kNearestPost);
  ASSERT_NE(raider, -1);
  ASSERT_TRUE(old_mine_fight::OrderAt(game, raider, ::Game::KS::TargetKind::kAttack, ::Game::KS::TargetKind::kAttack));
  ASSERT_TRUE(game.RunUntil(
      "her first shot",
      [&](const harness::StateReport& state) { return harness::FightersOf(state).at(gunner).shots > 0; }, 300));

  // Once one of them is hit, her portrait reacts (as she cries out, a
  // moment later) and the number of the health taken floats over her head,
  // the fight waits (plan mode) while the player looks.
  int32_t member = -1;
  ASSERT_TRUE(game.RunUntil(
      "a shot taken",
      [&](const harness::StateReport& state) {
        for (const auto& [id, fighter] : harness::FightersOf(state)) {
          if (shownBefore.count(id) == 0 || fighter.health >= start.at(id).health) continue;
          member = id;
        }
        return member != -1;
      },
      900));
  ASSERT_TRUE(game.RunUntil(
      "the portrait reacts",
      [&](const harness::StateReport& state) {
        const std::optional<hwt::Shown> shown = hwt::ShownOf(state, member);
        const int64_t face = shown ? hwt::PortraitExpression(state, shown->row) : -1;
        return face >= hwt::kFirstReaction && face <= hwt::kLastReaction;
      },
      60));
  // The number floats up once the raider's burst is over, telling the
  // health the burst took; the player looks once it has risen a little.
  double taken = -1.0;
  ASSERT_TRUE(game.RunUntil(
      "the hit's number",
      [&](const harness::StateReport& state) {
        for (const hwt::Floating& number : hwt::FloatingOf(state, member)) {
          if (number.kind != hwt::kFriendlyDamage) continue;
          if (taken < 0.0) taken = start.at(member).health - harness::FightersOf(state).at(member).health;
          return number.age >= hwt::kRisenAge;
        }
        return false;
      },
      120));
  ASSERT_TRUE(game.PressKey(XK_space));
  const double health = start.at(member).health;
  const double hit = harness::FightersOf(game.State()).at(member).health;
  std::optional<hwt::Shown> shown = hwt::ShownOf(game.State(), member);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->health, std::lround(hit));
  EXPECT_EQ(shownBefore.at(member).health - shown->health, std::lround(health) - std::lround(hit));
  EXPECT_GT(game.State().Number("event_log_lines").value_or(-1), linesBefore);

  // The camera brought onto her: over her head floats the number of the
  // health the hit took, waiting with the fight.
  ASSERT_TRUE(harness::CentreOn(game, harness::SquadMembers(game.State()).at(member)));
  std::vector<hwt::Floating> floating = hwt::FloatingOf(game.State(), member);
  ASSERT_FALSE(floating.empty()) << game.State().Text();
  const hwt::Floating number = floating.front();
  EXPECT_EQ(number.kind, hwt::kFriendlyDamage);
  EXPECT_EQ(number.value, std::lround(taken));
  const std::optional<harness::Pixel> body = harness::ScreenPoint(game.State(), "character", member);
  ASSERT_TRUE(body.has_value());
  EXPECT_NEAR(number.x, body->x, 12);
  EXPECT_GT(body->y - number.y, 20) << "above her head";
  EXPECT_LT(body->y - number.y, 120);
  {
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(number.x - 60, number.y - 30, 100, 80),
                                       harness::GoldenFolder() + "/lookout_floating_damage.png", {12, 300},
                                       game.RunFolder()));
  }
  {
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    const std::vector<harness::ReportedWindow> portraits = game.State().Windows("PQUICK_Portrait");
    ASSERT_GT(portraits.size(), static_cast<size_t>(shown->row));
    const harness::ReportedWindow& face = portraits[static_cast<size_t>(shown->row)];
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(0, face.y - 8, 262, face.height + 16),
                                       harness::GoldenFolder() + "/hud_quickbar_hit.png", {12, 1500},
                                       game.RunFolder()));
  }

  // The fight goes on while the shooter goes north of the building, where
  // no raider's round interrupts the reload that follows; the camera stays
  // on the hit member. Each number rises over her head and goes once its
  // time is up (newer hits float their own).
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(old_mine_fight::OrderMove(game, hwt::kBehindTheBuilding));
  ASSERT_TRUE(harness::CentreOn(game, harness::SquadMembers(game.State()).at(member)));
  int64_t firstAge = -1;
  int64_t lastAge = -1;
  int32_t firstRise = 0;
  int32_t lastRise = 0;
  ASSERT_TRUE(game.RunUntil(
      "the oldest number gone",
      [&](const harness::StateReport& state) {
        floating = hwt::FloatingOf(state, member);
        if (floating.empty() || floating.front().age < lastAge) return lastAge >= 0;
        lastAge = floating.front().age;
        // Measured from her body while it stands on the screen.
        if (const std::optional<harness::Pixel> at = harness::ScreenPoint(state, "character", member)) {
          lastRise = at->y - floating.front().y;
          if (firstAge < 0) {
            firstAge = lastAge;
            firstRise = lastRise;
          }
        }
        return false;
      },
      300));
  EXPECT_GT(lastAge, hwt::kFloatingTime - 100);
  EXPECT_LE(lastAge, hwt::kFloatingTime);
  if (firstAge >= 0) {
    EXPECT_GT(lastRise - firstRise, (lastAge - firstAge) * 25 / 2000) << "rising 25 pixels a second";
  }

  // Behind the building the rounds in her rifle went with her shots, her
  // bag's are whole.
  ASSERT_TRUE(game.RunUntil(
      "behind the building",
      [&](const harness::StateReport& state) {
        const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
        return members.count(gunner) != 0 &&
               harness::GroundDistance(members.at(gunner), hwt::kBehindTheBuilding) < 4.0f;
      },
      hwt::kWalkBehindTheBuildingFrames));
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.ClickWindow("CMD_Halt"));
  const int64_t fired = harness::FightersOf(game.State()).at(gunner).shots;
  const hwt::Rounds beforeReload = hwt::RoundsOf(game.State(), gunner);
  EXPECT_EQ(beforeReload.loaded, hwt::kMagazine - fired);
  EXPECT_EQ(beforeReload.bag, carried.bag);
  shown = hwt::ShownOf(game.State(), gunner);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->rounds, beforeReload.loaded);

  // R: her rifle filled again from the bag (a reload of some 4 s).
  ASSERT_TRUE(game.PressKey(XK_r));
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunUntil(
      "the reload",
      [&](const harness::StateReport& state) { return hwt::RoundsOf(state, gunner).bag < beforeReload.bag; }, 420));
  ASSERT_TRUE(game.PressKey(XK_space));
  const hwt::Rounds reloaded = hwt::RoundsOf(game.State(), gunner);
  EXPECT_EQ(reloaded.loaded, hwt::kMagazine);
  const int64_t firedNow = harness::FightersOf(game.State()).at(gunner).shots;
  EXPECT_EQ(reloaded.loaded + (firedNow - fired) - beforeReload.loaded, beforeReload.bag - reloaded.bag);
  EXPECT_EQ(reloaded.loaded + reloaded.bag + firedNow, carried.loaded + carried.bag);
  shown = hwt::ShownOf(game.State(), gunner);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->rounds, reloaded.loaded);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// A mercenary who walks alone among the garrison's posts falls to the
// raiders' fire. Her quick bar stays in its row but greys her portrait (no
// colour is left of her head) and takes no clicks any more; the other's bar
// is as before.
TEST(HudWindow, AFallenMembersQuickBarGreysHerPortraitAndTakesNoClicks) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(game.PressKey(XK_2));
  const int32_t fallen = *harness::SelectedCharacters(game.State()).begin();
  const std::optional<hwt::Shown> row = hwt::ShownOf(game.State(), fallen);
  ASSERT_TRUE(row.has_value()) << game.State().Text();
  const size_t mine = static_cast<size_t>(row->row), other = 1 - mine;
  const auto portraits = [&game] { return game.State().Windows("PQUICK_Portrait"); };
  ASSERT_EQ(portraits().size(), 2u) << game.State().Text();
  const int32_t colouredBefore = hwt::ColouredPixels(game, portraits()[mine]);
  const int32_t otherBefore = hwt::ColouredPixels(game, portraits()[other]);
  const int32_t area = portraits()[mine].width * portraits()[mine].height;
  ASSERT_GT(colouredBefore, area / 20) << "her head in colour";
  int32_t mate = -1;
  for (const auto& [id, at] : harness::SquadMembers(game.State()))
    if (id != fallen) mate = id;
  const int64_t tall = hwt::BodyHeight(game.State(), fallen);
  ASSERT_GT(tall, 0) << game.State().Text();
  ASSERT_EQ(hwt::BodyHeight(game.State(), mate), tall) << "both stand";

  ASSERT_TRUE(old_mine_fight::OrderMove(game, hwt::kAmongThePosts));
  ASSERT_TRUE(game.RunUntil(
      "her fall",
      [&](const harness::StateReport& state) { return harness::FightersOf(state).at(fallen).health <= 0.0; }, 2000));
  ASSERT_TRUE(game.RunFrames(10));

  const std::vector<harness::ReportedWindow> now = portraits();
  ASSERT_EQ(now.size(), 2u) << "her bar keeps its row";
  EXPECT_FALSE(now[mine].enabled);
  EXPECT_TRUE(now[other].enabled);
  const int32_t colouredAfter = hwt::ColouredPixels(game, now[mine]);
  EXPECT_LT(colouredAfter, colouredBefore / 10) << "greyed";
  EXPECT_GT(hwt::ColouredPixels(game, now[other]), otherBefore / 2);
  {
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    const harness::ReportedWindow& face = now[mine];
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(face.x, face.y, face.width, face.height),
                                       harness::GoldenFolder() + "/hud_quickbar_fallen.png", {12, 300},
                                       game.RunFolder()));
    // Her whole bar is greyed: nothing of it is drawn in the magenta of a
    // colour the interface lacks.
    const std::vector<harness::ReportedWindow> bars = game.State().Windows("PQUICK_Background");
    ASSERT_EQ(bars.size(), 2u);
    const harness::ReportedWindow& bar = bars[mine];
    const harness::Picture fallenBar = screen.Crop(bar.x, bar.y, bar.width, bar.height);
    int32_t magenta = 0;
    for (const uint32_t pixel : fallenBar.pixels) {
      const int32_t r = static_cast<int32_t>(pixel >> 16 & 0xFF), g = static_cast<int32_t>(pixel >> 8 & 0xFF),
                    b = static_cast<int32_t>(pixel & 0xFF);
      if (r > 2 * g + 40 && b > 2 * g + 40) ++magenta;
    }
    EXPECT_EQ(magenta, 0);
    EXPECT_TRUE(harness::MatchesGolden(fallenBar, harness::GoldenFolder() + "/hud_quickbar_fallen_bar.png", {12, 300},
                                       game.RunFolder()));
  }

  // She falls to the ground where she stood, within two seconds drawn
  // less than half as tall as her mate, who stands as tall as before.
  ASSERT_TRUE(game.RunUntil(
      "her body on the ground",
      [&](const harness::StateReport& state) {
        const int64_t height = hwt::BodyHeight(state, fallen);
        return height >= 0 && 2 * height < tall;
      },
      120));
  EXPECT_EQ(hwt::BodyHeight(game.State(), mate), tall);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// A game whose autosave, taken as the squad entered the Old Mine, has Brann
// Tolle wounded down to 20 health, loaded from the main menu into the quiet
// mine (the raiders down). Ilse Varga takes her medikit into the hand on her
// character screen (a right click on it in the bag); the pointer on him
// offers the healing, and her right click orders it. She walks over and
// treats him: his health rises by the kit's 30, her kit has one use less,
// nothing else the squad carries changes, and his quick bar shows his health.
TEST(HudWindow, AMedikitTakenIntoTheHandOnTheCharacterScreenHealsAWoundedMember) {
  harness::Game first(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(first));
  ASSERT_TRUE(first.RequestClose());
  ASSERT_TRUE(first.RunUntilExit(60));
  ASSERT_EQ(first.ExitStatus(), 0) << first.StandardError();
  const std::vector<std::string> saves = hwt::SaveFiles(first);
  ASSERT_EQ(saves.size(), 1u) << "the autosave alone";
  ASSERT_TRUE(hwt::SetHealthInSave(saves.front(), "Brann Tolle", hwt::kFullHealth, hwt::kWoundedHealth));

  // Started again on the first run's folders, the raiders down as the mine
  // is entered once more.
  harness::GameOptions options;
  options.name = "HudWindow.AMedikitHealsAWoundedMember.Loaded";
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_DEFEAT_SIDE", "2"});
  options.frameSeconds = 600.0;
  harness::Game game(save_list::Again(options, first));
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(hwt::LoadTheAutosave(game));

  int32_t wounded = -1, medic = -1;
  for (const auto& [id, fighter] : harness::FightersOf(game.State())) {
    if (fighter.side != Logic::KS::kSidePlayer) continue;
    (std::lround(fighter.health) == hwt::kWoundedHealth ? wounded : medic) = id;
  }
  ASSERT_NE(wounded, -1) << "his wound loaded: " << game.State().Text();
  ASSERT_NE(medic, -1) << game.State().Text();
  const auto health = [wounded](const harness::StateReport& state) {
    return harness::FightersOf(state).at(wounded).health;
  };
  const double hurt = health(game.State());
  std::optional<hwt::Shown> shown = hwt::ShownOf(game.State(), wounded);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->health, hwt::kWoundedHealth) << "his quick bar shows the wound";
  const hwt::Carried before = hwt::CarriedBySquad(game.State());
  ASSERT_EQ(before.uses.count({medic, harness::item::kMedikit}), 1u) << game.State().Text();

  // Her medikit into the hand, the healing ordered on him.
  ASSERT_TRUE(game.PressKey(XK_1 + static_cast<uint32_t>(hwt::ShownOf(game.State(), medic)->row)));
  ASSERT_EQ(*harness::SelectedCharacters(game.State()).begin(), medic);
  ASSERT_TRUE(hwt::TakeIntoHand(game, medic, harness::item::kMedikit));
  ASSERT_TRUE(old_mine_fight::OrderAt(game, wounded, ::Game::KS::TargetKind::kHeal, ::Game::KS::TargetKind::kHeal));
  ASSERT_TRUE(game.RunUntil(
      "his treatment", [&](const harness::StateReport& state) { return health(state) > hurt; }, 1500));
  ASSERT_TRUE(game.RunFrames(2));

  const double healed = health(game.State());
  EXPECT_NEAR(healed - hurt, hwt::kMedikitHealth, 0.01);
  const hwt::Carried after = hwt::CarriedBySquad(game.State());
  EXPECT_EQ(after.units, before.units) << "nothing taken or made";
  hwt::Carried expected = before;
  --expected.uses[{medic, harness::item::kMedikit}];
  EXPECT_EQ(after.uses, expected.uses);
  shown = hwt::ShownOf(game.State(), wounded);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->health, std::lround(healed));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// The test gives each mercenary a pistol and a box of its rounds, which go
// into the bag beside the rifle's. On the first one's character screen the
// pistol dragged from the bag onto the weapon's place takes the rifle's
// place, the rifle going into the bag; no item or round is lost or doubled.
// Back in the level her quick bar's ammunition place tells the pistol's
// magazine, and R loads it from the bag: the fight uses the pistol.
TEST(HudWindow, AWeaponDraggedFromTheBagOntoTheWeaponPlaceIsTheOneTheFightLoads) {
  harness::GameOptions options = old_mine_entry::OptionsWithTheRaidersDown();
  options.environment.push_back(
      {"KST_TEST_GIVE_ITEM", std::to_string(hwt::kPistol) + "," + std::to_string(hwt::kPistolRounds)});
  harness::Game game(options);
  int32_t member = -1;
  hwt::Items start;
  ASSERT_TRUE(hwt::EnterWithTheFirstMember(game, member, start));
  ASSERT_EQ(start.weapon, harness::item::kRifle) << game.State().Text();
  const hwt::Carried before = hwt::CarriedBySquad(game.State());
  ASSERT_EQ(before.units.count({member, hwt::kPistolRounds}), 1u) << game.State().Text();

  ASSERT_TRUE(character_screen::Open(game));
  const int32_t from = hwt::BagIndexOf(game.State(), member, hwt::kPistol);
  const std::vector<harness::ReportedWindow> bag = game.State().Windows("CD_INV_Bag");
  ASSERT_TRUE(from >= 0 && static_cast<size_t>(from) < bag.size()) << game.State().Text();
  ASSERT_TRUE(character_screen::Drag(game, bag[static_cast<size_t>(from)], *game.State().Window("CD_INV_Primary")));
  const std::optional<hwt::Items> swapped = game.State().ItemsOfMember(member);
  ASSERT_TRUE(swapped.has_value());
  EXPECT_EQ(swapped->weapon, hwt::kPistol);
  EXPECT_NE(hwt::BagIndexOf(game.State(), member, harness::item::kRifle), -1) << "the rifle in the bag";
  EXPECT_EQ(hwt::CarriedBySquad(game.State()).units, before.units) << "nothing lost or doubled";

  ASSERT_TRUE(hwt::CloseCharacterScreen(game));
  ASSERT_TRUE(game.RunFrames(4));
  std::optional<hwt::Shown> shown = hwt::ShownOf(game.State(), member);
  ASSERT_TRUE(shown.has_value());
  EXPECT_LE(shown->rounds, 0) << "the rifle's rounds are not the pistol's";
  EXPECT_EQ(game.State().ItemsOfMember(member)->weapon, hwt::kPistol);

  // R with her selected: the pistol loaded from the box in the bag.
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(*harness::SelectedCharacters(game.State()).begin(), member);
  ASSERT_TRUE(game.PressKey(XK_r));
  ASSERT_TRUE(game.RunUntil(
      "the pistol loaded",
      [member](const harness::StateReport& state) {
        const std::optional<hwt::Items> items = state.ItemsOfMember(member);
        return items.has_value() && items->loaded > 0;
      },
      600));
  ASSERT_TRUE(game.RunFrames(4));
  shown = hwt::ShownOf(game.State(), member);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->rounds, hwt::kPistolMagazine);
  EXPECT_EQ(shown->magazine, hwt::kPistolMagazine);
  EXPECT_EQ(game.State().ItemsOfMember(member)->loaded, hwt::kPistolMagazine);
  EXPECT_EQ(hwt::CarriedBySquad(game.State()).units, before.units) << "the rounds moved, none made";

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

// The test gives Otto Kern, the squad's explosives man, a mine and a defuse
// kit. He takes the mine into the hand on his character screen, readies it
// on his quick bar and, offered the laying with the pointer on the ground
// beside him, lays it there with a right click. Then he takes the kit into
// the hand and readies it: the pointer on his mine offers the defusing, and
// the target panel stands at the mine with what the kit does there and his
// chance. On bare ground a stride off, the panel goes.
TEST(HudWindow, ThePointerOnAMineWithTheDefuseKitReadiedShowsTheMinesPanel) {
  // The squad is the explosives man alone: the others cannot lay a mine.
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Otto Kern"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  options.environment.push_back({"KST_TEST_DEFEAT_SIDE", "2"});
  options.environment.push_back(
      {"KST_TEST_GIVE_ITEM", std::to_string(harness::item::kMine) + "," + std::to_string(harness::item::kDefuseKit)});
  options.frameSeconds = 600.0;
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::EnterOldMine(game, 1));
  ASSERT_TRUE(game.PressKey(XK_1));
  const int32_t member = *harness::SelectedCharacters(game.State()).begin();
  const auto mines = [](const harness::StateReport& state) {
    std::set<int32_t> ids;
    for (const harness::LevelItem& item : state.LevelItems())
      if (item.kind == harness::kMineKind) ids.insert(item.id);
    return ids;
  };
  const std::set<int32_t> before = mines(game.State());

  // His mine laid a few strides east of him.
  ASSERT_TRUE(hwt::TakeIntoHand(game, member, harness::item::kMine));
  ASSERT_TRUE(old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), member)));
  const harness::WorldPoint at = harness::SquadMembers(game.State()).at(member);
  const harness::WorldPoint laid{at.x + 20.0f, at.y, at.z};
  const std::optional<harness::Pixel> place = harness::Project(game.State(), laid);
  ASSERT_TRUE(place.has_value());
  ASSERT_TRUE(game.MoveMouse(place->x, place->y));
  ASSERT_TRUE(game.RunUntil(
      "the laying offered",
      [](const harness::StateReport& state) {
        return state.Number("cursor_order") == ::Game::KS::TargetKind::kPlantMine;
      },
      60))
      << game.State().Text();
  ASSERT_TRUE(game.Click(place->x, place->y, harness::Game::kRightButton));
  ASSERT_TRUE(game.RunUntil(
      "his mine laid", [&](const harness::StateReport& state) { return mines(state).size() > before.size(); }, 1200))
      << game.State().Text();

  // The kit readied, the pointer on the mine.
  ASSERT_TRUE(hwt::TakeIntoHand(game, member, harness::item::kDefuseKit));
  ASSERT_TRUE(old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), member)));
  const std::optional<harness::Pixel> mine = harness::Project(game.State(), laid);
  ASSERT_TRUE(mine.has_value());
  ASSERT_TRUE(game.MoveMouse(mine->x, mine->y));
  ASSERT_TRUE(game.RunUntil(
      "the panel at the mine",
      [](const harness::StateReport& state) {
        return state.Number("cursor_order") == ::Game::KS::TargetKind::kDisarm && state.ShownTargetPanel().has_value();
      },
      60))
      << game.State().Text();
  const harness::TargetPanel panel = *game.State().ShownTargetPanel();
  const int32_t left = panel.left, top = panel.top, width = panel.width, height = panel.height;
  EXPECT_NEAR(left, mine->x, 6) << "the panel's corner at the mine";
  EXPECT_NEAR(top, mine->y, 6);
  EXPECT_EQ(panel.rows, hwt::kItemUseRows);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  {
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(left, top, width + 1, height + 1),
                                       harness::GoldenFolder() + "/hud_target_panel_mine.png", {24, 300},
                                       game.RunFolder()));
  }

  const std::optional<harness::Pixel> ground = harness::Project(game.State(), {laid.x + 20.0f, laid.y, laid.z});
  ASSERT_TRUE(ground.has_value());
  ASSERT_TRUE(game.MoveMouse(ground->x, ground->y));
  ASSERT_TRUE(game.RunUntil(
      "the panel gone", [](const harness::StateReport& state) { return !state.ShownTargetPanel().has_value(); }, 60))
      << game.State().Text();

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
