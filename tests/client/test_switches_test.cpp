/*
 * Checks how the text values of the test switches are turned into a CTestSwitches, with a map in
 * place of the real environment. Each row of a table pairs one value with the change it should
 * make to a default set and the number of complaints it should raise. Whole sets are compared, so
 * a value that also altered an unrelated field would fail. Separate tests cover an environment
 * that sets nothing and a bad value among good ones.
 */
#include "client/test_switches/test_switches.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_switches_test {

using Client::CTestSwitches;

using Environment = std::map<std::string, std::string>;

// Wraps the map in a lookup like getenv: null for a name that is absent, otherwise a pointer into
// the map's own string. The map must therefore live until the call returns, which a temporary
// argument does.
CTestSwitches Read(const Environment& environment, std::vector<std::string>& complaints) {
  return CTestSwitches::Read(
      [&environment](const char* name) {
        const auto found = environment.find(name);
        return found != environment.end() ? found->second.c_str() : nullptr;
      },
      complaints);
}

// One switch's value, what the run gets from it, and how many of its parts
// are refused.
struct Case {
  // Also the text with which each complaint about the row must begin.
  const char* name;
  const char* value;
  // Applied to a default set to build the expected one, so an empty function means that the value
  // sets nothing.
  std::function<void(CTestSwitches&)> expected;
  // Counts refused parts, not refused values: a list can keep some parts and still raise several
  // complaints.
  size_t complaints;
};

// Numbers must be whole and in range: "12abc", " 5" and a value too long for the type are refused,
// not trimmed or clamped. Zero depends on the switch: it is a valid tutorial step but a refused
// quest, and for a flag it means off without a complaint.
const Case kCases[] = {
    {"KST_FIXED_STEP", "1", [](CTestSwitches& s) { s.fixedStep = true; }, 0},
    {"KST_FIXED_STEP", "0", [](CTestSwitches&) {}, 0},
    {"KST_STOP_EACH_FRAME", "yes", [](CTestSwitches&) {}, 1},
    {"KST_TEST_HOLD_CLOCK", "1", [](CTestSwitches& s) { s.holdClock = true; }, 0},
    {"KST_EXIT_AFTER_FRAMES", "25", [](CTestSwitches& s) { s.exitAfterFrames = 25; }, 0},
    {"KST_EXIT_AFTER_FRAMES", "-3", [](CTestSwitches&) {}, 1},
    {"KST_EXIT_AFTER_FRAMES", "12abc", [](CTestSwitches&) {}, 1},
    {"KST_EXIT_AFTER_FRAMES", " 5", [](CTestSwitches&) {}, 1},
    {"KST_EXIT_AFTER_FRAMES", "99999999999999999999999", [](CTestSwitches&) {}, 1},
    {"KST_STATE_FILE", "/tmp/run/state.txt", [](CTestSwitches& s) { s.stateFile = "/tmp/run/state.txt"; }, 0},
    {"KST_TEST_TUTORIAL_STEP", "4", [](CTestSwitches& s) { s.tutorialStep = 4; }, 0},
    {"KST_TEST_TUTORIAL_STEP", "0", [](CTestSwitches& s) { s.tutorialStep = 0; }, 0},
    {"KST_TEST_TUTORIAL_STEP", "four", [](CTestSwitches&) {}, 1},
    {"KST_TEST_HIRE", "Brann Tolle,,Ilse Varga,",
     [](CTestSwitches& s) {
       // The empty parts between and after the commas are dropped without a complaint.
       s.hire = {"Brann Tolle", "Ilse Varga"};
     },
     0},
    {"KST_TEST_GIVE_ITEM", "800,abc,0,40000,12",
     [](CTestSwitches& s) {
       // Parts are judged one by one: 800 and 12 stay in their order, while "abc", 0 and 40000
       // raise one complaint each.
       s.giveItems = {800, 12};
     },
     3},
    {"KST_TEST_EXPERIENCE", "800", [](CTestSwitches& s) { s.experience = 800; }, 0},
    {"KST_TEST_EXPERIENCE", "200000", [](CTestSwitches&) {}, 1},
    {"KST_TEST_MAIL", "9", [](CTestSwitches& s) { s.mail = 9; }, 0},
    {"KST_TEST_MAIL", "-1", [](CTestSwitches&) {}, 1},
    {"KST_TEST_SHOP_ITEM", "900,1200,1200",
     [](CTestSwitches& s) {
       // Unlike the item list, this value is taken whole or not at all. The rows below with two
       // parts, four parts or one bad number set nothing and raise a single complaint.
       s.shopItem = {900, 1200, 1200};
     },
     0},
    {"KST_TEST_SHOP_ITEM", "900,1200", [](CTestSwitches&) {}, 1},
    {"KST_TEST_SHOP_ITEM", "900,-5,10", [](CTestSwitches&) {}, 1},
    {"KST_TEST_SHOP_ITEM", "40000,1,1", [](CTestSwitches&) {}, 1},
    {"KST_TEST_SHOP_ITEM", "900,1,1,1", [](CTestSwitches&) {}, 1},
    {"KST_TEST_ENTER_LOCATION", "Old Mine", [](CTestSwitches& s) { s.enterLocation = "Old Mine"; }, 0},
    {"KST_TEST_LOYALTY", "13", [](CTestSwitches& s) { s.loyalty = 13; }, 0},
    {"KST_TEST_LOYALTY", "150", [](CTestSwitches&) {}, 1},
    {"KST_TEST_RECRUIT", "Pell Ardo", [](CTestSwitches& s) { s.recruit = "Pell Ardo"; }, 0},
    {"KST_TEST_TAKE_QUEST", "4", [](CTestSwitches& s) { s.takeQuest = 4; }, 0},
    {"KST_TEST_TAKE_QUEST", "0", [](CTestSwitches&) {}, 1},
    {"KST_TEST_MERCENARIES", "[Nobody]\nhiring_fee = 5\n",
     [](CTestSwitches& s) { s.mercenaries = "[Nobody]\nhiring_fee = 5\n"; }, 0},
    {"KST_TEST_SCREEN", "trade,,loot,shop",
     [](CTestSwitches& s) {
       // The empty part is skipped silently and "shop" is refused, which gives the one complaint.
       s.itemScreens = {"trade", "loot"};
     },
     1},
    {"KST_TEST_DEFEAT_SIDE", "2", [](CTestSwitches& s) { s.defeatSide = 2; }, 0},
    {"KST_TEST_DEFEAT_SIDE", "two", [](CTestSwitches&) {}, 1},
};

}  // namespace test_switches_test

