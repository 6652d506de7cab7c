/*
 * Checks which groups CollectLevelGroups gathers for a point on the world map. The fixture builds
 * a demo map and a troop manager on top of it; the tests then adjust squads or loyalty and ask for
 * the groups at a position. Garrisons, free militia places and computer squads near the point are
 * covered, as is a point outside the sectors. The result vector is reused between calls, so its
 * old contents must not survive.
 */
#include "rules/campaign/level_groups.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/random.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "tools/world_texts/world_demo_files.h"

namespace {

using Logic::KS::CLevelGroup;
using Logic::KS::CWorldObjectLocation;
using Logic::KS::CWorldObjectNPCSquad;

// The demo map: the mine (4, sector 3) is guarded by side 2; the market (1,
// sector 1) is the player's city with 8 militia places.
class LevelGroupsTest : public ::testing::Test {
 protected:
  static Logic::KS::CCharacterDefinitionMap Definitions() {
    Logic::KS::CCharacterDefinitionMap definitions;
    for (int32_t level = 1; level <= 5; ++level) {
      const std::string name = "t" + std::to_string(level);
      definitions[name] = std::make_unique<Logic::KS::CCharacterDefinition>(name, 2);
      definitions[name]->level = level;
    }
    return definitions;
  }

  // The order of these members matters, because C++ initialises them as declared: map needs files,
  // and troops needs random, map and definitions. Destruction runs in reverse, so troops goes
  // before what it was built from.
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  Logic::KS::CCharacterDefinitionMap definitions = Definitions();
  CBaseRandom random{1};
  Logic::KS::CWorldMap map{"data\\configs\\", "main_", nullptr, nullptr, files};
  Logic::KS::CWorldTroopManager troops{random, map, nullptr, nullptr, definitions};
};

TEST_F(LevelGroupsTest, GarrisonsSquadsInReachAndUnassignedDefenders) {
  CWorldObjectLocation& mine = *map.GetLocations().GetLocation(4);
  CWorldObjectNPCSquad& garrison = *troops.GetNPCSquad(1);
  garrison.ReplaceMembers({"g1", "g2"});
  // Starts with three blank groups, so a size of 1 afterwards shows that the call replaces the
  // contents and does not append.
  std::vector<CLevelGroup> groups(3);
  Logic::KS::CollectLevelGroups(map, troops, mine.GetPosition(), groups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].names, (std::vector<std::string>{"g1", "g2"}));
  EXPECT_EQ(groups[0].side, 2);
  EXPECT_EQ(groups[0].role.kind, 1);
  EXPECT_EQ(groups[0].role.groupId, 1);
  EXPECT_EQ(groups[0].role.targetId, 4);

  // The market: its free militia places stand as side-5 defenders; nothing
  // outside every sector.
  CWorldObjectLocation& market = *map.GetLocations().GetLocation(1);
  // With loyalty 50 and 8 militia places, four defenders are expected, half of the places. They
  // form the last group.
  market.SetLoyalty(50);
  Logic::KS::CollectLevelGroups(map, troops, market.GetPosition(), groups);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.back().side, 5);
  EXPECT_EQ(groups.back().role.kind, 5);
  EXPECT_EQ(groups.back().names, std::vector<std::string>(4, ""));
  Logic::KS::CollectLevelGroups(map, troops, {-500.0f, -500.0f}, groups);
  EXPECT_TRUE(groups.empty());
}

TEST_F(LevelGroupsTest, ComputerSquadsOutsideTheSectorCountWithinEightyUnits) {
  // A point at the market's sector's edge, in no location: distances are
  // measured to the point itself.
  const Logic::KS::CWorldMap::CSector* sector = map.FindSectorAt(map.GetLocations().GetLocation(1)->GetPosition());
  ASSERT_NE(sector, nullptr);
  // The point lies one unit inside the sector's edge, so a squad 80 units further along x stands
  // 79 units beyond that edge and can be found by distance alone.
  const CMatVector2 point(sector->area[2] - 1.0f, 210.0f);
  ASSERT_EQ(map.GetLocations().GetLocationAt(point), nullptr);
  for (const float gap : {80.0f, 81.0f}) {
    CWorldObjectNPCSquad& squad = troops.GetFreeNPCSquad();
    squad.AddMember("p");
    squad.SetSide(2);
    squad.SetPosition({point.x + gap, point.y});
    // Makes sure the squad stands exactly where it was put; a shifted position would make the
    // limit between 80 and 81 meaningless.
    ASSERT_EQ(squad.GetPosition().x, point.x + gap);
    std::vector<CLevelGroup> groups;
    Logic::KS::CollectLevelGroups(map, troops, point, groups);
    // Other groups may be in the result as well, so the squad is looked up by its id and the size
    // of the vector is not checked.
    size_t found = 0;
    for (const CLevelGroup& group : groups) found += group.role.groupId == squad.GetId() ? 1 : 0;
    EXPECT_EQ(found, gap == 80.0f ? 1u : 0u) << gap;
    // Frees the squad so that the next gap starts without it on the map.
    squad.Disband();
  }
}

}  // namespace
