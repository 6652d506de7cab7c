#include "presentation/system.h"

#include <gtest/gtest.h>

#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/sound_group_fmodex.h"
#include "presentation/game_options.h"
#include "presentation/sight_cones.h"
#include "rules/campaign/system.h"
#include "rules/campaign/trader.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_map_setting.h"
#include "tests/presentation/audio_test_support.h"

namespace campaign_system_test {

class CampaignSystemTest : public audio_test::AudioTest {
 protected:
  float GroupVolume(int32_t group) const {
    auto* fmod = dynamic_cast<CSndSoundGroupFMODEx*>(m_main->GetSoundGroup(group));
    float volume = -1.0f;
    if (fmod != nullptr && fmod->GetGroup() != nullptr) fmod->GetGroup()->getVolume(&volume);
    return volume;
  }
};

}  // namespace campaign_system_test

using campaign_system_test::CampaignSystemTest;

TEST_F(CampaignSystemTest, the_settings_start_at_their_defaults_and_volumes_reach_the_sound_groups) {
  Game::KS::CSystem system("", "", nullptr, nullptr);
  for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) {
    EXPECT_EQ(system.GetOptionValue(i), kGameOptionDefaults[i]) << i;
    EXPECT_FALSE(system.IsOptionChanged(i)) << i;
  }
  system.ApplyOptions(true);
  const struct {
    int32_t group;
    float volume;
  } forced[] = {{0, 0.65f}, {1, 0.95f}, {2, 0.95f}, {3, 0.5f}, {4, 1.0f}};
  for (const auto& c : forced) EXPECT_FLOAT_EQ(GroupVolume(c.group), c.volume) << c.group;

  system.SetOptionValue(Game::KS::CSystem::kInterfaceVolume, 65);
  EXPECT_FALSE(system.IsOptionChanged(Game::KS::CSystem::kInterfaceVolume)) << "the same value marks nothing";
  system.SetOptionValue(Game::KS::CSystem::kSoundVolume, 40);
  system.SetOptionValue(Game::KS::CSystem::kMusicVolume, 10);
  m_main->GetSoundGroup(0)->SetVolume(0.2f);  // moved by someone else: an unchanged setting leaves it
  system.ApplyOptions(false);
  EXPECT_FLOAT_EQ(GroupVolume(1), 0.4f);
  EXPECT_FLOAT_EQ(GroupVolume(2), 0.4f);
  EXPECT_FLOAT_EQ(GroupVolume(3), 0.1f);
  EXPECT_FLOAT_EQ(GroupVolume(0), 0.2f);
  EXPECT_FALSE(system.IsOptionChanged(Game::KS::CSystem::kSoundVolume)) << "applying clears the marks";
}

TEST_F(CampaignSystemTest, the_game_is_paused_while_plan_mode_is_on_or_an_overlay_is_open) {
  Game::KS::CSystem system("", "", nullptr, nullptr);
  system.SetOverlayPause(true);
  EXPECT_TRUE(system.IsPaused());
  system.TogglePlanMode();
  system.TogglePlanMode();
  EXPECT_TRUE(system.IsPaused()) << "plan mode ending keeps the pause of the open overlay";
  system.SetOverlayPause(false);
  EXPECT_FALSE(system.IsPaused());
  system.TogglePlanMode();
  EXPECT_TRUE(system.IsPaused());
  system.SetOverlayPause(true);
  system.CreateWorld(0);
  system.StartNewGame(0);
  EXPECT_FALSE(system.IsOverlayOpen()) << "a new game ends the overlay pause";
  EXPECT_TRUE(system.IsPaused()) << "plan mode stays";
  ASSERT_NE(system.GetCampaignLogicSystem()->GetWorld(), nullptr);
}

TEST_F(CampaignSystemTest, the_interface_colours_tint_the_sight_cones) {
  Game::KS::CSystem system("", "", nullptr, nullptr);
  system.CreateWorld(0);
  ASSERT_NE(system.GetSightCones(), nullptr);
  ASSERT_NE(system.GetMouseControl(), nullptr);
  ASSERT_NE(system.GetFogOfWar(), nullptr);
  system.SetColourGradients(0xFF204060u, 0xFF102030u, 0xFF90A0B0u, 0xFF000000u);
  // The cones double each channel, held at full.
  const CMatColor& friendly = system.GetSightCones()->GetColor(0);
  EXPECT_NEAR(friendly.r, 0x40 / 255.0f, 1e-3f);
  EXPECT_NEAR(friendly.g, 0x80 / 255.0f, 1e-3f);
  EXPECT_NEAR(friendly.b, 0xC0 / 255.0f, 1e-3f);
  const CMatColor& hostile = system.GetSightCones()->GetColor(2);
  EXPECT_NEAR(hostile.r, 1.0f, 1e-3f);
  EXPECT_NEAR(hostile.b, 1.0f, 1e-3f);
}

