// The Raider Fort as a player reaches it in the game's window: a new
// campaign with two mercenaries, the fort entered as soon as the campaign
// begins (KST_TEST_ENTER_LOCATION stands in for the squad's march there),
// its garrison down from the first frame (KST_TEST_DEFEAT_SIDE) so that the
// raiders' tank in the yard fights the squad alone. The tank is drawn with
// its turret, the pointer on it offers an attack with the vehicle's target
// panel, and its gunner turns the turret onto a member and fires a shell.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "presentation/target_kind.h"
#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/hud_plan.h"

namespace tank_window_test {

constexpr const char* kLevel = "Raider_Fort.lvl";
// Where the fort's logic places the tank (its hull's middle) and how high
// above its stand the shots aim (the turret).
constexpr float kTankX = 80.0f;
constexpr float kTankZ = 60.0f;
constexpr float kAimHeight = 17.0f;
constexpr int32_t kTankKind = 1;
constexpr int32_t kRaiderSide = 2;
constexpr int32_t kHitPoints = 300;
// The gunner's reach in level units.
constexpr float kMinRange = 100.0f;
constexpr float kMaxRange = 700.0f;
// Turret states of the report: firing, recoiling.
constexpr int32_t kTurretFiring = 2;
constexpr int32_t kTurretRecoiling = 3;

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_HIRE", "Brann Tolle,Ilse Varga"});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Raider Fort"});
  options.environment.push_back({"KST_TEST_DEFEAT_SIDE", "2"});
  // The level loads inside one frame, on the software device.
  options.frameSeconds = 600.0;
  return options;
}

std::optional<harness::ReportedVehicle> Tank(const harness::StateReport& state) {
  const std::vector<harness::ReportedVehicle> vehicles = state.Vehicles();
  if (vehicles.size() != 1) return std::nullopt;
  return vehicles.front();
}

// Degrees from the level's x axis towards its z axis, as the turret's
// heading is reported, from the tank to a point.
float Bearing(const harness::WorldPoint& to) { return std::atan2(to.z - kTankZ, to.x - kTankX) * 57.29578f; }

// The turn between two headings in degrees, -180 to 180.
float Turn(float from, float to) {
  float turn = std::fmod(to - from, 360.0f);
  if (turn > 180.0f) turn -= 360.0f;
  if (turn < -180.0f) turn += 360.0f;
  return turn;
}

// The shells in flight or lying: grenades that no character threw.
std::set<int32_t> Shells(const harness::StateReport& state) {
  std::set<int32_t> shells;
  for (const harness::ReportedGrenade& grenade : state.Grenades())
    if (grenade.thrower == -1) shells.insert(grenade.id);
  return shells;
}

// Alt held while the mouse moves right turns the camera about its target,
// 0.002 radians a pixel: 400 pixels, an eighth of a turn, lays the line from
// the squad to the tank across the screen's diagonal.
::testing::AssertionResult TurnTheCamera(harness::Game& game) {
  int32_t left = 0, top = 0, width = 0, height = 0;
  if (auto r = game.WindowGeometry(left, top, width, height); !r) return r;
  if (auto r = game.MoveMouse(width / 3, height / 2); !r) return r;
  if (auto r = game.KeyDown(XK_Alt_L); !r) return r;
  for (int32_t step = 1; step <= 10; ++step)
    if (auto r = game.MoveMouse(width / 3 + step * 40, height / 2); !r) return r;
  if (auto r = game.KeyUp(XK_Alt_L); !r) return r;
  return game.RunFrames(30);
}

// The camera scrolled with the arrow keys until the middle between two
// world points lies, within a thirtieth of the window, a little left of the
// middle of the level's part of the screen (the portraits take the left
// quarter), so that the tank, the bigger, stays clear of the right edge.
::testing::AssertionResult FrameBoth(harness::Game& game, const harness::WorldPoint& a, const harness::WorldPoint& b) {
  for (int32_t step = 0; step < 120; ++step) {
    const std::optional<harness::ViewProjection> view = game.State().View();
    const std::optional<harness::Pixel> pa = harness::ProjectAnywhere(game.State(), a);
    const std::optional<harness::Pixel> pb = harness::ProjectAnywhere(game.State(), b);
    if (!view || !pa || !pb) return ::testing::AssertionFailure() << "no view of the points";
    const float dx = static_cast<float>(pa->x + pb->x) * 0.5f - view->width * 0.54f;
    const float dy = static_cast<float>(pa->y + pb->y) * 0.5f - view->height * 0.5f;
    const bool across = std::fabs(dx) > view->width * 0.03f;
    const bool along = std::fabs(dy) > view->height * 0.03f;
    if (!across && !along) return game.RunFrames(20);
    const uint32_t key = across ? (dx > 0.0f ? XK_Right : XK_Left) : (dy > 0.0f ? XK_Down : XK_Up);
    if (auto r = game.KeyDown(key); !r) return r;
    if (auto r = game.KeyUp(key); !r) return r;
    if (auto r = game.RunFrames(2); !r) return r;
  }
  return ::testing::AssertionFailure() << "the camera did not come to the points";
}

}  // namespace tank_window_test

using namespace tank_window_test;

