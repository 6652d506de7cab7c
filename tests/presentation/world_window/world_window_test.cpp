// The Old Mine's world as a player meets it through the game's window: the
// pond mirrored by the world view, also seen from its north bank, a grenade
// thrown from the quick bar that leaves a scorch on the ground until it
// fades away, and a level file damaged in the package
// that the map refuses, naming the damaged part, with nothing lost.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "tests/presentation/window/old_mine_fight.h"
#include "tools/pak/pak_writer.h"
#include "presentation/target_kind.h"

namespace world_window_test {
namespace {

struct Colour {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};
// Mean colour of the square of that radius about a pixel.
Colour MeanColour(const harness::Picture& picture, const harness::Pixel& at, int32_t radius) {
  Colour sum;
  int32_t count = 0;
  for (int32_t y = at.y - radius; y <= at.y + radius; ++y) {
    for (int32_t x = at.x - radius; x <= at.x + radius; ++x) {
      if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
      const uint32_t p = picture.At(x, y);
      sum.red += static_cast<float>(p >> 16 & 0xFF);
      sum.green += static_cast<float>(p >> 8 & 0xFF);
      sum.blue += static_cast<float>(p & 0xFF);
      ++count;
    }
  }
  if (count == 0) return sum;
  return {sum.red / static_cast<float>(count), sum.green / static_cast<float>(count),
          sum.blue / static_cast<float>(count)};
}

// Mean brightness (0 to 255) of the same square.
float Brightness(const harness::Picture& picture, const harness::Pixel& at, int32_t radius) {
  const Colour mean = MeanColour(picture, at, radius);
  return (mean.red + mean.green + mean.blue) / 3.0f;
}

// `ground_decal <serial> <state> <opacity> <x> <z>`: the marks on the
// ground, shown or fading.
struct Mark {
  int64_t serial = 0;
  int64_t state = 0;
  float opacity = 0.0f;
  harness::WorldPoint at;
};
std::vector<Mark> Marks(const harness::StateReport& state) {
  std::vector<Mark> marks;
  for (const harness::GroundDecal& mark : state.GroundDecals())
    marks.push_back(Mark{mark.serial, mark.state, mark.opacity, {mark.x, 0.0f, mark.z}});
  return marks;
}
// Units of an item a member carries.
int64_t Carried(const harness::StateReport& state, int32_t member, int64_t item) {
  return state.CarriedUnits(member, static_cast<int32_t>(item));
}

std::optional<Mark> MarkOf(const harness::StateReport& state, int64_t serial) {
  for (const Mark& mark : Marks(state))
    if (mark.serial == serial) return mark;
  return std::nullopt;
}

// A mark's states once its fade in has ended and while it fades out.
inline constexpr int64_t kShown = 2;
inline constexpr int64_t kFading = 3;

// The pond: its water spans x -160 to -80 and z -180 to -100 (north is +z);
// open water clear of the mist on its western half, and grass on its
// eastern bank.
inline constexpr harness::WorldPoint kPond{-120.0f, 3.0f, -140.0f};
inline constexpr harness::WorldPoint kOpenWater{-95.0f, 3.0f, -140.0f};
inline constexpr harness::WorldPoint kEastBank{-60.0f, 0.0f, -140.0f};
inline constexpr harness::WorldPoint kPondCorners[] = {
    {-160.0f, 3.0f, -180.0f}, {-80.0f, 3.0f, -180.0f}, {-160.0f, 3.0f, -100.0f}, {-80.0f, 3.0f, -100.0f}};
// The building's walls stand over x -40 to 40 and z -30 to 30; a scorch on
// open ground lies five metres or more beyond them.
inline constexpr float kWallWest = -40.0f, kWallEast = 40.0f, kWallSouth = -30.0f, kWallNorth = 30.0f;
inline constexpr float kOpenGround = 50.0f;
float FromTheWalls(const harness::WorldPoint& point) {
  const float x = std::max({kWallWest - point.x, 0.0f, point.x - kWallEast});
  const float z = std::max({kWallSouth - point.z, 0.0f, point.z - kWallNorth});
  return std::hypot(x, z);
}
// The yard before the building and the crates, at night: grass beyond the
// lamp's pool and the fire's glow, the pool before the building, a crate's
// face towards the fire, the smoke three metres above its source and the
// ground five metres south of the source.
inline constexpr harness::WorldPoint kYard{30.0f, 0.0f, -30.0f};
// The yard's picture reaches from the lamp's pool past the smoke, and from
// the building's western half to the crates, short of the raider who keeps
// watch east of them.
inline constexpr harness::WorldPoint kYardCorners[] = {
    {-45.0f, 0.0f, -80.0f}, {95.0f, 0.0f, -75.0f}, {-45.0f, 30.0f, -8.0f}, {95.0f, 0.0f, -8.0f}};
inline constexpr harness::WorldPoint kMoonlitGrass{-50.0f, 0.0f, -85.0f};
inline constexpr harness::WorldPoint kLampPool{0.0f, 0.0f, -40.0f};
inline constexpr harness::WorldPoint kCrateFace{66.0f, 5.0f, -25.0f};
inline constexpr harness::WorldPoint kAboveTheSmoke{75.0f, 30.0f, -30.0f};
inline constexpr harness::WorldPoint kBesideTheSmoke{75.0f, 0.0f, -80.0f};
// The camera's yaw when it stands north of its target and looks south.
inline constexpr float kLookingSouth = 1.5707964f;

// The part of the screen's picture about where these world points fall,
// widened by `margin` pixels on each side and held inside the screen.
std::optional<harness::Picture> Around(const harness::Picture& picture, const harness::StateReport& state,
                                       std::span<const harness::WorldPoint> points, int32_t margin) {
  const std::optional<harness::ViewProjection> view = state.View();
  if (!view) return std::nullopt;
  const auto width = static_cast<int32_t>(view->width);
  const auto height = static_cast<int32_t>(view->height);
  int32_t left = width, top = height, right = 0, bottom = 0;
  for (const harness::WorldPoint& point : points) {
    const std::optional<harness::Pixel> at = harness::Project(state, point);
    if (!at.has_value()) return std::nullopt;
    left = std::min(left, at->x);
    top = std::min(top, at->y);
    right = std::max(right, at->x);
    bottom = std::max(bottom, at->y);
  }
  left = std::max(0, left - margin);
  top = std::max(0, top - margin);
  right = std::min(width, right + margin);
  bottom = std::min(height, bottom + margin);
  return picture.Crop(left, top, right - left, bottom - top);
}

// Turns the camera about its target as a player does: Alt held while the
// mouse moves from the middle of the screen, right to turn the yaw up and
// left to turn it down, by the shorter way, until the yaw comes within 0.1 of
// `yaw`. Each drag turns the camera by 0.002 a pixel, in its direction.
::testing::AssertionResult TurnTo(harness::Game& game, float yaw) {
  constexpr float kTurn = 6.2831853f;
  constexpr float kPerPixel = 0.002f;
  constexpr float kNear = 0.1f;
  const auto reported = [&game](float& out) -> ::testing::AssertionResult {
    const std::optional<harness::ReportedCamera> camera = game.State().Camera();
    if (!camera) return ::testing::AssertionFailure() << "no camera reported";
    out = camera->yaw;
    return ::testing::AssertionSuccess();
  };
  // The signed turn from `from` to `to`, the shorter way.
  const auto between = [](float from, float to) {
    float turn = std::fmod(to - from, kTurn);
    if (turn < 0.0f) turn += kTurn;
    return turn > kTurn / 2.0f ? turn - kTurn : turn;
  };
  int32_t left = 0, top = 0, width = 0, height = 0;
  if (auto got = game.WindowGeometry(left, top, width, height); !got) return got;
  for (int32_t drag = 0; drag < 40; ++drag) {
    float before = 0.0f;
    if (auto got = reported(before); !got) return got;
    const float turn = between(before, yaw);
    if (std::fabs(turn) < kNear) return ::testing::AssertionSuccess();
    const int32_t pixels = std::clamp(static_cast<int32_t>(std::lround(turn / kPerPixel)), -100, 100);
    if (auto r = game.MoveMouse(width / 2, height / 2); !r) return r;
    if (auto r = game.KeyDown(XK_Alt_L); !r) return r;
    if (auto r = game.MoveMouse(width / 2 + pixels, height / 2); !r) return r;
    if (auto r = game.KeyUp(XK_Alt_L); !r) return r;
    float after = 0.0f;
    if (auto got = reported(after); !got) return got;
    const float turned = between(before, after);
    if (std::fabs(turned - static_cast<float>(pixels) * kPerPixel) > 0.01f) {
      return ::testing::AssertionFailure() << "a drag of " << pixels << " pixels turned the camera by " << turned
                                           << " (from " << before << " to " << after << ")";
    }
  }
  return ::testing::AssertionFailure() << "the camera did not turn to " << yaw << ":\n" << game.State().Text();
}

}  // namespace
}  // namespace world_window_test

