// Taking planned orders back through the combat HUD in the Old Mine, as a
// player does in plan mode: a click on the top icon of a mercenary's last
// stack takes back her last order; her command line's remove-all button
// empties her queue and leaves the other's; the lines' own remove-all
// button empties every queue; a quick bar's rounds select their mercenary
// and refuse a reload into a full magazine; the HUD's switch hides the
// command lines and brings them back. With the pointer on the building's
// door, which nobody of the squad has handled yet, the door's order is
// offered and the target panel has no rows to show; the stance keys step
// the selected member up and down, her hand keys light her quick bar's item
// and weapon. The garrison is down, so nobody fights meanwhile.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/hud_plan.h"
#include "tests/presentation/window/old_mine_entry.h"
#include "presentation/target_kind.h"

namespace hud_orders_window_test {

// Two walks for each mercenary, in the yard west of the building where the
// garrison lies.
const harness::WorldPoint kFirstWalks[2] = {{-110.0f, 0.0f, 35.0f}, {-70.0f, 0.0f, 35.0f}};
const harness::WorldPoint kSecondWalks[2] = {{-110.0f, 0.0f, 50.0f}, {-140.0f, 0.0f, 40.0f}};

// The selected member's stance (0 prone up to 3 aiming) and the quick-bar
// slot her hand keys light (-1 none).
int64_t StanceOf(const harness::StateReport& state) {
  const std::optional<harness::LitStance> lit = state.Stance();
  return lit ? lit->stance : -1;
}
int64_t LitSlotOf(const harness::StateReport& state) {
  const std::optional<harness::HandMode> mode = state.SelectedHandMode();
  return mode ? mode->checked : -2;
}

// The selected member after its number key.
int32_t Select(harness::Game& game, uint32_t key) {
  if (!game.PressKey(key)) return -1;
  const std::set<int32_t> selected = harness::SelectedCharacters(game.State());
  return selected.size() == 1 ? *selected.begin() : -1;
}

}  // namespace hud_orders_window_test

namespace how = hud_orders_window_test;

