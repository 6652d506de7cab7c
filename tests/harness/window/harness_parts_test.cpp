// The harness's own parts that need no game: reading the state report,
// comparing pictures with goldens, and the virtual keyboard.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/game_harness.h"
#include "tests/harness/virtual_screen.h"

namespace harness_parts_test {

// Builds a picture of one colour, given as 0xRRGGBB. The pixels lie row by row, so a test can
// reach a pixel by index: in an 8 wide picture, index 9 is column 1 of row 1.
harness::Picture Filled(int32_t width, int32_t height, uint32_t color) {
  harness::Picture picture;
  picture.width = width;
  picture.height = height;
  // The cast comes before the product, so the multiplication is done in size_t and a large picture
  // does not overflow int32_t.
  picture.pixels.assign(static_cast<size_t>(width) * height, color);
  return picture;
}

// A fresh folder below the test's working folder.
std::string FreshFolder(const std::string& name) {
  // The folder is emptied on each call, so two tests that may run side by side must not share a
  // name: one would delete the other's files.
  const std::filesystem::path folder = std::filesystem::current_path() / "harness_runs" / name;
  // An absent folder is no error here. A real failure throws, which GoogleTest reports as a
  // failure of the calling test.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace harness_parts_test

// One text mixes good and broken lines, so the test also shows that a broken line costs only
// itself: the lines after it are still read.
TEST(HarnessStateReport, FindsLinesNumbersAndWindowsAndRefusesMalformedWindows) {
  // A window needs five whole numbers: x, y, width, height and an enabled flag of 0 or 1. "short"
  // has three, "negative" a width of -3, "odd" a flag of 2, and the height of "huge" does not fit
  // 32 bits. The last line has no line break and must count all the same.
  const harness::StateReport report = harness::StateReport::Parse(
      "frame 42\n"
      "module 3\n"
      "overlay laptop\n"
      "window btn_ok 100 200 80 24 1\n"
      "window btn_cancel 190 200 80 24 0\n"
      "window short 1 2 3\n"
      "window negative 1 2 -3 4 1\n"
      "window odd 1 2 3 4 2\n"
      "window huge 1 2 3 99999999999 1\n"
      "window slot 10 20 60 60 1\n"
      "window slot 10 20 60 60 7\n"
      "window slot 80 20 60 60 0\n"
      "money 1500\n"
      "money 99\n"
      "\n"
      "no_values");
  EXPECT_EQ(report.Frame(), 42u);
  EXPECT_TRUE(report.Has("module", {"3"}));
  EXPECT_FALSE(report.Has("module", {"4"}));
  EXPECT_EQ(report.Module(), harness::module::kGameStart);
  EXPECT_TRUE(report.ShowsModule(harness::module::kGameStart));
  EXPECT_FALSE(report.ShowsModule(harness::module::kGameOver));
  // No fader line gives no value, which is different from kFaderOff. A wait that compares Fader()
  // with kFaderOff therefore does not end on a report that lacks the line.
  EXPECT_FALSE(report.Fader().has_value());
  // The module and the fader are one whole number each, or none.
  EXPECT_EQ(harness::StateReport::Parse("fader 0").Fader(), harness::kFaderOff);
  // One value too many for the module, and a word where the fader needs a number.
  const harness::StateReport odd = harness::StateReport::Parse("module 1 2\nfader covered");
  EXPECT_FALSE(odd.Module().has_value());
  EXPECT_FALSE(odd.Fader().has_value());
  EXPECT_TRUE(report.Has("no_values"));
  // Number takes the first line of a repeated key, 1500 and not 99, while FindAll and HasNumber
  // look at both.
  EXPECT_EQ(report.Number("money"), 1500);
  EXPECT_EQ(report.FindAll("money").size(), 2u);
  EXPECT_TRUE(report.HasNumber("money", 99)) << "any line of the key";
  EXPECT_FALSE(report.HasNumber("money", 15)) << "the whole number, not its start";
  // The key is there, but its value "laptop" is no number; the result is the same as for a key
  // that is absent.
  EXPECT_FALSE(report.Number("overlay").has_value());
  EXPECT_FALSE(report.Number("absent").has_value());

  const std::optional<harness::ReportedWindow> ok = report.Window("btn_ok");
  ASSERT_TRUE(ok.has_value());
  // Position plus half the size: 100 + 80 / 2 = 140 and 200 + 24 / 2 = 212.
  EXPECT_EQ(ok->CentreX(), 140);
  EXPECT_EQ(ok->CentreY(), 212);
  EXPECT_TRUE(ok->enabled);
  ASSERT_TRUE(report.Window("btn_cancel").has_value());
  EXPECT_FALSE(report.Window("btn_cancel")->enabled);
  for (const char* malformed : {"short", "negative", "odd", "huge", "absent"}) {
    EXPECT_FALSE(report.Window(malformed).has_value()) << malformed;
  }
  // Every well-formed line of a repeated name, in order.
  const std::vector<harness::ReportedWindow> slots = report.Windows("slot");
  // Three lines carry the name, but the one with the flag 7 is dropped, so the second entry is the
  // line at x 80.
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].x, 10);
  EXPECT_EQ(slots[1].x, 80);
  EXPECT_FALSE(slots[1].enabled);
  EXPECT_TRUE(report.Windows("absent").empty());
  // Frame returns a plain number, so 0 stands for a report without a frame line. A started game
  // already reports frame 1.
  EXPECT_EQ(harness::StateReport::Parse("").Frame(), 0u);
}

