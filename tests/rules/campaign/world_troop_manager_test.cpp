#include "rules/campaign/world_troop_manager.h"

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

namespace {

using Logic::KS::CCharacterDefinition;
using Logic::KS::CCharacterDefinitionMap;
using Logic::KS::CWorldMap;
using Logic::KS::CWorldObjectLocation;
using Logic::KS::CWorldObjectNPCSquad;
using Logic::KS::CWorldObjectSquad;
using Logic::KS::CWorldTroopManager;
using Bytes = std::vector<uint8_t>;

Bytes SaveTroops(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(object.Save(out));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

bool LoadTroops(Logic::KS::CFileObject& object, const Bytes& bytes, size_t size) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(size), false, false);
  return object.Load(in);
}

// The demo map: the road block (3), the mine (4) and the square (5) belong
// to side 2 with 4, 5 and 8 defender slots and 3, 5 and 7 starting
// defenders; so do the fort (7), Brightwater (8), Ferren (9), the pass (10)
// and the oasis (11), with 8, 7, 7, 4 and 3 starting defenders; the market
// (1) is the player's city.
class WorldTroopsTest : public ::testing::Test {
 protected:
  WorldTroopsTest() {
    // Two names per side 1-3 and level 1-5, and some that are not filed.
    for (int32_t side = 0; side <= 5; ++side) {
      for (int32_t level = 0; level <= 6; ++level) {
        for (int32_t n = 0; n < 2; ++n) {
          const std::string name = "d" + std::to_string(side) + std::to_string(level) + std::to_string(n);
          auto definition = std::make_unique<CCharacterDefinition>(name, side);
          definition->level = level;
          definitions[name] = std::move(definition);
        }
      }
    }
  }

  // Manager updates of a minute until the squad is neither idle nor
  // travelling.
  static void TravelUntilStopped(CWorldTroopManager& troops, const CWorldObjectSquad& squad) {
    for (int32_t minute = 0; minute < 2000; ++minute) {
      troops.Update(60.0f);
      if (squad.GetState() != CWorldObjectSquad::kStateTravelling &&
          squad.GetState() != CWorldObjectSquad::kStateIdle) {
        return;
      }
    }
  }

  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  CCharacterDefinitionMap definitions;
  CBaseRandom random{5};
  CWorldMap map{"data\\configs\\", "main_", nullptr, nullptr, files};
};

TEST_F(WorldTroopsTest, NameListsAndDrawsBySideAndLevel) {
  CWorldTroopManager troops(random, map, nullptr, nullptr, definitions, CWorldTroopManager::CFromSave{});
  EXPECT_EQ(troops.GetNameList(6 * 2 + 1), (std::vector<std::string>{"d130", "d131"}));
  for (size_t list = 0; list < CWorldTroopManager::kNameListCount; ++list) {
    const size_t side = list % 6;
    EXPECT_EQ(troops.GetNameList(list).size(), side >= 1 && side <= 3 ? 2u : 0u) << list;
  }
  CBaseRandom expected(5);
  // Side 0 draws from side 1; levels outside 1-5 and sides without names
  // give the empty name and draw nothing.
  EXPECT_EQ(troops.RandomDefinitionName(0, 3), "d13" + std::to_string(expected.NextBelow(2)));
  EXPECT_EQ(troops.RandomDefinitionName(2, 6), "");
  EXPECT_EQ(troops.RandomDefinitionName(4, 1), "");
  EXPECT_EQ(troops.RandomDefinitionName(-1, 1), "");
  EXPECT_EQ(troops.RandomDefinitionName(3, 5), "d35" + std::to_string(expected.NextBelow(2)));
}