namespace wwt = world_window_test;

TEST(WorldWindow, TheWaterMirrorsAndAGrenadeLeavesAScorch) {
  harness::Game game(old_mine_entry::OptionsWithTheRaidersDown());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  // The first view has the pond in it: the world view draws its mirror.
  EXPECT_TRUE(game.State().Has("water_reflection", {"1", "2"})) << game.State().Text();
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_EQ(harness::SelectedCharacters(game.State()).size(), 1u);
  const int32_t thrower = *harness::SelectedCharacters(game.State()).begin();
  const harness::WorldPoint start = harness::SquadMembers(game.State()).at(thrower);

  // The grenade readied and thrown onto the open grass two metres north,
  // where it rolls on a little: north of the pond and well west of the
  // building. The pointer rests on the left panel's empty part whenever the
  // ground is pictured, and the view is brought back to look at that grass
  // as it looked before the throw.
  const harness::WorldPoint aim{start.x + 3.0f, 0.0f, start.z + 21.0f};
  int32_t left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(game.WindowGeometry(left, top, width, height));
  const harness::Pixel aside{width / 8, height / 2};
  ASSERT_TRUE(old_mine_fight::ReadyGrenade(game, old_mine_fight::BarOf(game.State(), thrower)));
  ASSERT_TRUE(harness::CentreOn(game, aim));
  ASSERT_TRUE(game.MoveMouse(aside.x, aside.y));
  ASSERT_TRUE(game.RunFrames(20));
  harness::Picture unmarked;
  ASSERT_TRUE(game.TakePicture(unmarked));
  const harness::StateReport unmarkedView = game.State();
  const std::optional<harness::ReportedCamera> camera = unmarkedView.Camera();
  ASSERT_TRUE(camera.has_value()) << unmarkedView.Text();
  const float yaw = camera->yaw;
  std::optional<harness::Pixel> at = harness::Project(game.State(), aim);
  ASSERT_TRUE(at.has_value());
  ASSERT_TRUE(game.MoveMouse(at->x, at->y));
  ASSERT_TRUE(game.RunUntil(
      "the throw offered",
      [](const harness::StateReport& state) {
        const int64_t order = state.Number("cursor_order").value_or(-1);
        return order >= 0 && ::Game::KS::TargetKind::IsThrow(static_cast<uint32_t>(order));
      },
      30));
  // The fallen raiders' blood pools lie on the ground, at 0.8 at most once
  // shown: the scorch is the mark laid after the throw, shown at 0.9 after
  // its fade in, wherever the grenade came down.
  int64_t newest = 0;
  for (const wwt::Mark& mark : wwt::Marks(game.State())) newest = std::max(newest, mark.serial);
  ASSERT_EQ(wwt::Carried(game.State(), thrower, harness::item::kGrenade), 1);
  ASSERT_TRUE(game.Click(at->x, at->y, harness::Game::kRightButton));
  ASSERT_TRUE(game.RunUntil(
      "the grenade thrown",
      [&](const harness::StateReport& state) { return wwt::Carried(state, thrower, harness::item::kGrenade) == 0; },
      300));

  // The fallen raiders' blood pools lie on the ground, at 0.8 at most once
  // shown: the scorch is the mark laid after the throw, shown at 0.9 after
  // its fade in, wherever the grenade came to rest.
  std::optional<wwt::Mark> scorch;
  ASSERT_TRUE(game.RunUntil(
      "the scorch shown",
      [&](const harness::StateReport& state) {
        for (const wwt::Mark& mark : wwt::Marks(state))
          if (mark.serial > newest && mark.state == wwt::kShown && mark.opacity > 0.85f) scorch = mark;
        return scorch.has_value();
      },
      600));
  EXPECT_NEAR(scorch->opacity, 0.9f, 1e-3f);
  EXPECT_LT(harness::GroundDistance(scorch->at, start), 250.0f);
  EXPECT_GT(wwt::FromTheWalls(scorch->at), wwt::kOpenGround) << scorch->at.x << " " << scorch->at.z;
  // The grass where the grenade came down, as the moon lit it before the
  // throw: neither black nor in a lamp's light.
  const std::optional<harness::Pixel> before = harness::Project(unmarkedView, scorch->at);
  ASSERT_TRUE(before.has_value()) << scorch->at.x << " " << scorch->at.z;
  const float unburnt = wwt::Brightness(unmarked, *before, 4);
  EXPECT_GT(unburnt, 20.0f);
  EXPECT_LT(unburnt, 90.0f);
  // The same ground burnt, once the blast's fire and sparks are gone: less
  // than half as bright.
  ASSERT_TRUE(game.RunFrames(60 * 3));
  ASSERT_TRUE(harness::CentreOn(game, aim));
  ASSERT_TRUE(game.MoveMouse(aside.x, aside.y));
  ASSERT_TRUE(game.RunFrames(20));
  at = harness::Project(game.State(), scorch->at);
  ASSERT_TRUE(at.has_value());
  harness::Picture marked;
  ASSERT_TRUE(game.TakePicture(marked));
  const float burnt = wwt::Brightness(marked, *at, 4);
  EXPECT_LT(burnt, 0.5f * unburnt) << burnt << " / " << unburnt;
  // The scorch and the grass about it, short of the squad.
  const harness::WorldPoint around[] = {{scorch->at.x - 30.0f, 0.0f, scorch->at.z - 30.0f},
                                        {scorch->at.x + 30.0f, 0.0f, scorch->at.z + 30.0f},
                                        {scorch->at.x - 30.0f, 0.0f, scorch->at.z + 30.0f},
                                        {scorch->at.x + 30.0f, 0.0f, scorch->at.z - 30.0f}};
  const std::optional<harness::Picture> decal = wwt::Around(marked, game.State(), around, 0);
  ASSERT_TRUE(decal.has_value());
  EXPECT_TRUE(
      harness::MatchesGolden(*decal, harness::GoldenFolder() + "/world_decal.png", {12, 1500}, game.RunFolder()));

  // While the scorch lies there, the pond seen from its north bank: the
  // camera turned with Alt and the mouse until it looks south over the
  // water. The world view mirrors the world in it; at 03:00 the sky it
  // mirrors is dark, so the water lies as dark as the moonlit grass on its
  // eastern bank, and bluer.
  ASSERT_TRUE(wwt::TurnTo(game, wwt::kLookingSouth));
  ASSERT_TRUE(harness::CentreOn(game, wwt::kPond));
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_TRUE(game.State().Has("water_reflection", {"1", "2"})) << game.State().Text();
  harness::Picture pond;
  ASSERT_TRUE(game.TakePicture(pond));
  const std::optional<harness::Pixel> water = harness::Project(game.State(), wwt::kOpenWater);
  const std::optional<harness::Pixel> bank = harness::Project(game.State(), wwt::kEastBank);
  ASSERT_TRUE(water.has_value() && bank.has_value());
  const wwt::Colour mirrored = wwt::MeanColour(pond, *water, 6);
  const wwt::Colour grass = wwt::MeanColour(pond, *bank, 6);
  EXPECT_LT(wwt::Brightness(pond, *water, 6), 80.0f);
  EXPECT_LT(wwt::Brightness(pond, *water, 6), wwt::Brightness(pond, *bank, 6) + 15.0f);
  EXPECT_GT(mirrored.blue / mirrored.green, grass.blue / grass.green + 0.1f)
      << mirrored.red << " " << mirrored.green << " " << mirrored.blue << " / " << grass.red << " " << grass.green
      << " " << grass.blue;
  // The pond and its banks, without the screen's panels.
  const std::optional<harness::Picture> shore = wwt::Around(pond, game.State(), wwt::kPondCorners, 60);
  ASSERT_TRUE(shore.has_value());
  EXPECT_TRUE(
      harness::MatchesGolden(*shore, harness::GoldenFolder() + "/world_pond_north.png", {12, 1500}, game.RunFolder()));

  // The scorch stays its lifetime (25 to 35 seconds), then fades out over
  // eight seconds and is gone; the ground at its place is as bright again
  // as before the throw, seen the same way. No key of the player's speeds
  // the game's time: the frames run on at 60 a second.
  ASSERT_TRUE(wwt::TurnTo(game, yaw));
  ASSERT_TRUE(harness::CentreOn(game, aim));
  ASSERT_TRUE(game.MoveMouse(aside.x, aside.y));
  std::optional<wwt::Mark> fading;
  ASSERT_TRUE(game.RunUntil(
      "the scorch fading",
      [&](const harness::StateReport& state) {
        for (const wwt::Mark& mark : wwt::Marks(state))
          if (mark.serial == scorch->serial && mark.state == wwt::kFading) fading = mark;
        return fading.has_value();
      },
      60 * 36));
  constexpr uint32_t kTwoSeconds = 120;
  ASSERT_TRUE(game.RunFrames(kTwoSeconds));
  const std::optional<wwt::Mark> later = wwt::MarkOf(game.State(), scorch->serial);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->state, wwt::kFading);
  // A quarter of the eight seconds' fade gone: three quarters of 0.9 left.
  EXPECT_NEAR(later->opacity, fading->opacity - 0.9f * 2.0f / 8.0f, 0.02f);
  ASSERT_TRUE(game.RunUntil(
      "the scorch gone",
      [&](const harness::StateReport& state) { return !wwt::MarkOf(state, scorch->serial).has_value(); }, 60 * 7));
  EXPECT_GT(game.State().GroundDecals().size(), 0u) << "the raiders' blood still lies there";
  ASSERT_TRUE(game.RunFrames(20));
  at = harness::Project(game.State(), scorch->at);
  ASSERT_TRUE(at.has_value());
  harness::Picture cleared;
  ASSERT_TRUE(game.TakePicture(cleared));
  EXPECT_NEAR(wwt::Brightness(cleared, *at, 4), unburnt, 4.0f);
}