// A squad_item line holds member, place, item and units. The first four lines are whole; the next
// three lack the units, have a word for a number, or a number beyond 32 bits.
TEST(HarnessStateReport, ReadsCarriedStacksAndWorkingPlacesAndSkipsMalformedOnes) {
  const harness::StateReport report = harness::StateReport::Parse(
      "squad_item 7 0 12 1\n"
      "squad_item 7 10 30 2\n"
      "squad_item 7 14 30 3\n"
      "squad_item 8 11 30 5\n"
      "squad_item 7 12 30\n"
      "squad_item 7 x 30 1\n"
      "squad_item 7 99999999999 30 1\n"
      "working_place player 0 30 2\n"
      "working_place other 4 22 1\n"
      "working_place player 1 22\n");
  EXPECT_EQ(report.SquadItems().size(), 4u);
  const std::vector<harness::CarriedStack> seven = report.SquadItems(7);
  ASSERT_EQ(seven.size(), 3u);
  EXPECT_FALSE(seven[0].InBag());
  EXPECT_TRUE(seven[2].InBag());
  // Places in the bag count from 10, so place 14 is bag index 4. Place 0, the first stack's, is
  // outside the bag.
  EXPECT_EQ(seven[2].BagIndex(), 4);
  // Units are summed over the member's stacks of that item: 2 + 3 = 5. Member 8's 5 is a single
  // stack; mixing up the members would give 10.
  EXPECT_EQ(report.CarriedUnits(7, 30), 5);
  EXPECT_EQ(report.CarriedUnits(8, 30), 5);
  // A member without stacks carries 0 units, which is an answer and not a failure.
  EXPECT_EQ(report.CarriedUnits(9, 30), 0);
  // The third line lacks its amount and is dropped, so "player" keeps one place and "other" the
  // second.
  ASSERT_EQ(report.WorkingPlaces().size(), 2u);
  const std::vector<harness::WorkingPlace> other = report.WorkingPlaces("other");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].place, 4);
  EXPECT_EQ(other[0].item, 22);
  EXPECT_EQ(other[0].amount, 1);
}

