// The combat HUD's plan and order windows in the Old Mine, as a player uses
// them in one run: in plan mode the orders queued for a mercenary stand in
// her command line and in icon stacks over the places she will walk to; the
// line's cancel button takes back her last order and leaves the others; one
// order dragged onto another mercenary's links the two; the stacks follow
// the walk as the orders are done. Behind the garrison's nearest post the
// pointer rests on its raider and the target panel beside it gives her
// chances; the quick bar's slots choose what the next click does, the
// action bar's burst button her fire mode, and its halt button stops a walk
// and empties the queue. While plan mode lasts, the level behind the
// interface glows in warmer colours; once the fight runs on, it looks as
// before.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/campaign/item_record.h"
#include "rules/tactical/weapon_fire.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/harness/old_mine_plan.h"
#include "tests/presentation/window/hud_plan.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "presentation/target_kind.h"

namespace hud_plan_window_test {

using hud_plan::BringUp;
using hud_plan::NthWindow;
using hud_plan::OrderInPlan;
using hud_plan::RowOf;
using hud_plan::Stack;
using hud_plan::StacksOf;

// The garrison stands in the yard west and south-west of the building, at
// ease facing south-east; the squad comes in north-west of it. Where the
// first mercenary goes: south towards the garrison's backs, then up behind
// the raider of its north-east post, and a third walk that she takes back.
const harness::WorldPoint kApproach{-120.0f, 0.0f, -45.0f};
const harness::WorldPoint kFlank{-90.0f, 0.0f, -20.0f};
const harness::WorldPoint kTakenBack{-150.0f, 0.0f, -20.0f};
const harness::WorldPoint kNearestPost{-65.0f, 0.0f, 15.0f};
// The second mercenary's walk, and where the first goes back to before the
// halt.
const harness::WorldPoint kSecondApproach{-110.0f, 0.0f, -60.0f};
const harness::WorldPoint kBackWest{-160.0f, 0.0f, -60.0f};
constexpr int64_t kBurst = 1;
// The demo's rifle: damage 34 up to 10 times its best range of 12, 600
// rounds a minute.
constexpr int32_t kRifleDamage = 34;
constexpr float kRifleBestRange = 12.0f;
constexpr int32_t kRifleRpm = 600;
constexpr int32_t kPlaceAttachment = 9;
constexpr float kArrived = 4.0f;

// The order icons of one character, in line order.
using Icon = harness::CommandIcon;
std::vector<Icon> IconsOf(const harness::StateReport& state, int32_t id) {
  std::vector<Icon> icons;
  for (const Icon& icon : state.CommandIcons()) {
    if (icon.character == id) icons.push_back(icon);
  }
  std::sort(icons.begin(), icons.end(), [](const Icon& a, const Icon& b) { return a.x < b.x; });
  return icons;
}

// The linked orders' group and key, by character.
std::map<int32_t, std::pair<int32_t, int32_t>> Groups(const harness::StateReport& state) {
  std::map<int32_t, std::pair<int32_t, int32_t>> groups;
  for (const harness::CommandGroup& group : state.CommandGroups()) groups[group.character] = {group.group, group.key};
  return groups;
}

int32_t OnlySelected(const harness::StateReport& state) {
  const std::set<int32_t> selected = harness::SelectedCharacters(state);
  return selected.size() == 1 ? *selected.begin() : -1;
}

bool Near(const harness::StateReport& state, int32_t id, const harness::WorldPoint& point) {
  const std::map<int32_t, harness::WorldPoint> members = harness::SquadMembers(state);
  const auto found = members.find(id);
  return found != members.end() && harness::GroundDistance(found->second, point) <= kArrived;
}

// The level's part of the screen between the HUD's panels, above where plan
// mode's command lines open.
constexpr int32_t kLevelLeft = 280, kLevelTop = 40, kLevelWidth = 680, kLevelHeight = 460;

// A picture's mean brightness (red + green + blue, 0 to 765) and mean
// warmth (red less blue, -255 to 255).
struct Tone {
  double brightness = 0.0;
  double warmth = 0.0;
};

Tone ToneOf(const harness::Picture& picture) {
  Tone tone;
  for (uint32_t pixel : picture.pixels) {
    const int32_t red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
    tone.brightness += red + green + blue;
    tone.warmth += red - blue;
  }
  const auto count = static_cast<double>(std::max<size_t>(picture.pixels.size(), 1));
  tone.brightness /= count;
  tone.warmth /= count;
  return tone;
}

// The level's part of the screen as the game draws it now.
::testing::AssertionResult LevelPicture(harness::Game& game, harness::Picture& level) {
  harness::Picture screen;
  if (auto taken = game.TakePicture(screen); !taken) return taken;
  level = screen.Crop(kLevelLeft, kLevelTop, kLevelWidth, kLevelHeight);
  return ::testing::AssertionSuccess();
}

}  // namespace hud_plan_window_test

