/*
 * Checks the character panel and the two static helpers behind its figures: the experience
 * threshold and the statistics rows. The helpers are called with plain numbers, while the panel
 * runs on a character from a freshly started campaign. Panel tests send messages through
 * OnMessage, call SetCharacter to fill the elements again, and then read texts and flags from
 * them. Raises stay pending in the character's experience until the finish message applies them.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/interface/character_stats.h"
#include "rules/campaign/character_experience.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;

namespace character_stats_test {

class StatsTest : public desktop_test::DesktopTest {
 protected:
  // The base SetUp has to run first, as m_game is used right after it; the campaign is started
  // before the desktop is made.
  void SetUp() override {
    DesktopTest::SetUp();
    m_game->StartNewGame(0);
    desktop = &MakeDesktop();
  }
  // A panel whose every element exists, as a template would give them.
  std::unique_ptr<CPlayerCharacterStats> MakePanel() {
    auto panel = std::make_unique<CPlayerCharacterStats>(desktop, CUIRect(0, 0, 400, 600), m_game.get(), 70);
    for (const char* name : CPlayerCharacterStats::kNames) {
      // One plain text button stands in for every kind of element. It is registered under the same
      // name both as element and as button, so both lookups find it.
      auto* button = new CUIWindowTextButton(CUIRect(0, 0, 10, 10), nullptr, 0, 0);
      button->SetName(name);
      panel->AddChild(button);
      panel->RegisterElement(name, button);
      panel->RegisterButton(name, button);
    }
    return panel;
  }
  CUIWindow* Element(CPlayerCharacterStats& panel, uint32_t index) { return panel.GetElements().GetWindow(index); }

  CDesktop* desktop = nullptr;
};

TEST(CharacterStats, the_experience_shown_is_the_next_levels_threshold_capped_at_level_ten) {
  // Level 9 already gives 23000, the threshold of level 10, and higher levels stay there. A
  // negative level gives 0.
  const int32_t expected[][2] = {{1, 500}, {2, 1300}, {8, 18000}, {9, 23000}, {10, 23000}, {14, 23000}, {-3, 0}};
  for (const auto& [level, threshold] : expected)
    EXPECT_EQ(CPlayerCharacterStats::GetExperienceThreshold(level), threshold) << level;
}

TEST(CharacterStats, statistics_rows_divide_safely_and_format_their_pairs) {
  uint32_t counters[42] = {};
  // All counters are zero here, so the ratio rows have nothing to divide by and must still give a
  // zero in their own format.
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(5, counters), "0 %");
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(8, counters), "0.00");
  counters[7] = 8;
  counters[8] = 3;
  counters[12] = 7;
  counters[0] = 2;
  counters[10] = 1;
  counters[20] = 4;
  counters[21] = 5;
  counters[36] = 11;
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(0, counters), "11");
  // 3 of 8 is 37.5 %, shown as 37: the fraction is cut off, not rounded.
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(5, counters), "37 %");
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(6, counters), "20 %");
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(8, counters), "0.70");
  EXPECT_EQ(CPlayerCharacterStatistics::FormatRow(14, counters), "4 (9)");
}

TEST_F(StatsTest, the_panel_shows_wounds_and_enables_training_while_points_and_room_are_left) {
  std::unique_ptr<CPlayerCharacterStats> panel = MakePanel();
  Logic::KS::CWorldCharacter& brann = *World()->FindCharacter("Brann Tolle");
  // The half point pins down the rounding: with a maximum of 80, health is 66.5 and the wound text
  // must read 67, not 66.
  brann.SetHealth(brann.GetPoolMaximum(0) - 13.5f);
  panel->SetCharacter(&brann);
  using desktop_test::TextOf;
  EXPECT_EQ(TextOf(Element(*panel, CPlayerCharacterStats::kHealth)), std::to_string(brann.GetPoolMaximum(0)));
  EXPECT_EQ(TextOf(Element(*panel, CPlayerCharacterStats::kHealthWound)), std::to_string(brann.GetPoolMaximum(0) - 13));
  EXPECT_TRUE(Element(*panel, CPlayerCharacterStats::kHealthWound)->IsVisible());
  EXPECT_EQ(TextOf(Element(*panel, CPlayerCharacterStats::kLevel)), "2");
  EXPECT_EQ(TextOf(Element(*panel, CPlayerCharacterStats::kExperience)), "500 (1300)");
  EXPECT_FALSE(Element(*panel, CPlayerCharacterStats::kTrainFinish)->IsVisible());

  Logic::KS::CWorldCharacterExperience& experience = brann.GetExperience();
  // 500 + 800 = 1300 meets the threshold shown above exactly, which is enough for the next level.
  ASSERT_TRUE(experience.AddExperience(800));
  // Read before any raise. The attribute raise below spends one point, so the later loop starts at
  // 1: with 5 points it sends 4 skill raises.
  const int32_t points = experience.GetFreePoints();
  ASSERT_GT(points, 1) << "a new level brings points to spend";
  panel->OnMessage(0, CPlayerCharacterStats::kTrainAttribute + 1, 0);
  EXPECT_EQ(experience.GetPendingAttribute(1), 1);
  panel->SetCharacter(&brann);
  EXPECT_TRUE(Element(*panel, CPlayerCharacterStats::kTrainFinish)->IsVisible());
  // Lowering is offered only where a raise is pending: attribute 1 has one, attribute 2 has none.
  EXPECT_FALSE(Element(*panel, CPlayerCharacterStats::kAttUntrain + 1)->HasFlag(UIW_DISABLED));
  EXPECT_TRUE(Element(*panel, CPlayerCharacterStats::kAttUntrain + 2)->HasFlag(UIW_DISABLED));
  // Spending every point disables every raise but keeps the lowering one.
  for (int32_t i = 1; i < points; ++i) panel->OnMessage(0, CPlayerCharacterStats::kTrainSkill + 2, 0);
  panel->SetCharacter(&brann);
  for (uint32_t k = 0; k < 5; ++k) {
    EXPECT_TRUE(Element(*panel, CPlayerCharacterStats::kAttTrain + k)->HasFlag(UIW_DISABLED)) << k;
    EXPECT_TRUE(Element(*panel, CPlayerCharacterStats::kSkillTrain + k)->HasFlag(UIW_DISABLED)) << k;
  }
  EXPECT_FALSE(Element(*panel, CPlayerCharacterStats::kSkillUntrain + 2)->HasFlag(UIW_DISABLED));
  // Messages of no value are eaten; finishing applies the raises.
  const int32_t dexterity = brann.GetAttribute(1);
  EXPECT_TRUE(panel->OnMessage(0, 557, 0));
  // The attribute was read while its raise was still pending, so the + 1 below also shows that
  // GetAttribute leaves pending raises out until this message.
  panel->OnMessage(0, CPlayerCharacterStats::kFinishMessage, 0);
  EXPECT_EQ(brann.GetAttribute(1), dexterity + 1);
  EXPECT_FALSE(experience.HasPendingPoints());
}

}  // namespace character_stats_test