// Most kinds of line come with a broken twin, usually one value short. The sizes checked below
// prove that the twin is dropped, and the fields checked prove which position each value is read
// from.
TEST(HarnessStateReport, ReadsTheCombatHudsLinesAndSkipsMalformedOnes) {
  const harness::StateReport report = harness::StateReport::Parse(
      "minimap 10 500 210 700 512.5 640 0.75 1.5\n"
      "minimap_character 3 60 560\n"
      "minimap_character 4 x 560\n"
      "minimap_target 70 580\n"
      "quickbar 0 3 55 21/30\n"
      "quickbar 1 4 40 (30)\n"
      "quickbar 2 5 12 3\n"
      "quickbar 3 6 9 -\n"
      "quickbar 4 7 9 1/\n"
      "quickbar 5 8 9 (x)\n"
      "quickbar_portrait 0 12 7\n"
      "member_items 3 1 -1 30 6 41\n"
      "member_items 4 1 22 30 6\n"
      "floating_number 3 1 21 350 400 220\n"
      "combat_marker 0 4 1000 380 -1571 1 -1\n"
      "combat_marker 1 3 1000 380 -1571 1\n"
      "level_item 90 7 0 -1\n"
      "level_item 91 9 1 100\n"
      "target_panel 300 200 180 96 5 62 2 1 75 550 18.5 2\n"
      "command_stack 0 500 300 2 1\n"
      "command_icon 3 17 620 690\n"
      "command_group 3 0 17\n"
      "hand_mode 3 4 1 0\n"
      "hand_mode 4 4 1\n"
      "body_height 3 17\n"
      "squad_item_condition 3 0 1 88\n"
      "squad_item_uses 3 12 30 2\n"
      "squad_item_uses 4 12 30\n");
  const std::optional<harness::MiniMap> map = report.ShownMiniMap();
  ASSERT_TRUE(map.has_value());
  // The third and fourth values are the right and bottom edges, not a width and a height.
  EXPECT_EQ(map->right, 210);
  EXPECT_EQ(map->bottom, 700);
  EXPECT_FLOAT_EQ(map->centreX, 512.5f);
  EXPECT_FLOAT_EQ(map->zoom, 0.75f);
  ASSERT_EQ(report.MiniMapCharacters().size(), 1u);
  EXPECT_EQ(report.MiniMapCharacters()[0].id, 3);
  ASSERT_EQ(report.MiniMapTargets().size(), 1u);
  EXPECT_EQ(report.MiniMapTargets()[0].y, 580);
  EXPECT_FALSE(harness::StateReport::Parse("minimap 10 500 210 700\n").ShownMiniMap().has_value());

  // The ammunition place's text: rounds and magazine, an empty magazine, a
  // stack's count alone and nothing; a broken text drops the line.
  const std::vector<harness::QuickBar> bars = report.QuickBars();
  // Six lines went in; "1/" and "(x)" are broken texts and take their whole line with them.
  ASSERT_EQ(bars.size(), 4u);
  // Columns are character, health, rounds and magazine. "21/30" gives 21 and 30, and "(30)" gives
  // 0 rounds of 30. A lone "3" is not taken as rounds: like "-" it leaves both at -1, which keeps
  // "no magazine" apart from "empty magazine".
  const int32_t shown[4][4] = {{3, 55, 21, 30}, {4, 40, 0, 30}, {5, 12, -1, -1}, {6, 9, -1, -1}};
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(bars[i].row, static_cast<int32_t>(i));
    EXPECT_EQ(bars[i].character, shown[i][0]) << i;
    EXPECT_EQ(bars[i].health, shown[i][1]) << i;
    EXPECT_EQ(bars[i].rounds, shown[i][2]) << i;
    EXPECT_EQ(bars[i].magazine, shown[i][3]) << i;
  }
  ASSERT_EQ(report.QuickBarPortraits().size(), 1u);
  EXPECT_EQ(report.QuickBarPortraits()[0].expression, 7);

  const std::optional<harness::MemberItems> items = report.ItemsOfMember(3);
  ASSERT_TRUE(items.has_value());
  // -1 is a proper value here and must not make the line malformed.
  EXPECT_EQ(items->hand, -1);
  EXPECT_EQ(items->units, 41);
  EXPECT_FALSE(report.ItemsOfMember(4).has_value()) << "a line short of its units";
  ASSERT_EQ(report.FloatingNumbers().size(), 1u);
  EXPECT_EQ(report.FloatingNumbers()[0].age, 350);
  ASSERT_EQ(report.CombatMarkers().size(), 1u);
  EXPECT_EQ(report.CombatMarkers()[0].character, 4);
  EXPECT_EQ(report.CombatMarkers()[0].angle, -1571);
  EXPECT_TRUE(report.CombatMarkers()[0].selected);
  ASSERT_EQ(report.LevelItems().size(), 2u);
  EXPECT_EQ(report.LevelItems()[1].number, 100);

  const std::optional<harness::TargetPanel> panel = report.ShownTargetPanel();
  ASSERT_TRUE(panel.has_value());
  EXPECT_EQ(panel->rows, 5);
  EXPECT_EQ(panel->aimingMs, 550);
  EXPECT_FLOAT_EQ(panel->distance, 18.5f);
  EXPECT_EQ(panel->stance, 2);
  EXPECT_FALSE(harness::StateReport::Parse("target_panel 300 200 180 96 5\n").ShownTargetPanel().has_value());

  ASSERT_EQ(report.CommandStacks().size(), 1u);
  EXPECT_EQ(report.CommandStacks()[0].orders, 2);
  EXPECT_TRUE(report.CommandStacks()[0].last);
  ASSERT_EQ(report.CommandIcons().size(), 1u);
  // The key is the second value of an icon's line but the third of a group's; both lines carry 17.
  EXPECT_EQ(report.CommandIcons()[0].key, 17);
  ASSERT_EQ(report.CommandGroups().size(), 1u);
  EXPECT_EQ(report.CommandGroups()[0].key, 17);
  ASSERT_TRUE(report.HandModeOf(3).has_value());
  // Of "3 4 1 0" the third value is the checked one. Member 4's line stops after it and gives
  // nothing, although that value is present.
  EXPECT_EQ(report.HandModeOf(3)->checked, 1);
  EXPECT_FALSE(report.HandModeOf(4).has_value());
  EXPECT_EQ(report.BodyHeight(3), 17);
  EXPECT_FALSE(report.BodyHeight(4).has_value());
  ASSERT_EQ(report.SquadItemConditions(3).size(), 1u);
  // The line's last value lands in `count`, for conditions (88) as for uses (2).
  EXPECT_EQ(report.SquadItemConditions(3)[0].count, 88);
  ASSERT_EQ(report.SquadItemUses().size(), 1u);
  EXPECT_EQ(report.SquadItemUses()[0].count, 2);
}

