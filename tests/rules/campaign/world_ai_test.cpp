/*
 * Checks how the campaign's enemy ages its recruits, fills garrisons, picks a target and sends
 * attacks. DailyUpdate drives these steps from a pool that is kept oldest first, and asks a
 * CWorldAITroops for squads to fill. The test version of that interface keeps the squads and names
 * soldiers by side and level, so a test can read from a squad which recruits were spent. Maps come
 * from the demo files or from a location list written over them, and the last test saves and
 * reloads the pool.
 */
#include "rules/campaign/world_ai.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "tools/world_texts/world_demo_files.h"
#include "tools/world_texts/world_texts_writer.h"

namespace {

using Logic::KS::CWorldAI;
using Logic::KS::CWorldMap;
using Logic::KS::CWorldObject;
using Logic::KS::CWorldObjectLocation;
using Logic::KS::CWorldObjectNPCSquad;

// Owns the squads it hands out. They are held by pointer, so a reference returned earlier stays
// valid when the vector grows. The map is held by reference and must outlive this object.
class CAITestTroops : public Logic::KS::CWorldAITroops {
 public:
  explicit CAITestTroops(CWorldMap& map) : m_map(map) {}
  CWorldObjectNPCSquad& GetFreeNPCSquad() override {
    // The number is taken before the squad is added, so squads are numbered 0, 1, 2 in the order
    // they were requested.
    squads.push_back(std::make_unique<CWorldObjectNPCSquad>(static_cast<int32_t>(squads.size()), nullptr, m_map));
    return *squads.back();
  }
  // Side 2 and level 5 give "s2l5", which lets a test check levels by comparing member names.
  std::string RandomDefinitionName(int32_t side, int32_t level) override {
    return "s" + std::to_string(side) + "l" + std::to_string(level);
  }
  std::vector<const CWorldObject*> GetMercenaries() const override { return mercenaries; }

  std::vector<std::unique_ptr<CWorldObjectNPCSquad>> squads;
  std::vector<const CWorldObject*> mercenaries;

 private:
  CWorldMap& m_map;
};

// A town with a square area of 20 by 20 centred on x and y. Income 600 and three defender slots
// are the values that the target and garrison tests count on.
Kit::LocationFileEntry Town(int32_t number, float x, float y, int32_t faction, bool city = true) {
  Kit::LocationFileEntry entry;
  entry.name = "T" + std::to_string(number);
  entry.number = number;
  entry.sector = 1;
  entry.areas = {{x - 10, y - 10, x + 10, y + 10}};
  entry.faction = faction;
  entry.city = city;
  entry.income = 600;
  entry.defenderSlots = 3;
  return entry;
}

class WorldAITest : public ::testing::Test {
 protected:
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  CBaseRandom random{3};

  // The location file has to be replaced before the map is built, because the map reads it from
  // these files. A later call overwrites it for the next map.
  std::unique_ptr<CWorldMap> Map(const std::vector<Kit::LocationFileEntry>& locations) {
    files.Put("locations.txt", Kit::WriteLocationsFile(locations));
    return std::make_unique<CWorldMap>("data\\configs\\", "main_", nullptr, nullptr, files);
  }
};

TEST_F(WorldAITest, RecruitsAgeAndAttackWhenSixVeteransHaveFormed) {
  CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);
  CAITestTroops troops(map);
  CWorldAI ai(random, map, troops);
  // Attacks set out from the demo's enemy base, the raiders' fort.
  EXPECT_EQ(ai.GetHome().x, 620.0f);
  EXPECT_EQ(ai.GetHome().y, 1560.0f);
  // Pool entries grow by one a day and the oldest stands at the front, so 13 is the oldest of the
  // 42 and 0 the newest.
  ASSERT_EQ(ai.GetPool().size(), 42u);
  EXPECT_EQ(ai.GetPool().front(), 13u);
  EXPECT_EQ(ai.GetPool().back(), 0u);
  EXPECT_EQ(ai.CountLongEntries(), 0u);
  map.GetLocations().GetLocation(1)->SetLoyalty(50);