// The campaign's configuration over the built demo: the six equipment files
// fill the logic's catalogue, and everything the new world makes from the
// texts (the trader's stock, the Old Mine's chest) is an item the catalogue
// knows.
TEST_F(CampaignSystemTest, the_configuration_fills_the_catalogue_with_the_demos_equipment_by_kind) {
  Game::KS::CSystem system(std::string(KST_DEMO_PACKAGES_DIR) + "/configs/bin_win32/", "", nullptr, nullptr);
  system.CreateWorld(0);
  system.LoadConfiguration(nullptr);
  const Logic::KS::CCatalogue& catalogue = system.GetCampaignLogicSystem()->GetCatalogue();
  // Weapons, ammunition, clothing, items with uses, attachments,
  // consumables, collectibles.
  const int32_t byKind[Logic::KS::kItemTypeCount] = {6, 3, 2, 16, 0, 1, 2};
  for (uint32_t kind = 0; kind < Logic::KS::kItemTypeCount; ++kind)
    EXPECT_EQ(catalogue.GetItemCount(kind), byKind[kind]) << kind;
  EXPECT_EQ(catalogue.GetItems().size(), 30u);
  EXPECT_EQ(system.GetEquipment().GetWeapons()->GetWeapons().size(), 6u);
  EXPECT_EQ(system.GetEquipment().GetItems().GetCount(), 16u);
  EXPECT_EQ(system.GetEquipment().DescribeIssues(), std::vector<std::string>());
  // The characters' animations and bodies come with the configuration.
  const Game::KS::CAnimationSet* animations = system.GetAnimations();
  ASSERT_NE(animations, nullptr);
  Game::KS::CPlayerBodies* bodies = system.GetBodies();
  // A second configuration (a campaign started again) registers nothing
  // twice, and keeps the animations and bodies that the screens hold.
  system.LoadConfiguration(nullptr);
  EXPECT_EQ(catalogue.GetItems().size(), 30u);
  EXPECT_EQ(system.GetAnimations(), animations);
  EXPECT_EQ(system.GetBodies(), bodies);

  system.StartNewGame(0);
  Logic::KS::CWorld& world = *system.GetCampaignLogicSystem()->GetWorld();
  Logic::KS::CWorldTrader* trader = world.FindTrader("Mira Holt");
  ASSERT_NE(trader, nullptr);
  EXPECT_EQ(trader->GetMoney(), 700);
  std::vector<int32_t> stock;
  for (const auto& [place, slot] : trader->GetStock().GetSlots()) {
    stock.push_back(slot.itemIndex);
    EXPECT_NE(catalogue.GetItem(slot.itemIndex), nullptr) << slot.itemIndex;
  }
  EXPECT_EQ(stock, (std::vector<int32_t>{1, 2, 10, 11, 22, 30, 6, 50}));
  // The rifle at full condition, the rounds a full box, the medikit its
  // five charges.
  EXPECT_EQ(trader->GetStock().GetSlots().begin()->second.GetValue(catalogue), 1400);
  // The agency's prices count the starting equipment: Cora's fee, her
  // rifle, two grenades and two boxes of rounds.
  EXPECT_EQ(Logic::KS::CWorld::GetHiringPrice(*catalogue.FindByName("Cora Lind")), 800 + 1400 + 2 * 150 + 2);

  // The Old Mine's chest: its written contents become stacks of the
  // catalogue's sizes.
  const std::optional<int32_t> mine = world.GetMap().FindSectorByName("Old_Mine");
  ASSERT_TRUE(mine.has_value());
  Logic::KS::CWorldMapSetting* setting = world.GetMap().GetSectorSetting(*mine);
  ASSERT_NE(setting, nullptr);
  ASSERT_TRUE(setting->PrepareContainers(catalogue));
  std::vector<std::pair<int32_t, int32_t>> chest;
  for (const Logic::KS::CItemSlot& slot : setting->GetContainerState(1).items)
    chest.emplace_back(slot.itemIndex, slot.amount);
  EXPECT_EQ(chest, (std::vector<std::pair<int32_t, int32_t>>{{30, 1}, {10, 60}, {22, 1}, {5, 2}, {809, 250}}));
}