// These lines mix whole numbers, fractions, words and flags. A line that lacks a value or has a
// word in a number's place must vanish from its list rather than appear half filled.
TEST(HarnessStateReport, ReadsTheTutorialsTheFightsAndTheMenusLinesAndSkipsMalformedOnes) {
  const harness::StateReport report = harness::StateReport::Parse(
      "intro 2 3.25\n"
      "tutorial 9 1 0 0 1 9 1 0\n"
      "tutorial_marker 12.5 0 -40 610 -100000\n"
      "tutorial_marker 1 2 3 4\n"
      "tutorial_merc Joker 10.5 -38 1\n"
      "tutorial_merc Cowboy 10.5\n"
      "fighter 7 54.5 12 3\n"
      "fighter 8 x 1 1\n"
      "grenade 30 1.5 2 -3 7\n"
      "grenade 31 1.5 2 -3\n"
      "vehicle 2 1 2 80 0.5 60 -84 3 1 300\n"
      "vehicle 3 1 2 80 0.5 60 -84 3 1\n"
      "save_row 0 new\n"
      "save_row 1 4 0 3 1500 2 1 20\n"
      "save_row 2 5 1 3 1500 2 1\n"
      "view_projection 1024 768 1 0 0 0 1 0 0 0 1 0 0 1\n");
  ASSERT_TRUE(report.Intro().has_value());
  EXPECT_EQ(report.Intro()->video, 2);
  EXPECT_FLOAT_EQ(report.Intro()->seconds, 3.25f);

  const std::optional<harness::TutorialProgress> tutorial = report.Tutorial();
  ASSERT_TRUE(tutorial.has_value());
  EXPECT_EQ(tutorial->step, 9);
  EXPECT_FALSE(tutorial->finished);
  EXPECT_TRUE(tutorial->waiting);
  EXPECT_TRUE(tutorial->mainShown);
  EXPECT_FALSE(tutorial->resultShown);
  // Seven values instead of eight: the whole line is refused, not read with the last flag assumed.
  EXPECT_FALSE(harness::StateReport::Parse("tutorial 9 1 0 0 1 9 1\n").Tutorial().has_value());
  ASSERT_EQ(report.TutorialMarkers().size(), 1u);
  EXPECT_FLOAT_EQ(report.TutorialMarkers()[0].z, -40.0f);
  // Pixel positions may lie far outside the window, so the parser must not limit them to its size.
  EXPECT_EQ(report.TutorialMarkers()[0].pixelY, -100000) << "behind the camera";
  ASSERT_EQ(report.TutorialMercs().size(), 1u);
  EXPECT_EQ(report.TutorialMercs()[0].name, "Joker");
  EXPECT_FLOAT_EQ(report.TutorialMercs()[0].x, 10.5f);

  ASSERT_TRUE(report.Fighter(7).has_value());
  EXPECT_FLOAT_EQ(report.Fighter(7)->health, 54.5f);
  EXPECT_EQ(report.Fighter(7)->fired, 12);
  EXPECT_EQ(report.Fighter(7)->hit, 3);
  // Asking for the fighter by id finds nothing, because "x" stands where the health belongs.
  EXPECT_FALSE(report.Fighter(8).has_value());
  ASSERT_EQ(report.Grenades().size(), 1u);
  EXPECT_EQ(report.Grenades()[0].thrower, 7);
  // A vehicle has ten values. The second line ends before the hit points, so vehicle 3 is missing
  // altogether.
  ASSERT_EQ(report.Vehicles().size(), 1u) << "the short line is none";
  EXPECT_EQ(report.Vehicles()[0].id, 2);
  EXPECT_EQ(report.Vehicles()[0].kind, 1);
  EXPECT_FLOAT_EQ(report.Vehicles()[0].z, 60.0f);
  EXPECT_EQ(report.Vehicles()[0].heading, -84);
  EXPECT_EQ(report.Vehicles()[0].turretState, 3);
  EXPECT_TRUE(report.Vehicles()[0].drawn);
  EXPECT_EQ(report.Vehicles()[0].hitPoints, 300);

  // A new save's row and a short one are no save's rows.
  const std::vector<harness::SaveRow> rows = report.SaveRows();
  ASSERT_EQ(rows.size(), 1u);
  // The row in the list and the save's slot are separate numbers: row 1 shows slot 4.
  EXPECT_EQ(rows[0].row, 1);
  EXPECT_EQ(rows[0].slot, 4);
  EXPECT_EQ(rows[0].money, 1500);
  EXPECT_EQ(rows[0].fallen, 1);

  // Views compare by every number.
  const std::optional<harness::ViewProjection> view = report.View();
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(*view, *harness::StateReport::Parse("view_projection 1024 768 1 0 0 0 1 0 0 0 1 0 0 1").View());
  // A single number changed from 0 to 0.5 makes the views differ, so equality can tell a camera at
  // rest from a moving one.
  EXPECT_NE(*view, *harness::StateReport::Parse("view_projection 1024 768 1 0 0 0 1 0 0 0 1 0 0.5 1").View());
}