using namespace test_switches_test;

TEST(TestSwitches, an_environment_without_them_or_with_them_empty_sets_none_and_says_nothing) {
  std::vector<std::string> complaints;
  EXPECT_TRUE(Read({}, complaints) == CTestSwitches{});
  Environment empty;
  // Sets each name the class lists to an empty string, which must count the same as not being set.
  for (const char* name : CTestSwitches::kNames) empty[name] = "";
  EXPECT_TRUE(Read(empty, complaints) == CTestSwitches{});
  EXPECT_TRUE(complaints.empty()) << complaints.front();
  EXPECT_FALSE(CTestSwitches{}.ReportsState());
}

TEST(TestSwitches, each_value_is_read_or_ignored_with_a_line_that_names_its_switch) {
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string(row.name) + "=" + row.value);
    std::vector<std::string> complaints;
    const CTestSwitches switches = Read({{row.name, row.value}}, complaints);
    CTestSwitches expected;
    row.expected(expected);
    EXPECT_TRUE(switches == expected);
    // Being fatal, a wrong count ends the test and leaves the remaining rows unchecked; a wrong
    // set of switches does not.
    ASSERT_EQ(complaints.size(), row.complaints);
    // Searching backwards from position 0 can match only at the start, so this tests that the line
    // begins with the switch's name.
    for (const std::string& line : complaints) EXPECT_EQ(line.rfind(row.name, 0), 0u) << line;
  }
}

TEST(TestSwitches, a_refused_value_leaves_the_other_switches_as_set) {
  std::vector<std::string> complaints;
  const CTestSwitches switches =
      Read({{"KST_TEST_HIRE", "Cora Lind"}, {"KST_TEST_LOYALTY", "lots"}, {"KST_TEST_ENTER_LOCATION", "Varno Market"}},
           complaints);
  EXPECT_EQ(switches.hire, std::vector<std::string>{"Cora Lind"});
  EXPECT_EQ(switches.enterLocation, "Varno Market");
  // The refused switch stays unset, which is different from holding a number such as 0.
  EXPECT_FALSE(switches.loyalty.has_value());
  EXPECT_EQ(complaints.size(), 1u);
}