TEST_F(WorldTroopsTest, NewCampaignGarrisonsAndFreeSquads) {
  CWorldTroopManager troops(random, map, nullptr, nullptr, definitions);
  ASSERT_EQ(troops.GetNPCSquadCount(), 8);
  const CWorldObjectLocation& block = *map.GetLocations().GetLocation(3);
  const CWorldObjectLocation& mine = *map.GetLocations().GetLocation(4);
  EXPECT_EQ(&block.GetGarrison()->GetWorldObject(), troops.GetNPCSquad(0));
  EXPECT_EQ(&mine.GetGarrison()->GetWorldObject(), troops.GetNPCSquad(1));
  EXPECT_EQ(troops.GetNPCSquad(0)->GetMemberCount(), 3);
  EXPECT_EQ(troops.GetNPCSquad(1)->GetMemberCount(), 5);
  EXPECT_EQ(troops.GetNPCSquad(1)->GetSide(), 2);
  EXPECT_EQ(troops.GetNPCSquad(1)->GetMembers()[4].substr(0, 3), "d23");
  EXPECT_EQ(troops.GetNPCSquad(2)->GetMemberCount(), 7);
  EXPECT_EQ(troops.GetNPCSquad(3)->GetMemberCount(), 8);
  EXPECT_EQ(troops.GetNPCSquad(8), nullptr);
  EXPECT_EQ(troops.GetNPCSquad(-1), nullptr);

  CWorldObjectNPCSquad& free = troops.GetFreeNPCSquad();
  EXPECT_EQ(free.GetId(), 8);
  EXPECT_EQ(&troops.GetFreeNPCSquad(), &free);  // still without members
  free.AddMember("x");
  EXPECT_EQ(troops.GetFreeNPCSquad().GetId(), 9);
}

TEST_F(WorldTroopsTest, ArrivingAtAnOwnLocationTakesOverTheGarrisonAndSendsTheRestOn) {
  CWorldTroopManager troops(random, map, nullptr, nullptr, definitions);
  CWorldObjectLocation& mine = *map.GetLocations().GetLocation(4);
  CWorldObjectNPCSquad& squad = troops.GetFreeNPCSquad();
  for (int32_t i = 1; i <= 8; ++i) squad.AddMember("q" + std::to_string(i));
  squad.SetSide(2);
  squad.SetPosition({mine.GetPosition().x, mine.GetPosition().y - 120.0f});
  ASSERT_TRUE(squad.SetDestination(&mine, 1, 0));
  const std::vector<std::string> guards = troops.GetNPCSquad(1)->GetMembers();
  // A loyal market earns enough to be worth attacking.
  map.GetLocations().GetLocation(1)->SetLoyalty(100);

  TravelUntilStopped(troops, squad);
  ASSERT_EQ(squad.GetState(), CWorldObjectSquad::kStateArrived);
  // The old garrison joined the squad; the first eight names split off and
  // march on the player's richest town; five stay as the garrison.
  ASSERT_EQ(&mine.GetGarrison()->GetWorldObject(), &squad);
  EXPECT_EQ(squad.GetMembers(), guards);
  EXPECT_EQ(squad.GetDestination(), nullptr);
  EXPECT_TRUE(squad.IsRouteEmpty());
  // The emptied old garrison is the first free squad.
  const CWorldObjectNPCSquad* sent = troops.GetNPCSquad(1);
  ASSERT_EQ(sent->GetMemberCount(), 8);
  EXPECT_EQ(sent->GetMembers().front(), "q1");
  EXPECT_EQ(sent->GetSide(), 2);
  ASSERT_NE(sent->GetDestination(), nullptr);
  EXPECT_EQ(sent->GetDestination(), map.GetLocations().GetLocation(1));

  // Without a target worth attacking the split-off squad is disbanded.
  map.GetLocations().GetLocation(1)->SetLoyalty(0);
  CWorldObjectNPCSquad& second = troops.GetFreeNPCSquad();
  for (int32_t i = 1; i <= 7; ++i) second.AddMember("r" + std::to_string(i));
  second.SetSide(2);
  second.SetPosition({mine.GetPosition().x, mine.GetPosition().y - 60.0f});
  ASSERT_TRUE(second.SetDestination(&mine, 1, 0));
  TravelUntilStopped(troops, second);
  EXPECT_EQ(&mine.GetGarrison()->GetWorldObject(), &second);
  int32_t members = 0;
  for (int32_t i = 0; i < troops.GetNPCSquadCount(); ++i) members += troops.GetNPCSquad(i)->GetMemberCount();
  // The starting garrisons of the other locations (3, 7, 8, 7, 7, 4, 3)
  // besides the mine's five, and the eight sent on.
  EXPECT_EQ(members, 3 + 5 + 7 + 8 + 7 + 7 + 4 + 3 + 8);

  // A squad of another side only arrives.
  CWorldObjectNPCSquad& militia = troops.GetFreeNPCSquad();
  militia.AddMember("m");
  militia.SetSide(1);
  militia.SetPosition({mine.GetPosition().x, mine.GetPosition().y - 60.0f});
  ASSERT_TRUE(militia.SetDestination(&mine, 1, 0));
  TravelUntilStopped(troops, militia);
  EXPECT_EQ(militia.GetState(), CWorldObjectSquad::kStateArrived);
  EXPECT_EQ(&mine.GetGarrison()->GetWorldObject(), &second);
}