// Raw access and typed access differ on broken lines: Lines hands them out as they are, the typed
// calls skip them.
TEST(HarnessStateReport, ReadsTheButtonsTheSplitTheCallTheMouseAndTheMoneyLogAndSkipsMalformedOnes) {
  const harness::StateReport report = harness::StateReport::Parse(
      "door 12 x\n"
      "door 12 2\n"
      "door 13 1\n"
      "hand_mode 3 4 1 0\n"
      "hand_mode 4 4 2 0\n"
      "guard_mode 3 1\n"
      "split 15 30\n"
      "call_portrait 7 120\n"
      "mouse 320 17 4 0 -1\n"
      "transactions_page 2 3\n"
      "hiring_text 1208 1 -1 0\n"
      "voice 1 4 -1\n"
      "voice  2 0 6\n");
  // Every line of a key as the report writes it, blanks between values one.
  EXPECT_EQ(report.Lines("voice"), (std::vector<std::string>{"voice 1 4 -1", "voice 2 0 6"}));
  // "door 12 x" is counted here although it has no valid state.
  EXPECT_EQ(report.Lines("door").size(), 3u);
  EXPECT_TRUE(report.Lines("absent").empty());
  // The first well-formed door's state.
  EXPECT_EQ(report.FirstDoorState(), harness::kDoorClosed);
  EXPECT_FALSE(harness::StateReport::Parse("door 12\n").FirstDoorState().has_value());
  // The first hand mode line, the selected member's.
  ASSERT_TRUE(report.SelectedHandMode().has_value());
  EXPECT_EQ(report.SelectedHandMode()->character, 3);
  EXPECT_EQ(report.SelectedHandMode()->checked, 1);
  EXPECT_FALSE(harness::StateReport::Parse("hand_mode 3 4 1\n").SelectedHandMode().has_value());
  ASSERT_TRUE(report.Guard().has_value());
  EXPECT_EQ(report.Guard()->character, 3);
  EXPECT_TRUE(report.Guard()->lit);
  // A guard line with 0 still gives a value, one that is not lit; only a broken or absent line
  // gives none.
  EXPECT_FALSE(harness::StateReport::Parse("guard_mode 3 0\n").Guard()->lit);
  EXPECT_FALSE(harness::StateReport::Parse("guard_mode 3\n").Guard().has_value());
  ASSERT_TRUE(report.Split().has_value());
  EXPECT_EQ(report.Split()->count, 15);
  EXPECT_EQ(report.Split()->maximum, 30);
  EXPECT_FALSE(harness::StateReport::Parse("split 15\n").Split().has_value());
  ASSERT_TRUE(report.ShownCallPortrait().has_value());
  EXPECT_EQ(report.ShownCallPortrait()->expression, 7);
  EXPECT_EQ(report.ShownCallPortrait()->heads, 120);
  EXPECT_FALSE(harness::StateReport::Parse("call_portrait 7\n").ShownCallPortrait().has_value());
  ASSERT_TRUE(report.Mouse().has_value());
  EXPECT_EQ(report.Mouse()->x, 320);
  EXPECT_EQ(report.Mouse()->y, 17);
  EXPECT_EQ(report.Mouse()->left, 4);
  EXPECT_EQ(report.Mouse()->right, 0);
  // The report's order is left, right, middle, unlike the button numbers of VirtualScreen, where
  // the middle is 2 and the right 3.
  EXPECT_EQ(report.Mouse()->middle, -1);
  EXPECT_FALSE(harness::StateReport::Parse("mouse 320 17 4 0\n").Mouse().has_value());
  // An empty optional equals no page, so this comparison needs no has_value check before it.
  EXPECT_EQ(report.Transactions(), (harness::TransactionsPage{2, 3}));
  EXPECT_FALSE(harness::StateReport::Parse("transactions_page 2\n").Transactions().has_value());
  ASSERT_TRUE(report.CallTexts().has_value());
  EXPECT_EQ(report.CallTexts()->status, 1208);
  EXPECT_TRUE(report.CallTexts()->statusShown);
  EXPECT_EQ(report.CallTexts()->spoken, -1);
  EXPECT_FALSE(report.CallTexts()->spokenShown);
  EXPECT_FALSE(harness::StateReport::Parse("hiring_text 1208 2 -1 0\n").CallTexts().has_value()) << "shown is 0 or 1";
  EXPECT_FALSE(harness::StateReport::Parse("hiring_text 1208 1 -1\n").CallTexts().has_value());
}