TEST(TankWindow, TheRaiderFortsTankIsDrawnTargetableAndShellsTheSquad) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::StartCampaign(game));
  // The entry's switch acts on the first frame of the map; the level loads
  // inside one frame and its fade follows.
  ASSERT_TRUE(harness::WaitForLevel(game, 60 + harness::kLevelFadeFrames, kLevel));

  // The tank stands in the yard, on the raiders' side, whole, drawn with
  // its turret.
  const std::optional<harness::ReportedVehicle> placed = Tank(game.State());
  ASSERT_TRUE(placed.has_value()) << game.State().Text();
  EXPECT_EQ(placed->kind, kTankKind);
  EXPECT_EQ(placed->side, kRaiderSide);
  EXPECT_NEAR(placed->x, kTankX, 1.0f);
  EXPECT_NEAR(placed->z, kTankZ, 1.0f);
  EXPECT_TRUE(placed->drawn);
  EXPECT_EQ(placed->hitPoints, kHitPoints);
  const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(game.State());
  ASSERT_EQ(members.size(), 2u) << game.State().Text();
  const harness::WorldPoint tank{kTankX, 0.0f, kTankZ};
  for (const auto& [id, at] : members) {
    EXPECT_GT(harness::GroundDistance(at, tank), kMinRange) << id;
    EXPECT_LT(harness::GroundDistance(at, tank), kMaxRange) << id;
  }
  // Plan mode holds the fight while the player points: the first member
  // chosen, the tank brought up clear of the command lines.
  if (game.State().Number("plan").value_or(0) == 0) {
    ASSERT_TRUE(game.PressKey(XK_space));
  }
  ASSERT_TRUE(game.RunUntil(
      "plan mode", [](const harness::StateReport& state) { return state.Number("plan").value_or(0) == 1; }, 60));
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.RunFrames(2));
  const std::set<int32_t> selected = harness::SelectedCharacters(game.State());
  ASSERT_EQ(selected.size(), 1u) << game.State().Text();
  const int32_t shooter = *selected.begin();
  ASSERT_TRUE(hud_plan::BringUp(game, tank));
  ASSERT_TRUE(game.RunFrames(20));
  const std::optional<harness::ReportedVehicle> held = Tank(game.State());
  ASSERT_TRUE(held.has_value());

  // The pointer on the turret: an attack on the tank, its panel at the
  // tank with the attack, the chance, the damage and the aiming time (no
  // hit zone), taken over the distance to it.
  const harness::WorldPoint turret{kTankX, kAimHeight, kTankZ};
  const std::optional<harness::Pixel> onTurret = harness::Project(game.State(), turret);
  ASSERT_TRUE(onTurret.has_value()) << game.State().Text();
  ASSERT_TRUE(game.MoveMouse(onTurret->x, onTurret->y));
  ASSERT_TRUE(game.RunUntil(
      "the panel at the tank",
      [](const harness::StateReport& state) {
        return state.Number("cursor_order") == ::Game::KS::TargetKind::kAttack && state.ShownTargetPanel().has_value();
      },
      90));
  const harness::TargetPanel panel = *game.State().ShownTargetPanel();
  EXPECT_NEAR(panel.left, onTurret->x, 4) << "the panel's corner at the tank";
  EXPECT_NEAR(panel.top, onTurret->y, 4);
  EXPECT_EQ(panel.rows, 4);
  EXPECT_NEAR(panel.distance, harness::GroundDistance(members.at(shooter), tank), 6.0f);
  EXPECT_GT(panel.hit, 0) << "she sees the tank in the open";

  // The camera turned and brought over the tank and the member; then the
  // fight runs, the pointer on open ground: the gunner turns the turret
  // onto a member of the squad and fires a shell at him.
  ASSERT_TRUE(TurnTheCamera(game));
  ASSERT_TRUE(FrameBoth(game, tank, members.at(shooter)));
  ASSERT_TRUE(game.PressKey(XK_space));
  const harness::WorldPoint open{members.at(shooter).x + 40.0f, 0.0f, (members.at(shooter).z + kTankZ) / 2.0f};
  if (const std::optional<harness::Pixel> ground = harness::Project(game.State(), open)) {
    ASSERT_TRUE(game.MoveMouse(ground->x, ground->y));
  }
  ASSERT_TRUE(game.RunUntil(
      "the tank's first shell", [](const harness::StateReport& state) { return !Shells(state).empty(); }, 1200));
  const std::optional<harness::ReportedVehicle> firing = Tank(game.State());
  ASSERT_TRUE(firing.has_value());
  EXPECT_EQ(Shells(game.State()).size(), 1u);
  EXPECT_TRUE(firing->turretState == kTurretFiring || firing->turretState == kTurretRecoiling) << firing->turretState;
  float aimedOff = 360.0f;
  for (const auto& [id, at] : harness::SquadMembers(game.State()))
    aimedOff = std::min(aimedOff, std::fabs(Turn(static_cast<float>(firing->heading), Bearing(at))));
  EXPECT_LE(aimedOff, 2.0f) << "the gun points at a member: heading " << firing->heading;
  EXPECT_GT(std::fabs(Turn(static_cast<float>(held->heading), static_cast<float>(firing->heading))), 30.0f)
      << "the turret turned: from " << held->heading << " to " << firing->heading;
  EXPECT_TRUE(game.ExpectGolden("raider_fort_tank", {12, 3000}));
}