// The Old Mine at night, as the squad finds it at 03:00: the ground lit by
// a pale blue moon, dark but not black; the lamp's warm pool before the
// building and the fire's glow on the crates; and the smoke behind them
// still rising long after the few seconds its emission lasts, because it
// starts over.
TEST(WorldWindow, TheOldMineAtNightIsMoonlitWithTheLampTheFireAndRisingSmoke) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(harness::CentreOn(game, wwt::kYard));
  // Past the first of the smoke's four-second rounds.
  ASSERT_TRUE(game.RunFrames(60 * 6));
  harness::Picture night;
  ASSERT_TRUE(game.TakePicture(night));
  const harness::StateReport& state = game.State();
  const auto at = [&state](const harness::WorldPoint& point) {
    const std::optional<harness::Pixel> pixel = harness::Project(state, point);
    EXPECT_TRUE(pixel.has_value()) << point.x << " " << point.z << " is off the screen";
    return pixel.value_or(harness::Pixel{});
  };
  const wwt::Colour moonlit = wwt::MeanColour(night, at(wwt::kMoonlitGrass), 8);
  const float moonlitBrightness = wwt::Brightness(night, at(wwt::kMoonlitGrass), 8);
  EXPECT_GT(moonlitBrightness, 20.0f) << "the moonlit grass is not black";
  EXPECT_LT(moonlitBrightness, 90.0f) << "the grass lies darker than by day";
  EXPECT_GT(moonlit.blue, moonlit.red) << moonlit.red << " " << moonlit.green << " " << moonlit.blue;

  // The lamp's pool and the fire's glow: brighter than the moonlit grass,
  // and warm (more red than blue).
  for (const harness::WorldPoint& lit : {wwt::kLampPool, wwt::kCrateFace}) {
    const wwt::Colour colour = wwt::MeanColour(night, at(lit), 4);
    EXPECT_GT(wwt::Brightness(night, at(lit), 4), moonlitBrightness + 15.0f) << lit.x << " " << lit.z;
    EXPECT_GT(colour.red, colour.blue + 30.0f)
        << lit.x << " " << lit.z << ": " << colour.red << " " << colour.green << " " << colour.blue;
  }

  // Six seconds in, the smoke still rises above its source: the air there
  // is lighter and greyer than the night's ground south of it.
  const wwt::Colour smoke = wwt::MeanColour(night, at(wwt::kAboveTheSmoke), 6);
  const wwt::Colour beside = wwt::MeanColour(night, at(wwt::kBesideTheSmoke), 6);
  EXPECT_GT(wwt::Brightness(night, at(wwt::kAboveTheSmoke), 6),
            wwt::Brightness(night, at(wwt::kBesideTheSmoke), 6) + 10.0f)
      << smoke.red << " " << smoke.green << " " << smoke.blue << " / " << beside.red << " " << beside.green << " "
      << beside.blue;

  // The yard between the building and the crates.
  const std::optional<harness::Picture> yard = wwt::Around(night, state, wwt::kYardCorners, 10);
  ASSERT_TRUE(yard.has_value());
  EXPECT_TRUE(
      harness::MatchesGolden(*yard, harness::GoldenFolder() + "/night_old_mine.png", {12, 1500}, game.RunFolder()));
}