// The steps build on each other: the loop leaves the difference picture that is read after it, and
// the recording then overwrites the golden the loop compared with.
TEST(HarnessGolden, ToleranceAndAllowedPixelsDecideAndAFailureLeavesTheActualAndDifferencePictures) {
  const std::string folder = harness_parts_test::FreshFolder("HarnessGolden");
  const std::string name = "picture";
  // The golden gets a folder of its own, apart from the one where failed comparisons leave their
  // pictures.
  const std::string golden = harness_parts_test::FreshFolder("HarnessGolden_goldens") + "/" + name + ".png";
  harness::Picture base = harness_parts_test::Filled(8, 4, 0x204060);
  std::string error;
  ASSERT_TRUE(harness::WritePng(golden, base, error)) << error;

  struct Case {
    const char* what;
    harness::Picture picture;
    harness::GoldenTolerance tolerance;
    bool matches;
  };
  harness::Picture nearby = base;
  nearby.pixels[5] = 0x224262;  // 2 off in every channel
  // Indices 1 and 9 are the pixels (1, 0) and (1, 1) of the 8 wide picture. Blue is 0x63 - 0x60 =
  // 3 off in the first, red 0xFF - 0x20 = 223 off in the second, so both exceed a tolerance of 2.
  harness::Picture twoOff = base;
  twoOff.pixels[1] = 0x204063;  // 3 off in blue
  twoOff.pixels[9] = 0xFF4060;
  // A tolerance is the difference allowed per channel, then the number of pixels allowed beyond
  // it. The last case would let any pixel pass, so only the size can make it fail.
  const Case cases[] = {
      {"the same", base, {0, 0}, true},
      {"within the tolerance", nearby, {2, 0}, true},
      {"just beyond it", nearby, {1, 0}, false},
      {"two pixels off, two allowed", twoOff, {2, 2}, true},
      {"two pixels off, one allowed", twoOff, {2, 1}, false},
      {"another size", harness_parts_test::Filled(8, 5, 0x204060), {255, 1000}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a picture left by an earlier failing case would make a matching case look as
    // if it had written one.
    std::filesystem::remove(folder + "/" + name + ".actual.png");
    EXPECT_EQ(static_cast<bool>(harness::MatchesGolden(c.picture, golden, c.tolerance, folder)), c.matches);
    EXPECT_EQ(std::filesystem::exists(folder + "/" + name + ".actual.png"), !c.matches);
  }

  harness::Picture difference;
  ASSERT_TRUE(harness::ReadPng(folder + "/" + name + ".difference.png", difference, error)) << error;
  const harness::Comparison comparison = harness::Compare(twoOff, base, 2);
  EXPECT_EQ(comparison.differentPixels, 2u);
  // Pixels are searched row by row, so (1, 0) comes before (1, 1).
  EXPECT_EQ(comparison.firstX, 1);
  EXPECT_EQ(comparison.firstY, 0);
  EXPECT_EQ(comparison.largestDifference, 0xFF - 0x20);
  // A pixel beyond the tolerance is marked pure red. The others show a quarter of the golden's
  // brightness: 0x20, 0x40, 0x60 become 0x08, 0x10, 0x18.
  EXPECT_EQ(difference.At(1, 0), 0xFF0000u);
  EXPECT_EQ(difference.At(0, 0), 0x081018u) << "the golden dimmed";

  // Recording replaces the golden with the picture.
  const harness::GoldenTolerance exact{0, 0};
  // The variable holds for the whole process and must be gone before the next comparison, which
  // would otherwise record again and pass. The check in between is an EXPECT, so unsetenv is
  // reached even if it fails.
  setenv("KST_RECORD_GOLDEN", "1", 1);
  EXPECT_TRUE(harness::MatchesGolden(nearby, golden, exact, folder));
  unsetenv("KST_RECORD_GOLDEN");
  EXPECT_TRUE(harness::MatchesGolden(nearby, golden, exact, folder));
  std::filesystem::remove(golden);

  // A missing golden is a failure and is not recorded silently; the message names the variable
  // that records it.
  const testing::AssertionResult missing = harness::MatchesGolden(base, golden, {}, folder);
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("KST_RECORD_GOLDEN=1"), std::string::npos) << missing.message();
}

