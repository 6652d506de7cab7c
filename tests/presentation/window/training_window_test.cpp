// Training on the character screen's stats page, as a player spends the
// points a level gain gave: each "+" takes one point into a raise waiting
// beside its value, "-" gives it back, a raise past 100 or without points
// left is refused and changes nothing, and the confirmation adds the
// raises to the values and keeps the points not spent.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/campaign_start.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/picture.h"
#include "tests/presentation/window/character_screen.h"

namespace training_window_test {

// A mercenary one raise of strength below 100, at level 2 (500 experience):
// 800 more experience make level 3 and its 7 training points.
constexpr const char* kTrainee = "Tam Rook";
constexpr const char* kTraineeDefinition = R"(
Character("Tam Rook", 0) { Strength 98 Medical 40 HiringFee 100 Level 2 Gender 0 VoiceType 1 Head 1 Portrait 60
  Torso 1 Vest 1 Legs 1 Feet 1 }
)";
constexpr const char* kExperience = "800";
constexpr int kPoints = 7;
// Stat rows: attributes 0-4, skills 5-9.
constexpr int kStrength = 2;
constexpr int kMedical = 5;
constexpr const char* kStatsPage = "426";

harness::GameOptions Options() {
  harness::GameOptions options;
  options.settings.push_back({"gamesettings", "disable_intro", 1});
  options.environment.push_back({"KST_TEST_MERCENARIES", kTraineeDefinition});
  options.environment.push_back({"KST_TEST_HIRE", std::string(kTrainee) + ",Ilse Varga"});
  options.environment.push_back({"KST_TEST_EXPERIENCE", kExperience});
  options.environment.push_back({"KST_TEST_ENTER_LOCATION", "Old Mine"});
  options.environment.push_back({"KST_TEST_DEFEAT_SIDE", "2"});
  options.frameSeconds = 600.0;
  return options;
}

// What the page shows: each stat's value and waiting raise, and the points.
struct Shown {
  std::vector<std::pair<int, int>> stats;
  int points = -1;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
  for (const auto& [value, raise] : shown.stats) *out << value << (raise >= 0 ? "+" : "") << raise << " ";
  *out << "points " << shown.points;
}

Shown Read(const harness::StateReport& state) {
  Shown shown;
  for (const harness::ShownStat& stat : state.Stats()) shown.stats.emplace_back(stat.value, stat.raise);
  if (const std::optional<int64_t> points = state.Number("training_points")) shown.points = static_cast<int>(*points);
  return shown;
}

bool Enabled(const harness::StateReport& state, const std::string& button) {
  const auto window = state.Window(button);
  return window.has_value() && window->enabled;
}

// A click where the button stands, enabled or not, as a player's.
::testing::AssertionResult Press(harness::Game& game, const std::string& button) {
  const auto window = game.State().Window(button);
  if (!window) return ::testing::AssertionFailure() << "no " << button;
  if (auto r = game.Click(window->CentreX(), window->CentreY()); !r) return r;
  return game.RunFrames(2);
}

const std::vector<std::string> kRaiseButtons = {
    "CD_AttTrain_Agility",    "CD_AttTrain_Dexterity",   "CD_AttTrain_Strength",     "CD_AttTrain_Wisdom",
    "CD_AttTrain_Perception", "CD_SkillTrain_Medical",   "CD_SkillTrain_Explosives", "CD_SkillTrain_Marksmanship",
    "CD_SkillTrain_Stealth",  "CD_SkillTrain_Mechanical"};

// The stats page from its labels to the confirmation button.
::testing::AssertionResult PageMatches(harness::Game& game, const std::string& golden) {
  const auto from = game.State().Window("CD_Health_Label");
  const auto to = game.State().Window("CD_TrainFinish");
  const auto right = game.State().Window("CD_AttTrain_Agility_Minus");
  if (!from || !to || !right) return ::testing::AssertionFailure() << "the stats page is not shown";
  harness::Picture screen;
  if (auto taken = game.TakePicture(screen); !taken) return taken;
  return harness::MatchesGolden(
      screen.Crop(from->x, from->y, right->x + right->width - from->x, to->y + to->height - from->y),
      harness::GoldenFolder() + "/" + golden + ".png", {}, game.RunFolder());
}