TEST_F(WorldTroopsTest, GarrisonsTrainDailyByLevelAndDraws) {
  CWorldTroopManager troops(random, map, nullptr, nullptr, definitions);
  CWorldObjectNPCSquad& garrison = *troops.GetNPCSquad(1);
  garrison.ReplaceMembers({"d210", "d250", "unknown"});
  // Replay the draws: level 1 draws below 3 and is replaced by a level-2
  // name on 0; level 5 draws below 7 and keeps its name as there is no
  // level 6; an unknown name counts as level 1.
  random = CBaseRandom(11);
  CBaseRandom expected(11);
  std::vector<std::string> want;
  for (const auto& member : {std::pair<std::string, uint32_t>{"d210", 3}, {"d250", 7}, {"unknown", 3}}) {
    if (expected.NextBelow(member.second) != 0 || member.second == 7) {
      want.push_back(member.first);
    } else {
      want.push_back("d22" + std::to_string(expected.NextBelow(2)));
    }
  }
  ASSERT_NE(want.front(), "d210");  // the seed promotes the recruit
  troops.TrainGarrison(garrison);
  EXPECT_EQ(garrison.GetMembers(), want);
}

TEST_F(WorldTroopsTest, RecordRoundTripsRefusesTruncationAndRestoresGarrisons) {
  CWorldTroopManager troops(random, map, nullptr, nullptr, definitions);
  CWorldObjectNPCSquad& squad = troops.GetFreeNPCSquad();
  squad.AddMember("t1");
  squad.SetSide(2);
  squad.SetPosition({600.0f, 250.0f});
  ASSERT_TRUE(squad.SetDestination(map.GetLocations().GetLocation(1), 1, 0));
  troops.Update(60.0f);
  const Bytes first = SaveTroops(troops);

  // A second map, so that the copy's garrisons are its own.
  CWorldMap other("data\\configs\\", "main_", nullptr, nullptr, files);
  CBaseRandom otherRandom(9);
  CWorldTroopManager copy(otherRandom, other, nullptr, nullptr, definitions);
  copy.GetFreeNPCSquad().AddMember("held");
  const Bytes before = SaveTroops(copy);
  for (size_t cut = 0; cut < first.size(); ++cut) {
    ASSERT_FALSE(LoadTroops(copy, first, cut)) << "cut at " << cut;
    ASSERT_EQ(SaveTroops(copy), before) << "cut at " << cut;
  }
  ASSERT_TRUE(LoadTroops(copy, first, first.size()));
  EXPECT_EQ(SaveTroops(copy), first);
  ASSERT_EQ(copy.GetNPCSquadCount(), 9);
  EXPECT_EQ(&other.GetLocations().GetLocation(4)->GetGarrison()->GetWorldObject(), copy.GetNPCSquad(1));
  EXPECT_EQ(copy.GetNPCSquad(1)->GetMembers(), troops.GetNPCSquad(1)->GetMembers());
  EXPECT_EQ(copy.GetNPCSquad(8)->GetDestination(), other.GetLocations().GetLocation(1));

  // Mercenaries or player squads in the record are refused.
  Bytes hired = first;
  hired[6 + 4] = 1;
  EXPECT_FALSE(LoadTroops(copy, hired, hired.size()));
  EXPECT_EQ(SaveTroops(copy), first);
}

}  // namespace
