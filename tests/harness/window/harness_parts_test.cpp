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

harness::Picture Filled(int32_t width, int32_t height, uint32_t color) {
  harness::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * height, color);
  return picture;
}

// A fresh folder below the test's working folder.
std::string FreshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::current_path() / "harness_runs" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace harness_parts_test

TEST(HarnessStateReport, FindsLinesNumbersAndWindowsAndRefusesMalformedWindows) {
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
  EXPECT_TRUE(report.Has("no_values"));
  EXPECT_EQ(report.Number("money"), 1500);
  EXPECT_EQ(report.FindAll("money").size(), 2u);
  EXPECT_FALSE(report.Number("overlay").has_value());
  EXPECT_FALSE(report.Number("absent").has_value());

  const std::optional<harness::ReportedWindow> ok = report.Window("btn_ok");
  ASSERT_TRUE(ok.has_value());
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
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].x, 10);
  EXPECT_EQ(slots[1].x, 80);
  EXPECT_FALSE(slots[1].enabled);
  EXPECT_TRUE(report.Windows("absent").empty());
  EXPECT_EQ(harness::StateReport::Parse("").Frame(), 0u);
}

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
  EXPECT_EQ(seven[2].BagIndex(), 4);
  EXPECT_EQ(report.CarriedUnits(7, 30), 5);
  EXPECT_EQ(report.CarriedUnits(8, 30), 5);
  EXPECT_EQ(report.CarriedUnits(9, 30), 0);
  ASSERT_EQ(report.WorkingPlaces().size(), 2u);
  const std::vector<harness::WorkingPlace> other = report.WorkingPlaces("other");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].place, 4);
  EXPECT_EQ(other[0].item, 22);
  EXPECT_EQ(other[0].amount, 1);
}

TEST(HarnessGolden, ToleranceAndAllowedPixelsDecideAndAFailureLeavesTheActualAndDifferencePictures) {
  const std::string folder = harness_parts_test::FreshFolder("HarnessGolden");
  const std::string name = "picture";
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
  harness::Picture twoOff = base;
  twoOff.pixels[1] = 0x204063;  // 3 off in blue
  twoOff.pixels[9] = 0xFF4060;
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
    std::filesystem::remove(folder + "/" + name + ".actual.png");
    EXPECT_EQ(static_cast<bool>(harness::MatchesGolden(c.picture, golden, c.tolerance, folder)), c.matches);
    EXPECT_EQ(std::filesystem::exists(folder + "/" + name + ".actual.png"), !c.matches);
  }

  harness::Picture difference;
  ASSERT_TRUE(harness::ReadPng(folder + "/" + name + ".difference.png", difference, error)) << error;
  const harness::Comparison comparison = harness::Compare(twoOff, base, 2);
  EXPECT_EQ(comparison.differentPixels, 2u);
  EXPECT_EQ(comparison.firstX, 1);
  EXPECT_EQ(comparison.firstY, 0);
  EXPECT_EQ(comparison.largestDifference, 0xFF - 0x20);
  EXPECT_EQ(difference.At(1, 0), 0xFF0000u);
  EXPECT_EQ(difference.At(0, 0), 0x081018u) << "the golden dimmed";

  // Recording replaces the golden with the picture.
  const harness::GoldenTolerance exact{0, 0};
  setenv("KST_RECORD_GOLDEN", "1", 1);
  EXPECT_TRUE(harness::MatchesGolden(nearby, golden, exact, folder));
  unsetenv("KST_RECORD_GOLDEN");
  EXPECT_TRUE(harness::MatchesGolden(nearby, golden, exact, folder));
  std::filesystem::remove(golden);

  const testing::AssertionResult missing = harness::MatchesGolden(base, golden, {}, folder);
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("KST_RECORD_GOLDEN=1"), std::string::npos) << missing.message();
}

TEST(HarnessKeyboard, CharactersMapToKeysWithShiftWhereNeeded) {
  harness::VirtualScreen screen;
  std::string error;
  ASSERT_TRUE(screen.Start(640, 480, harness_parts_test::FreshFolder("HarnessKeyboard") + "/xvfb.log", error)) << error;
  struct Case {
    char character;
    uint32_t symbol;
    bool shift;
  };
  for (const Case& c : {Case{'a', XK_a, false}, Case{'A', XK_A, true}, Case{'7', XK_7, false},
                        Case{'!', XK_exclam, true}, Case{' ', XK_space, false}, Case{'\n', XK_Return, false}}) {
    SCOPED_TRACE(std::string(1, c.character));
    uint32_t symbol = 0;
    bool shift = !c.shift;
    ASSERT_TRUE(screen.KeyOfCharacter(c.character, symbol, shift));
    EXPECT_EQ(symbol, c.symbol);
    EXPECT_EQ(shift, c.shift);
  }
  uint32_t symbol = 0;
  bool shift = false;
  EXPECT_FALSE(screen.KeyOfCharacter('\x01', symbol, shift));
  EXPECT_FALSE(screen.KeyOfCharacter(static_cast<char>(0xE9), symbol, shift));
  EXPECT_FALSE(screen.Key(0x12345678, true, error));
  EXPECT_NE(error.find("no key"), std::string::npos) << error;
}