TEST(TrainingWindow, PointsBecomeRaisesThatTheConfirmationAddsAndRefusedRaisesChangeNothing) {
  harness::Game game(Options());
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(harness::EnterOldMine(game));
  ASSERT_TRUE(game.RunFrames(10));
  ASSERT_TRUE(character_screen::Open(game));
  ASSERT_TRUE(game.ClickWindow("CD_TabStats"));
  ASSERT_TRUE(game.RunUntil(
      "the stats page",
      [](const harness::StateReport& state) {
        return state.Has("character_page", {kStatsPage}) && state.Has("training_points");
      },
      20));

  const Shown start = Read(game.State());
  ASSERT_EQ(start.stats.size(), 10u);
  ASSERT_EQ(start.stats[kStrength].first, 98) << "the trainee is shown";
  EXPECT_EQ(start.points, kPoints) << "a level gained gives 7 points";
  for (const auto& stat : start.stats) EXPECT_EQ(stat.second, 0);
  EXPECT_FALSE(game.State().Window("CD_TrainFinish").has_value()) << "nothing to confirm";
  for (const std::string& button : kRaiseButtons) EXPECT_TRUE(Enabled(game.State(), button)) << button;
  EXPECT_FALSE(Enabled(game.State(), "CD_AttTrain_Strength_Minus"));

  // Strength takes two points up to 100; a third raise is refused.
  ASSERT_TRUE(Press(game, "CD_AttTrain_Strength"));
  ASSERT_TRUE(Press(game, "CD_AttTrain_Strength"));
  Shown expected = start;
  expected.stats[kStrength].second = 2;
  expected.points = kPoints - 2;
  EXPECT_EQ(Read(game.State()), expected);
  EXPECT_FALSE(Enabled(game.State(), "CD_AttTrain_Strength")) << "98 + 2 is the most";
  ASSERT_TRUE(Press(game, "CD_AttTrain_Strength"));
  EXPECT_EQ(Read(game.State()), expected);

  // Medical takes the five left, one comes back; spent out, every raise is
  // refused while the points given back can be spent again.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Press(game, "CD_SkillTrain_Medical"));
  expected.stats[kMedical].second = 5;
  expected.points = 0;
  EXPECT_EQ(Read(game.State()), expected);
  for (const std::string& button : kRaiseButtons) EXPECT_FALSE(Enabled(game.State(), button)) << button;
  ASSERT_TRUE(Press(game, "CD_AttTrain_Agility"));
  ASSERT_TRUE(Press(game, "CD_SkillTrain_Stealth"));
  EXPECT_EQ(Read(game.State()), expected) << "no point left";
  ASSERT_TRUE(Press(game, "CD_SkillTrain_Medical_Minus"));
  expected.stats[kMedical].second = 4;
  expected.points = 1;
  EXPECT_EQ(Read(game.State()), expected);
  EXPECT_TRUE(Enabled(game.State(), "CD_AttTrain_Agility"));
  ASSERT_TRUE(game.State().Window("CD_TrainFinish").has_value());
  EXPECT_TRUE(PageMatches(game, "training_pending"));

  // The confirmation adds the raises; the point not spent stays.
  ASSERT_TRUE(Press(game, "CD_TrainFinish"));
  expected.stats[kStrength] = {100, 0};
  expected.stats[kMedical] = {start.stats[kMedical].first + 4, 0};
  EXPECT_EQ(Read(game.State()), expected);
  EXPECT_FALSE(game.State().Window("CD_TrainFinish").has_value());
  EXPECT_FALSE(Enabled(game.State(), "CD_AttTrain_Strength")) << "100 is the most";
  EXPECT_TRUE(Enabled(game.State(), "CD_SkillTrain_Medical"));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(10));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

}  // namespace training_window_test