namespace hpw = hud_plan_window_test;

TEST(HudWindow, PlannedOrdersShowInLinesAndStacksAndThePanelAndActionBarServeTheFight) {
  harness::Game game(old_mine_entry::Options());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(game.PressKey(XK_1));
  const int32_t first = hpw::OnlySelected(game.State());
  ASSERT_NE(first, -1) << game.State().Text();
  const int32_t firstRow = hpw::RowOf(game.State(), first);
  ASSERT_GE(firstRow, 0);

  // Plan mode lets the lit parts of the level behind the interface glow and
  // warms its colours, from its first frame; once the fight runs on, the
  // level looks as before. Pictures two frames after each switch, before
  // the sight cones that plan mode brings have faded in.
  harness::Picture running, planning, resumed;
  ASSERT_TRUE(hpw::LevelPicture(game, running));
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.State().Has("plan_mode", {"1"}));
  ASSERT_TRUE(game.RunFrames(2));
  ASSERT_TRUE(hpw::LevelPicture(game, planning));
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.State().Has("plan_mode", {"0"}));
  ASSERT_TRUE(game.RunFrames(2));
  ASSERT_TRUE(hpw::LevelPicture(game, resumed));
  const hpw::Tone before = hpw::ToneOf(running), during = hpw::ToneOf(planning), again = hpw::ToneOf(resumed);
  // In the Old Mine's night the red lift of the warmer colours gives most
  // of the brightness; what lies above the glow's threshold here is little.
  EXPECT_GT(during.brightness, before.brightness + 5.0) << before.brightness << " to " << during.brightness;
  EXPECT_GT(during.warmth, before.warmth + 8.0) << before.warmth << " to " << during.warmth;
  EXPECT_NEAR(again.brightness, before.brightness, 2.0) << "as before once the fight runs on";
  EXPECT_NEAR(again.warmth, before.warmth, 1.0);
  EXPECT_TRUE(harness::MatchesGolden(planning, harness::GoldenFolder() + "/hud_plan_mode_level.png", {12, 3000},
                                     game.RunFolder()));

  // The plan mode on again: three walks planned for the first mercenary.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.State().Has("plan_mode", {"1"}));
  for (const harness::WorldPoint& point : {hpw::kApproach, hpw::kFlank, hpw::kTakenBack})
    ASSERT_TRUE(hpw::OrderInPlan(game, point));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(harness::Queued(game.State(), first), 3);
  std::vector<hpw::Icon> icons = hpw::IconsOf(game.State(), first);
  ASSERT_EQ(icons.size(), 3u) << game.State().Text();
  EXPECT_LT(icons[0].key, icons[1].key);
  EXPECT_LT(icons[1].key, icons[2].key);
  // Each walk opens a stack over its end, the last one hers to click.
  std::vector<hpw::Stack> stacks = hpw::StacksOf(game.State(), firstRow);
  ASSERT_EQ(stacks.size(), 3u) << game.State().Text();
  EXPECT_EQ(std::count_if(stacks.begin(), stacks.end(), [](const hpw::Stack& s) { return s.last; }), 1);
  EXPECT_TRUE(stacks.back().last);
  for (const hpw::Stack& stack : stacks) EXPECT_EQ(stack.orders, 1);
  if (const std::optional<harness::Pixel> end = harness::Project(game.State(), hpw::kTakenBack)) {
    // The walk ends where the click fell, within a unit or two of the point.
    EXPECT_NEAR(stacks.back().x + 16, end->x, 10) << "over the walk's end";
    EXPECT_NEAR(stacks.back().y + 32, end->y, 10);
  }

  // Her line's cancel button takes back the last walk; the first two stay.
  const std::optional<harness::ReportedWindow> cancel = hpw::NthWindow(game.State(), "PCATL_Cancel", 0);
  ASSERT_TRUE(cancel.has_value()) << game.State().Text();
  ASSERT_TRUE(game.Click(cancel->CentreX(), cancel->CentreY()));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(harness::Queued(game.State(), first), 2);
  const std::vector<hpw::Icon> kept = hpw::IconsOf(game.State(), first);
  ASSERT_EQ(kept.size(), 2u) << game.State().Text();
  EXPECT_EQ(kept[0].key, icons[0].key);
  EXPECT_EQ(kept[1].key, icons[1].key);
  stacks = hpw::StacksOf(game.State(), firstRow);
  ASSERT_EQ(stacks.size(), 2u);
  EXPECT_TRUE(stacks.back().last);

  // The second mercenary's walk, and the first's first walk dragged onto
  // it: the two orders linked in one group.
  ASSERT_TRUE(game.PressKey(XK_2));
  const int32_t second = hpw::OnlySelected(game.State());
  ASSERT_NE(second, -1);
  ASSERT_NE(second, first);
  ASSERT_TRUE(hpw::OrderInPlan(game, hpw::kSecondApproach));
  ASSERT_TRUE(game.RunFrames(2));
  const std::vector<hpw::Icon> theirs = hpw::IconsOf(game.State(), second);
  ASSERT_EQ(theirs.size(), 1u) << game.State().Text();
  ASSERT_TRUE(harness::DragPointer(game, {kept[0].x, kept[0].y}, {theirs[0].x, theirs[0].y}));
  const auto groups = hpw::Groups(game.State());
  ASSERT_EQ(groups.count(first), 1u) << game.State().Text();
  ASSERT_EQ(groups.count(second), 1u);
  EXPECT_EQ(groups.at(first).first, groups.at(second).first);
  EXPECT_EQ(groups.at(first).second, kept[0].key);
  EXPECT_EQ(groups.at(second).second, theirs[0].key);
  // The second's stack is now the selected one's; the first's are plain.
  EXPECT_FALSE(hpw::StacksOf(game.State(), firstRow).back().last);
  ASSERT_EQ(hpw::StacksOf(game.State(), hpw::RowOf(game.State(), second)).size(), 1u);

  // The plan runs. Once the first has done her first walk, the plan mode
  // shows the one stack left, at the flank.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunUntil(
      "the first walk done", [&](const harness::StateReport& state) { return harness::Queued(state, first) == 0; },
      900));
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunFrames(2));
  stacks = hpw::StacksOf(game.State(), firstRow);
  ASSERT_EQ(stacks.size(), 1u) << game.State().Text();
  if (const std::optional<harness::Pixel> end = harness::Project(game.State(), hpw::kFlank)) {
    EXPECT_NEAR(stacks[0].x + 16, end->x, 10);
    EXPECT_NEAR(stacks[0].y + 32, end->y, 10);
  }
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunUntil(
      "both there",
      [&](const harness::StateReport& state) {
        return hpw::Near(state, first, hpw::kFlank) && hpw::Near(state, second, hpw::kSecondApproach);
      },
      900));
  // Done, no stack is left.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.PressKey(XK_1));
  EXPECT_TRUE(hpw::StacksOf(game.State(), firstRow).empty()) << game.State().Text();

  // The pointer on the raider of the nearest post, his back to her: the
  // panel stands at him and tells her chances.
  const int32_t raider = harness::RaiderNear(game.State(), hpw::kNearestPost);
  ASSERT_NE(raider, -1);
  ASSERT_TRUE(hpw::BringUp(game, harness::FightersOf(game.State()).at(raider).at));
  std::optional<harness::Pixel> body = harness::ScreenPoint(game.State(), "character", raider);
  ASSERT_TRUE(body.has_value());
  ASSERT_TRUE(game.MoveMouse(body->x, body->y));
  ASSERT_TRUE(game.RunUntil(
      "the panel at the raider",
      [&](const harness::StateReport& state) {
        return state.Number("cursor_order") == ::Game::KS::TargetKind::kAttack && state.ShownTargetPanel().has_value();
      },
      90));
  const harness::TargetPanel panel = *game.State().ShownTargetPanel();
  const harness::WorldPoint raiderAt = harness::FightersOf(game.State()).at(raider).at;
  const std::optional<harness::Pixel> feet = harness::Project(game.State(), raiderAt);
  ASSERT_TRUE(feet.has_value());
  EXPECT_NEAR(panel.left, feet->x, 4) << "the panel's corner at the raider's feet";
  EXPECT_NEAR(panel.top, feet->y, 4);
  EXPECT_EQ(panel.rows, 5) << "the attack, the zone, the chance, the damage and the time";
  EXPECT_GT(panel.width, 0);
  EXPECT_GT(panel.height, 0);
  // The chance: she sees him in the open; its class by steps of 30%.
  EXPECT_GT(panel.hit, 0);
  EXPECT_LE(panel.hit, 100);
  const int32_t chance = panel.hit <= 0 ? 0 : panel.hit <= 30 ? 1 : panel.hit <= 60 ? 2 : panel.hit <= 90 ? 3 : 4;
  if (panel.hit % 30 != 0) {
    EXPECT_EQ(panel.chance, chance) << panel.hit;
  }
  // The damage: within the rifle's full reach an unarmoured raider takes
  // all of it in the first hit zone, three quarters in the second and half
  // in the other two (in whole points).
  const auto members = harness::SquadMembers(game.State());
  EXPECT_NEAR(panel.distance, harness::GroundDistance(members.at(first), raiderAt), 6.0f);
  ASSERT_LT(panel.distance, 10.0f * hpw::kRifleBestRange);
  ASSERT_GE(panel.zone, 0);
  ASSERT_LE(panel.zone, 3);
  const int32_t zoneDamage[4] = {hpw::kRifleDamage, hpw::kRifleDamage * 3 / 4, hpw::kRifleDamage / 2,
                                 hpw::kRifleDamage / 2};
  EXPECT_EQ(panel.share, zoneDamage[panel.zone] * 100 / hpw::kRifleDamage) << "zone " << panel.zone;
  // The aiming time as the rules give it for her rifle, stance and
  // distance.
  Logic::KS::CItemWeaponData rifle;
  rifle.bestRange = hpw::kRifleBestRange;
  rifle.rpm = hpw::kRifleRpm;
  bool attachment = false;
  for (const harness::CarriedStack& stack : game.State().SquadItems(first))
    if (stack.place == hpw::kPlaceAttachment) attachment = true;
  const float aiming =
      Logic::KS::WeaponFire::AttackTimeFactor(&rifle, attachment ? 1 : 0, panel.stance, true, panel.distance);
  EXPECT_NEAR(panel.aimingMs, aiming * 1000.0f, 10.0f);
  // Each row's label stands apart from its value ("Aiming time", "0.55 s").
  EXPECT_GE(game.State().Number("target_panel_gap").value_or(-1), 6);
  {
    // The ground's shading beside the panel came out up to 17 levels apart in
    // the sanitizer build's run; the panel's text and frame did not.
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(feet->x - 120, feet->y - 110, 360, 220),
                                       harness::GoldenFolder() + "/hud_target_panel.png", {24, 1500},
                                       game.RunFolder()));
  }

  // Her quick bar's hand slot readies the grenade's throw, the weapon slot
  // the rifle again.
  const std::optional<harness::ReportedWindow> handSlot = hpw::NthWindow(game.State(), "PQUICK_Slot2", firstRow);
  const std::optional<harness::ReportedWindow> weaponSlot = hpw::NthWindow(game.State(), "PQUICK_Slot1", firstRow);
  ASSERT_TRUE(handSlot.has_value() && weaponSlot.has_value()) << game.State().Text();
  ASSERT_TRUE(game.Click(handSlot->CentreX(), handSlot->CentreY()));
  std::optional<harness::HandMode> mode = game.State().HandModeOf(first);
  ASSERT_TRUE(mode.has_value()) << game.State().Text();
  EXPECT_GE(mode->pending, ::Game::KS::TargetKind::kThrowFirst);
  EXPECT_LE(mode->pending, ::Game::KS::TargetKind::kThrowLast);
  EXPECT_EQ(mode->checked, 1);
  ASSERT_TRUE(game.Click(weaponSlot->CentreX(), weaponSlot->CentreY()));
  mode = game.State().HandModeOf(first);
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(mode->pending, ::Game::KS::TargetKind::kAttack);
  EXPECT_EQ(mode->checked, 0);
  ASSERT_NE(mode->fireMode, hpw::kBurst);
  // Clicked again, the slot lets go: the next click does what the pointer
  // offers.
  ASSERT_TRUE(game.Click(weaponSlot->CentreX(), weaponSlot->CentreY()));
  mode = game.State().HandModeOf(first);
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(mode->pending, 0);
  EXPECT_EQ(mode->checked, -1);

  // The action bar's burst button: planned, then taken when the plan runs.
  ASSERT_TRUE(game.ClickWindow("CMD_FireModeBurst"));
  EXPECT_EQ(harness::Queued(game.State(), first), 1);
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunUntil(
      "the burst mode",
      [&](const harness::StateReport& state) {
        const std::optional<harness::HandMode> now = state.HandModeOf(first);
        return now && now->fireMode == hpw::kBurst;
      },
      60));

  // Two walks back west planned; while she walks the first, the halt
  // button drops the other and stops her where she is.
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(hpw::OrderInPlan(game, hpw::kApproach));
  ASSERT_TRUE(hpw::OrderInPlan(game, hpw::kBackWest));
  ASSERT_TRUE(game.RunFrames(2));
  ASSERT_EQ(harness::Queued(game.State(), first), 2);
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.RunUntil(
      "on her way",
      [&](const harness::StateReport& state) {
        const auto now = harness::SquadMembers(state);
        return harness::Queued(state, first) == 1 && now.count(first) != 0 &&
               harness::GroundDistance(now.at(first), hpw::kFlank) > 8.0f;
      },
      300));
  ASSERT_TRUE(game.ClickWindow("CMD_Halt"));
  EXPECT_EQ(harness::Queued(game.State(), first), 0);
  const harness::WorldPoint halted = harness::SquadMembers(game.State()).at(first);
  // She slows to a stop within a few steps, far short of the walk's end.
  ASSERT_TRUE(game.RunFrames(25));
  const harness::WorldPoint stopped = harness::SquadMembers(game.State()).at(first);
  ASSERT_TRUE(game.RunFrames(15));
  const harness::WorldPoint after = harness::SquadMembers(game.State()).at(first);
  EXPECT_LT(harness::GroundDistance(stopped, after), 0.5f) << "she stands";
  EXPECT_LT(harness::GroundDistance(halted, after), 8.0f);
  EXPECT_GT(harness::GroundDistance(after, hpw::kApproach), 10.0f) << "she did not walk on";
  EXPECT_EQ(harness::Queued(game.State(), first), 0);

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