  ai.DailyUpdate();
  EXPECT_EQ(ai.CountLongEntries(), 0u);
  EXPECT_EQ(ai.GetPool().size(), 43u);  // three enemy cities: one recruit a day
  // Garrisons come from the same supply as attacks, so the squads of the first day are counted
  // here and attacks show up as squads beyond that number.
  const size_t garrisons = troops.squads.size();
  EXPECT_EQ(garrisons, 8u);  // every enemy location at loyalty 0 is topped up
  ai.DailyUpdate();
  ASSERT_EQ(troops.squads.size(), garrisons + 1);
  const CWorldObjectNPCSquad& attack = *troops.squads.back();
  // One player city: six soldiers; the two newest recruits first, then the
  // oldest, once the back holds a level-2 recruit.
  EXPECT_EQ(attack.GetMembers(), (std::vector<std::string>{"s2l1", "s2l1", "s2l5", "s2l5", "s2l5", "s2l5"}));
  EXPECT_EQ(attack.GetSide(), 2);
  EXPECT_EQ(attack.GetDestination(), map.GetLocations().GetLocation(1));
  EXPECT_FALSE(attack.IsRouteEmpty());
  // Two days bring two recruits and the attack takes six: 42 + 2 - 6 = 38.
  EXPECT_EQ(ai.GetPool().size(), 38u);

  // The next attack follows two days later.
  ai.DailyUpdate();
  EXPECT_EQ(troops.squads.size(), garrisons + 1);
  ai.DailyUpdate();
  EXPECT_EQ(troops.squads.size(), garrisons + 2);
}

TEST_F(WorldAITest, GarrisonsAreToppedUpByLoyaltyAndSlots) {
  auto map = Map({Town(1, 100, 100, 2), Town(2, 300, 100, 2), Town(3, 500, 100, 0)});
  CAITestTroops troops(*map);
  CWorldAI ai(random, *map, troops);
  map->GetLocations().GetLocation(2)->SetLoyalty(100);
  // Five days are more than three slots need, so this also shows that a full garrison stops
  // growing. The location at loyalty 100 gets no garrison at all.
  for (int day = 0; day < 5; ++day) ai.DailyUpdate();
  const CWorldObjectLocation& low = *map->GetLocations().GetLocation(1);
  ASSERT_NE(low.GetGarrison(), nullptr);
  EXPECT_EQ(low.GetGarrison()->GetMemberCount(), 3);  // its defender slots
  EXPECT_EQ(map->GetLocations().GetLocation(2)->GetGarrison(), nullptr);
}

TEST_F(WorldAITest, AttackSizeFollowsThePlayersCitiesAndNeedsATarget) {
  std::vector<Kit::LocationFileEntry> towns;
  for (int32_t i = 1; i <= 5; ++i) towns.push_back(Town(i, 100.0f * static_cast<float>(i), 100, 0));
  auto map = Map(towns);
  CAITestTroops troops(*map);
  CWorldAI ai(random, *map, troops);
  // Calling the attack directly skips the daily conditions, so the size depends on the five player
  // cities alone: 18 soldiers, all taken from the pool.
  ai.LaunchAttack();
  ASSERT_EQ(troops.squads.size(), 1u);
  EXPECT_EQ(troops.squads[0]->GetMemberCount(), 18);
  EXPECT_EQ(ai.GetPool().size(), 42u - 18u);

  // This map has no player city to attack. The recruits still age, 13 + 4 = 17 at the front, and
  // none is spent on a squad without a target.
  auto empty = Map({Town(1, 100, 100, 2)});
  CAITestTroops none(*empty);
  CWorldAI idle(random, *empty, none);
  for (int day = 0; day < 4; ++day) idle.DailyUpdate();
  EXPECT_EQ(none.squads.size(), 1u);  // the garrison only
  EXPECT_EQ(idle.GetPool().front(), 17u);
}