namespace world_window_test {
namespace {

namespace fs = std::filesystem;

// The level's logic part closes its file: the last bytes cut off leave it
// short, and the game must name that part (the report writes spaces as
// underscores).
constexpr size_t kCutBytes = 64;
const char* const kDamagedPart = "levels\\Old_Mine.lvl:_Logic_Level:";
// The same as the game's output says it, once for every try of the level.
const char* const kDamagedLog = "levels\\Old_Mine.lvl: Logic Level:";

// The demo's data package made again with the Old Mine's level file cut
// short, in place of the link to the built one. The package's files are
// those the build packed it from (beside the demo's folder).
bool DamageTheOldMine(const std::string& work, std::string& error) {
  std::error_code code;
  const fs::path link = fs::path(work) / "data_win32.pak";
  const fs::path built = fs::read_symlink(link, code);
  if (code) {
    error = "the data package is no link: " + code.message();
    return false;
  }
  const fs::path sources = built.parent_path().parent_path() / "demo-packages" / "data";
  const fs::path copy = fs::path(work).parent_path() / "damaged_data";
  fs::copy(sources, copy, fs::copy_options::recursive, code);
  const fs::path level = copy / "bin_win32" / "levels" / "Old_Mine.lvl";
  const uintmax_t size = fs::file_size(level, code);
  if (code || size <= kCutBytes) {
    error = "no level file to damage in " + copy.string();
    return false;
  }
  fs::resize_file(level, size - kCutBytes, code);
  CKitPakWriter writer;
  if (code || !KitAddFolder(writer, copy.string(), error)) return false;
  fs::remove(link, code);
  return KitWriteFile(link.string(), writer.Build());
}

// What the player has: the money and each mercenary's items
// (`mercenary_item <member> <place> <item> <count>`).
std::vector<std::string> Belongings(const harness::StateReport& state) {
  std::vector<std::string> held;
  if (const std::optional<int64_t> money = state.Number("money")) held.push_back("money " + std::to_string(*money));
  for (const harness::CarriedStack& stack : state.MercenaryItems()) {
    held.push_back("item " + std::to_string(stack.character) + " " + std::to_string(stack.place) + " " +
                   std::to_string(stack.item) + " " + std::to_string(stack.count));
  }
  return held;
}

}  // namespace
}  // namespace world_window_test