// Needs a running Xvfb, since the answers come from that server's keyboard. No window is opened.
TEST(HarnessKeyboard, CharactersMapToKeysWithShiftWhereNeeded) {
  harness::VirtualScreen screen;
  std::string error;
  ASSERT_TRUE(screen.Start(640, 480, harness_parts_test::FreshFolder("HarnessKeyboard") + "/xvfb.log", error)) << error;
  struct Case {
    char character;
    uint32_t symbol;
    bool shift;
  };
  // The symbol is the one typed, not the key's unshifted one: 'A' gives XK_A with Shift, not XK_a.
  // A line break becomes the Return key.
  for (const Case& c : {Case{'a', XK_a, false}, Case{'A', XK_A, true}, Case{'7', XK_7, false},
                        Case{'!', XK_exclam, true}, Case{' ', XK_space, false}, Case{'\n', XK_Return, false}}) {
    SCOPED_TRACE(std::string(1, c.character));
    uint32_t symbol = 0;
    // Starts as the opposite of what is expected, so a call that leaves it unset fails the check.
    bool shift = !c.shift;
    ASSERT_TRUE(screen.KeyOfCharacter(c.character, symbol, shift));
    EXPECT_EQ(symbol, c.symbol);
    EXPECT_EQ(shift, c.shift);
  }
  uint32_t symbol = 0;
  bool shift = false;
  EXPECT_FALSE(screen.KeyOfCharacter('\x01', symbol, shift));
  // The cast keeps the byte's bits; where char is signed, 0xE9 arrives as the negative number -23.
  EXPECT_FALSE(screen.KeyOfCharacter(static_cast<char>(0xE9), symbol, shift));
  // A symbol without a key is refused with a message, before anything is typed.
  EXPECT_FALSE(screen.Key(0x12345678, true, error));
  EXPECT_NE(error.find("no key"), std::string::npos) << error;
}