TEST(HudOrdersWindow, TheStackIconAndTheLinesButtonsTakeOrdersBackAndTheSwitchHidesTheLines) {
  harness::Game game(old_mine_entry::OptionsWithTheRaidersDown());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const int32_t first = how::Select(game, XK_1);
  ASSERT_NE(first, -1) << game.State().Text();
  ASSERT_TRUE(game.PressKey(XK_space));
  ASSERT_TRUE(game.State().Has("plan_mode", {"1"}));
  for (const harness::WorldPoint& point : how::kFirstWalks) ASSERT_TRUE(hud_plan::OrderInPlan(game, point));
  const int32_t second = how::Select(game, XK_2);
  ASSERT_NE(second, -1);
  ASSERT_NE(second, first);
  for (const harness::WorldPoint& point : how::kSecondWalks) ASSERT_TRUE(hud_plan::OrderInPlan(game, point));
  ASSERT_TRUE(game.RunFrames(2));
  ASSERT_EQ(harness::Queued(game.State(), first), 2);
  ASSERT_EQ(harness::Queued(game.State(), second), 2);
  const int32_t firstRow = hud_plan::RowOf(game.State(), first);
  const int32_t secondRow = hud_plan::RowOf(game.State(), second);
  ASSERT_GE(firstRow, 0);
  ASSERT_GE(secondRow, 0);
  {
    // Both command lines with their two walks each, from their orders to
    // their remove-all buttons (the mercenaries' heads and names left out).
    const std::optional<harness::ReportedWindow> name = hud_plan::NthWindow(game.State(), "PCATL_Name", 0);
    const std::optional<harness::ReportedWindow> clear = hud_plan::NthWindow(game.State(), "PCATL_RemoveAll", 1);
    ASSERT_TRUE(name.has_value() && clear.has_value()) << game.State().Text();
    harness::Picture screen;
    ASSERT_TRUE(game.TakePicture(screen));
    const int32_t left = name->x + name->width;
    EXPECT_TRUE(harness::MatchesGolden(screen.Crop(left, name->y - 2, clear->x + clear->width - left, 2 * 36),
                                       harness::GoldenFolder() + "/hud_command_lines.png", {24, 600},
                                       game.RunFolder()));
  }

  // The second's last stack is the one to click: its top icon takes back
  // her last walk, the first's stay.
  std::vector<hud_plan::Stack> stacks = hud_plan::StacksOf(game.State(), secondRow);
  ASSERT_EQ(stacks.size(), 2u) << game.State().Text();
  ASSERT_TRUE(stacks.back().last);
  EXPECT_FALSE(hud_plan::StacksOf(game.State(), firstRow).back().last);
  const harness::Pixel icon = hud_plan::TopIcon(stacks.back());
  ASSERT_TRUE(game.Click(icon.x, icon.y));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(harness::Queued(game.State(), second), 1);
  EXPECT_EQ(harness::Queued(game.State(), first), 2);
  stacks = hud_plan::StacksOf(game.State(), secondRow);
  ASSERT_EQ(stacks.size(), 1u) << game.State().Text();
  EXPECT_TRUE(stacks.back().last);

  // The first's line's remove-all button (the lines' own comes first, at
  // their top): her two walks go, the second's stays.
  std::optional<harness::ReportedWindow> removeAll =
      hud_plan::NthWindow(game.State(), "PCATL_RemoveAll", 1 + static_cast<size_t>(firstRow));
  ASSERT_TRUE(removeAll.has_value()) << game.State().Text();
  ASSERT_TRUE(game.Click(removeAll->CentreX(), removeAll->CentreY()));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(harness::Queued(game.State(), first), 0);
  EXPECT_EQ(harness::Queued(game.State(), second), 1);
  EXPECT_TRUE(hud_plan::StacksOf(game.State(), firstRow).empty()) << game.State().Text();

  // A walk planned for the first again; the lines' remove-all empties both.
  ASSERT_EQ(how::Select(game, XK_1), first);
  ASSERT_TRUE(hud_plan::OrderInPlan(game, how::kFirstWalks[0]));
  ASSERT_TRUE(game.RunFrames(2));
  ASSERT_EQ(harness::Queued(game.State(), first), 1);
  removeAll = hud_plan::NthWindow(game.State(), "PCATL_RemoveAll", 0);
  ASSERT_TRUE(removeAll.has_value());
  ASSERT_TRUE(game.Click(removeAll->CentreX(), removeAll->CentreY()));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(harness::Queued(game.State(), first), 0);
  EXPECT_EQ(harness::Queued(game.State(), second), 0);
  EXPECT_TRUE(hud_plan::StacksOf(game.State(), firstRow).empty());
  EXPECT_TRUE(hud_plan::StacksOf(game.State(), secondRow).empty());

  // The second's quick bar's rounds: the click selects her and asks for a
  // reload, which her full magazine refuses; nothing is queued.
  const std::optional<harness::ReportedWindow> rounds =
      hud_plan::NthWindow(game.State(), "PQUICK_Ammo", static_cast<size_t>(secondRow));
  ASSERT_TRUE(rounds.has_value()) << game.State().Text();
  ASSERT_TRUE(game.Click(rounds->CentreX(), rounds->CentreY()));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(harness::SelectedCharacters(game.State()), std::set<int32_t>{second});
  EXPECT_EQ(harness::Queued(game.State(), second), 0);

  // The switch hides the command lines, and brings them back.
  ASSERT_TRUE(game.ClickWindow("CHUD_ToggleActionBar"));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_TRUE(game.State().Has("action_bar", {"0"}));
  EXPECT_TRUE(game.State().Windows("PCATL_Portrait").empty()) << game.State().Text();
  ASSERT_TRUE(game.ClickWindow("CHUD_ToggleActionBar"));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_TRUE(game.State().Has("action_bar", {"1"}));
  EXPECT_EQ(game.State().Windows("PCATL_Portrait").size(), 2u) << "both lines";

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

TEST(HudOrdersWindow, TheDoorsPanelAndTheStanceAndHandKeysAnswerForTheSelectedMember) {
  harness::Game game(old_mine_entry::OptionsWithTheRaidersDown());
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  const int32_t first = how::Select(game, XK_1);
  ASSERT_NE(first, -1) << game.State().Text();

  // The pointer on the shut door, which nobody of the squad has handled
  // yet: the door's order is offered, and the target panel over it has no
  // rows to show.
  ASSERT_TRUE(old_mine_entry::PointAtTheDoor(game).has_value()) << game.State().Text();
  EXPECT_EQ(game.State().Number("cursor_order"), ::Game::KS::TargetKind::kDoor) << game.State().Text();
  const std::optional<harness::TargetPanel> panel = game.State().ShownTargetPanel();
  EXPECT_TRUE(panel.has_value() && panel->rows == 0) << game.State().Text();
  EXPECT_EQ(game.State().FirstDoorState(), harness::kDoorClosed);

  // Z takes her a stance up to aiming, Y down to standing and on to ducked.
  ASSERT_EQ(how::StanceOf(game.State()), 2) << "standing: " << game.State().Text();
  const struct {
    uint32_t key;
    int64_t stance;
  } steps[] = {{XK_z, 3}, {XK_y, 2}, {XK_y, 1}};
  for (const auto& step : steps) {
    ASSERT_TRUE(game.PressKey(step.key));
    EXPECT_TRUE(game.RunUntil(
        "the stance", [&](const harness::StateReport& state) { return how::StanceOf(state) == step.stance; }, 300))
        << step.stance;
  }

  // E lights her hand item's slot, Q her weapon's.
  ASSERT_TRUE(game.PressKey(XK_e));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(how::LitSlotOf(game.State()), 1) << game.State().Text();
  ASSERT_TRUE(game.PressKey(XK_q));
  ASSERT_TRUE(game.RunFrames(2));
  EXPECT_EQ(how::LitSlotOf(game.State()), 0) << game.State().Text();

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}