TEST(WorldWindow, ADamagedLevelIsRefusedWithItsPartNamedAndTheSquadStaysOnTheMap) {
  harness::GameOptions options = old_mine_entry::Options();
  options.prepareWork = wwt::DamageTheOldMine;
  harness::Game game(options);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::StartCampaign(game));
  // The map tries the level as the squad arrives, behind the loading
  // screen, and comes back with the reason in its log.
  ASSERT_TRUE(game.RunUntil(
      "the level refused",
      [](const harness::StateReport& state) {
        return state.Has("level_refused") && state.ShowsModule(harness::module::kStrategicMap) &&
               state.Fader() == harness::kFaderOff;
      },
      300));
  EXPECT_TRUE(game.State().HasStarting("level_refused", wwt::kDamagedPart)) << game.State().Text();
  EXPECT_FALSE(game.State().Has("level")) << "no level runs";
  ASSERT_TRUE(game.State().Has("event_text")) << game.State().Text();
  EXPECT_TRUE(game.State().HasStarting("event_text", std::string("This_place_cannot_be_entered:_") + wwt::kDamagedPart))
      << game.State().Text();
  const std::vector<std::string> held = wwt::Belongings(game.State());
  ASSERT_GE(held.size(), 2u) << game.State().Text();
  EXPECT_EQ(held.front(), "money 34896");

  // The map goes on: its clock runs, the squad's window opens with its key,
  // nothing was lost, and the level is not tried again.
  const std::optional<int64_t> time = game.State().Number("map_time");
  ASSERT_TRUE(time.has_value());
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.RunFrames(30));
  EXPECT_GT(game.State().Number("map_time").value_or(0), *time);
  // The squad at the mine and its fight were one try of the level, and the
  // log holds the autosave made at the gate, the refusal and the attack, once
  // each, while the clock runs.
  const std::string output = game.StandardError();
  size_t tries = 0;
  for (size_t at = output.find(wwt::kDamagedLog); at != std::string::npos; at = output.find(wwt::kDamagedLog, at + 1))
    ++tries;
  EXPECT_EQ(tries, 1u) << output;
  EXPECT_EQ(game.State().Number("event_lines"), 3);
  EXPECT_TRUE(game.State().Window("MapSquad0").has_value()) << game.State().Text();
  EXPECT_EQ(wwt::Belongings(game.State()), held);
  EXPECT_FALSE(game.State().Has("level"));
  EXPECT_TRUE(game.State().ShowsModule(harness::module::kStrategicMap));
  EXPECT_TRUE(game.ExpectGolden("world_level_refused", {12, 3000}));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