TEST_F(WorldAITest, TargetScoresIncomeAgainstGuardsMercenariesAndDistance) {
  Kit::LocationFileEntry base = Town(9, 500, 500, 2, false);
  base.function = "EnemyBase";
  // Towns 1 and 2 lie 100 to either side of the base and town 3 lies 400 away. All have the same
  // income, so distance alone puts the third behind.
  auto map = Map({Town(1, 400, 500, 0), Town(2, 600, 500, 0), Town(3, 500, 900, 0), base});
  CAITestTroops troops(*map);
  const CWorldAI ai(random, *map, troops);
  EXPECT_EQ(ai.GetHome().x, 500.0f);
  EXPECT_EQ(ai.GetHome().y, 500.0f);
  Logic::KS::CWorldLocations& locations = map->GetLocations();
  for (int32_t number : {1, 2, 3}) locations.GetLocation(number)->SetLoyalty(100);
  // Equal scores: the lower number.
  EXPECT_EQ(ai.ChooseAttackTarget(ai.GetHome(), locations, {}), locations.GetLocation(1));

  // Two militia and a mercenary within 80: 600 - 200 - 500 is below zero.
  CWorldObjectNPCSquad militia(7, nullptr, *map);
  militia.AddMember("a");
  militia.AddMember("b");
  locations.GetLocation(1)->SetGarrison(&militia);
  CWorldObject mercenary(CWorldObject::kTypeMercenary, 1, nullptr);
  // This point is about 76 from town 1 and so inside the radius of 80. The other mercenary is 100
  // from town 2 and does not count against it.
  mercenary.SetPosition({410, 575});
  CWorldObject far(CWorldObject::kTypeMercenary, 2, nullptr);
  far.SetPosition({600, 600});
  EXPECT_EQ(ai.ChooseAttackTarget(ai.GetHome(), locations, {&mercenary, &far}), locations.GetLocation(2));
  // At loyalty 0 these two are no longer worth attacking, and town 1 scores below zero, so no
  // target is left.
  locations.GetLocation(2)->SetLoyalty(0);
  locations.GetLocation(3)->SetLoyalty(0);
  EXPECT_EQ(ai.ChooseAttackTarget(ai.GetHome(), locations, {&mercenary}), nullptr);
  // A target on the origin itself is the nearest there is.
  locations.GetLocation(3)->SetLoyalty(100);
  // The distance is 0 here, which the score must cope with. No mercenaries are passed, so town 1
  // is back at 600 - 200 and is a real rival that town 3 has to beat.
  EXPECT_EQ(ai.ChooseAttackTarget(locations.GetLocation(3)->GetPosition(), locations, {}), locations.GetLocation(3));
}

TEST_F(WorldAITest, PoolRecordRoundTripsAndRefusesTruncation) {
  CWorldMap map("data\\configs\\", "main_", nullptr, nullptr, files);
  CAITestTroops troops(map);
  CWorldAI ai(random, map, troops);
  ai.DailyUpdate();
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(ai.Save(out));
  const std::vector<uint8_t> first(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  // Six bytes of tag and version, four for the count and four for each of the 43 entries.
  ASSERT_EQ(first.size(), 6u + 4u + 4u * 43u);
  CWorldAI copy(random, map, troops);
  // The cuts run from 0 to 185 bytes of 186, so they fall in the header, the count and the
  // entries. The pool of 42 must survive every refusal, and the same object then loads the full
  // record.
  for (size_t cut = 0; cut < first.size(); cut += 5) {
    CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(cut), false, false);
    EXPECT_FALSE(copy.Load(in));
    EXPECT_EQ(copy.GetPool().size(), 42u);
  }
  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  ASSERT_TRUE(copy.Load(in));
  EXPECT_EQ(copy.GetPool(), ai.GetPool());
  CBaseMemoryStreamOut again;
  ASSERT_TRUE(copy.Save(again));
  EXPECT_EQ(std::vector<uint8_t>(again.GetBuffer(), again.GetBuffer() + again.GetPosition()), first);
}

}  // namespace
