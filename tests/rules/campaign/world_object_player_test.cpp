/*
 * Follows mercenaries from hiring through arrival, staying and squad life to a saved record and
 * back. The troop manager owns the players and squads, and its minute update drives arrivals,
 * duties and squad membership, while Update moves the squads. Locations keep a count of the
 * mercenaries staying there, which has to follow each change of position or squad. The fixture
 * supplies the characters and also acts as the source from which a loaded record finds them by
 * name.
 */
#include "rules/campaign/world_object_player.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "tests/rules/campaign/world_character_fixture.h"
#include "tools/world_texts/world_demo_files.h"
#include "tools/world_texts/world_texts_writer.h"

namespace {

using Logic::KS::CCharacterDefinitionMap;
using Logic::KS::CGameTime;
using Logic::KS::CWorldCharacter;
using Logic::KS::CWorldMap;
using Logic::KS::CWorldObjectLocation;
using Logic::KS::CWorldObjectPlayer;
using Logic::KS::CWorldObjectPlayerSquad;
using Logic::KS::CWorldObjectSquad;
using Logic::KS::CWorldTroopManager;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHour = 3600;
constexpr uint32_t kDay = 86400;

// Keeps unlocks in the order they come, repeats included, so a second unlock of the same
// achievement would show.
class CAchievements : public world_character_fixture::CRecordingNetwork {
 public:
  void UnlockAchievement(int32_t achievement) override { unlocked.push_back(achievement); }
  std::vector<int32_t> unlocked;
};

// The demo map with the market (1) made the player's base; the farm (2)
// stays a farm of the player.
class WorldMercenaryTest : public ::testing::Test, public Logic::KS::CTroopCharacters {
 protected:
  // Characters are built with a reference to this catalogue, so it is filled before a test makes
  // its first one.
  WorldMercenaryTest() { world_character_fixture::FillCatalogue(catalogue); }

  static std::string Locations(bool withBase) {
    Kit::LocationFileEntry base;
    base.name = "Base";
    base.number = 1;
    base.sector = 1;
    base.areas = {{180, 180, 260, 240}};
    base.faction = 0;
    base.function = withBase ? "PlayerBase" : "Housing";
    // The farm starts as a copy of the base and so shares its sector and faction. Without a base
    // the first location is mere housing, and new hires have nowhere to arrive.
    Kit::LocationFileEntry farm = base;
    farm.name = "Farm";
    farm.number = 2;
    farm.areas = {{300, 100, 360, 150}};
    farm.function = "Farm";
    return Kit::WriteLocationsFile({base, farm});
  }

  // The locations text is replaced before the map is built from it. A troop manager works on the
  // returned map, so the tests declare the map first and it is destroyed last.
  std::unique_ptr<CWorldMap> Map(bool withBase) {
    files.Put("locations.txt", Locations(withBase));
    return std::make_unique<CWorldMap>("data\\configs\\", "main_", nullptr, nullptr, files);
  }

  // Ids follow the order of creation, from 0. The definition is stored first because the character
  // is built from the stored one. Both lists hold pointers, so references handed out stay good
  // while the lists grow. Only Vip brings an achievement of its own, 7; the others have -1.
  CWorldCharacter& Character(const std::string& name, int32_t perception = 50) {
    auto definition = world_character_fixture::MakeDefinition(name, 0, perception);
    definition->recruitAchievement = name == "Vip" ? 7 : -1;
    definitions.push_back(std::move(definition));
    characters.push_back(std::make_unique<CWorldCharacter>(static_cast<int32_t>(characters.size()), *definitions.back(),
                                                           catalogue, &clock, random, &achievements));
    return *characters.back();
  }

  // Returns the first character of that name, or null when there is none.
  CWorldCharacter* FindCharacter(const std::string& name) const override {
    for (const auto& character : characters) {
      if (character->GetName() == name) return character.get();
    }
    return nullptr;
  }

  CWorldCharacter* FindActiveCharacter(const std::string& name) const override { return FindCharacter(name); }

  // A mercenary already arrived, standing at the point.
  CWorldObjectPlayer& Stationed(CWorldTroopManager& troops, const std::string& name, CMatVector2 point) {
    CWorldObjectPlayer& player = troops.GetOrCreatePlayer(Character(name), CGameTime(0));
    // A new hire is still arriving. Ending that first makes it a staying mercenary, which the
    // location under its position then counts.
    player.StopActivity();
    player.SetPosition(point);
    return player;
  }

  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  Logic::KS::CCatalogue catalogue;
  CGameTime clock{0};
  CBaseRandom random{2};
  CAchievements achievements;
  CCharacterDefinitionMap noNames;
  // Declared before the characters and therefore destroyed after them, as each was built from one
  // of these definitions.
  std::vector<std::unique_ptr<Logic::KS::CCharacterDefinition>> definitions;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
};

TEST_F(WorldMercenaryTest, NewHiresArriveAtTheBaseAtNoonAfterTwelveHours) {
  struct Case {
    uint32_t hired;
    bool withBase;
    uint32_t arrives;  // 0: still waiting after two days
  };
  // Arrival is the first noon at least twelve hours after hiring. Hired at 9:00, the twelve hours
  // end at 21:00, so it is noon of the next day. Hired at midnight, they end exactly at noon,
  // which counts.
  const Case cases[] = {
      {9 * kHour, true, kDay + 12 * kHour},
      {0, true, 12 * kHour},
      {0, false, 0},
  };
  for (const Case& c : cases) {
    auto map = Map(c.withBase);
    CWorldTroopManager troops(random, *map, nullptr, nullptr, noNames);
    CWorldObjectPlayer& player = troops.GetOrCreatePlayer(Character("M" + std::to_string(c.hired)), CGameTime(c.hired));
    EXPECT_EQ(player.GetState(), CWorldObjectPlayer::kStateArriving);
    uint32_t arrived = 0;
    // Walks minute by minute and stops at the first one that ends the arrival. Zero can mark "not
    // arrived", since no case expects an arrival at time 0.
    for (uint32_t t = c.hired; t <= c.hired + 2 * kDay && arrived == 0; t += 60) {
      troops.MinuteUpdate(CGameTime(t));
      if (player.GetState() != CWorldObjectPlayer::kStateArriving) arrived = t;
    }
    EXPECT_EQ(arrived, c.arrives) << c.hired;
    if (arrived == 0) continue;
    // Arrival does more than change the state: the mercenary gets a squad and a position inside
    // the base.
    EXPECT_EQ(player.GetState(), CWorldObjectPlayer::kStateInSquad);
    ASSERT_NE(troops.GetPlayerSquad(player.GetSquadId()), nullptr);
    EXPECT_EQ(troops.GetPlayerSquad(player.GetSquadId())->GetMembers().front(), &player);
    EXPECT_TRUE(map->GetLocations().GetLocation(1)->ContainsPoint(player.GetPosition()));
    // Service counts from the arrival, not from the hiring: hour 36 and not hour 9 in the first
    // case.
    EXPECT_EQ(player.GetServiceStart().GetSeconds(), arrived);
  }
}

TEST_F(WorldMercenaryTest, StationedCountsFollowMercenariesOutsideSquads) {
  auto map = Map(true);
  CWorldTroopManager troops(random, *map, nullptr, nullptr, noNames);
  CWorldObjectLocation& base = *map->GetLocations().GetLocation(1);
  CWorldObjectLocation& farm = *map->GetLocations().GetLocation(2);
  CWorldObjectPlayer& player = Stationed(troops, "A", base.GetPosition());
  EXPECT_EQ(base.GetStationedCount(), 1);
  // A move takes the mercenary off one location's count and puts it on the other's.
  player.SetPosition(farm.GetPosition());
  EXPECT_EQ(base.GetStationedCount(), 0);
  EXPECT_EQ(farm.GetStationedCount(), 1);

  CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
  ASSERT_TRUE(squad.AddMember(player));
  // The position is still the farm, but a squad member is not counted, and moving it to the base
  // below changes no count either.
  EXPECT_EQ(farm.GetStationedCount(), 0);
  player.SetPosition(base.GetPosition());
  EXPECT_EQ(base.GetStationedCount(), 0);
  // Stopping takes the mercenary out of the squad, and it is counted where it stands.
  player.StopActivity();
  EXPECT_EQ(base.GetStationedCount(), 1);

  // A patient whose wounds have healed and a doctor without a field kit go
  // back to staying.
  for (const int32_t duty : {CWorldObjectPlayer::kStatePatient, CWorldObjectPlayer::kStateDoctor}) {
    player.SetState(duty);
    troops.MinuteUpdate(CGameTime(60));
    EXPECT_EQ(player.GetState(), CWorldObjectPlayer::kStateStaying) << duty;
  }
  // This takes a place in the list, starting at 0, while removal goes by id, and ids start at 1.
  EXPECT_EQ(troops.GetPlayer(0), &player);
  troops.RemovePlayer(player.GetId());
  EXPECT_EQ(base.GetStationedCount(), 0);
  EXPECT_EQ(troops.GetPlayerCount(), 0);
}

TEST_F(WorldMercenaryTest, HiringUnlocksAchievementsOnce) {
  auto map = Map(true);
  CWorldTroopManager troops(random, *map, nullptr, &achievements, noNames);
  CWorldCharacter& vip = Character("Vip");
  CWorldObjectPlayer& first = troops.GetOrCreatePlayer(vip, CGameTime(0));
  // Asking again for a hired character returns the same player and counts as no new hire.
  EXPECT_EQ(&troops.GetOrCreatePlayer(vip, CGameTime(5)), &first);
  for (int32_t i = 0; i < 4; ++i) troops.GetOrCreatePlayer(Character("H" + std::to_string(i)), CGameTime(0));
  EXPECT_EQ(achievements.unlocked, std::vector<int32_t>{7});
  // Vip, four others and this one make six, and the sixth hire unlocks 19.
  troops.GetOrCreatePlayer(Character("Sixth"), CGameTime(0));
  EXPECT_EQ(achievements.unlocked, (std::vector<int32_t>{7, 19}));
  EXPECT_EQ(troops.GetHireCount(), 6);
  EXPECT_EQ(troops.FindPlayerById(6)->GetCharacter().GetName(), "Sixth");
  EXPECT_TRUE(troops.HasPlayerFor("Vip"));
  EXPECT_FALSE(troops.HasPlayerFor("Nobody"));
}

TEST_F(WorldMercenaryTest, SquadsHoldSixMergeWhenTheyFitAndSetSpeedAndSight) {
  auto map = Map(true);
  CWorldTroopManager troops(random, *map, nullptr, nullptr, noNames);
  const CMatVector2 point = map->GetLocations().GetLocation(1)->GetPosition();
  CWorldObjectPlayerSquad& four = troops.GetFreePlayerSquad();
  for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(four.AddMember(Stationed(troops, "F" + std::to_string(i), point)));
  // The first squad has members by now, so a free squad must be another one.
  CWorldObjectPlayerSquad& three = troops.GetFreePlayerSquad();
  EXPECT_NE(&three, &four);
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(three.AddMember(Stationed(troops, "T" + std::to_string(i), point)));

  // Meeting a squad they do not fit into: the destination is dropped.
  ASSERT_TRUE(three.SetDestination(&four, 1, 0));
  // Both squads stand at the same point, so they meet at once. 4 + 3 is more than six, and nobody
  // changes squad, not even the two who would fit.
  for (int32_t i = 0; i < 3; ++i) troops.Update(60.0f);  // sets off, then arrives
  EXPECT_EQ(three.GetMemberCount(), 3);
  EXPECT_EQ(three.GetDestination(), nullptr);

  // With one member fewer, 3 + 3 fits exactly, and the next meeting merges the squads. The second
  // removal finds nobody and says so.
  CWorldObjectPlayer& leaving = *four.GetMembers().back();
  ASSERT_TRUE(four.RemoveMember(leaving));
  EXPECT_FALSE(four.RemoveMember(leaving));
  ASSERT_TRUE(three.SetDestination(&four, 1, 0));
  for (int32_t i = 0; i < 3; ++i) troops.Update(60.0f);  // sets off, then arrives
  EXPECT_EQ(three.GetMemberCount(), 0);
  EXPECT_EQ(four.GetMemberCount(), 6);
  // The squad that gave its members away stays as an empty one that cannot be seen.
  EXPECT_EQ(three.GetVisibility(), 0.0f);
  EXPECT_FALSE(four.AddMember(leaving));  // a seventh
  EXPECT_TRUE(four.HasMemberNamed("T2"));

  // A member that left on its own is dropped at the minute update, which
  // sets sight from the best perception: 50 x 1.2.
  leaving.JoinSquad(1);
  // This changes only the mercenary. The squad still lists six until the minute update compares
  // its list with its members.
  four.GetMembers().front()->StopActivity();
  troops.MinuteUpdate(CGameTime(60));
  EXPECT_EQ(four.GetMemberCount(), 5);
  EXPECT_FLOAT_EQ(four.GetPerception()->GetSightRadius(), 60.0f);
  EXPECT_FLOAT_EQ(four.GetSpeed(), CWorldObjectSquad::kStartSpeed);
}

TEST_F(WorldMercenaryTest, RecordRoundTripsAndRefusesTruncationAndUnknownCharacters) {
  auto map = Map(true);
  CWorldTroopManager troops(random, *map, nullptr, nullptr, noNames);
  const CMatVector2 point = map->GetLocations().GetLocation(1)->GetPosition();
  CWorldObjectPlayerSquad& squad = troops.GetFreePlayerSquad();
  // Ids run from 1 in the order of hiring: S0 to S2 are 1 to 3, Alone is 4 and New is 5.
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(squad.AddMember(Stationed(troops, "S" + std::to_string(i), point)));
  Stationed(troops, "Alone", map->GetLocations().GetLocation(2)->GetPosition());
  troops.GetOrCreatePlayer(Character("New"), CGameTime(77));
  ASSERT_TRUE(squad.SetDestination(map->GetLocations().GetLocation(2), 1, 0));
  troops.Update(60.0f);

  CBaseMemoryStreamOut out;
  ASSERT_TRUE(troops.Save(out));
  const Bytes first(out.GetBuffer(), out.GetBuffer() + out.GetPosition());

  // The copy gets a map of its own, so a destination found after loading must be a location of
  // that map, not a pointer into the first one.
  auto other = Map(true);
  CWorldTroopManager copy(random, *other, nullptr, nullptr, noNames, CWorldTroopManager::CFromSave{});
  {
    // Without the world's characters the mercenaries cannot come back.
    CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
    EXPECT_FALSE(copy.Load(in));
  }
  copy.SetCharacterSource(this);
  // Tries each length short of the whole record. A refused load must leave no mercenaries behind,
  // not even those read in full before the cut.
  for (size_t cut = 0; cut < first.size(); ++cut) {
    CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(cut), false, false);
    ASSERT_FALSE(copy.Load(in)) << cut;
    ASSERT_EQ(copy.GetPlayerCount(), 0);
  }
  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  ASSERT_TRUE(copy.Load(in));
  CBaseMemoryStreamOut again;
  ASSERT_TRUE(copy.Save(again));
  EXPECT_EQ(Bytes(again.GetBuffer(), again.GetBuffer() + again.GetPosition()), first);
  EXPECT_EQ(copy.GetPlayerSquad(0)->GetMemberCount(), 3);
  EXPECT_EQ(copy.GetPlayerSquad(0)->GetDestination(), other->GetLocations().GetLocation(2));
  // Only the troop record was loaded into this map, so the count was rebuilt from it: Alone stays
  // at the farm, and the squad on its way there does not count.
  EXPECT_EQ(other->GetLocations().GetLocation(2)->GetStationedCount(), 1);
  EXPECT_EQ(copy.FindPlayerById(5)->GetState(), CWorldObjectPlayer::kStateArriving);

  // A squad listing a mercenary that is gone loads without it: the first
  // member id follows the header, the hire count, the mercenaries and the
  // two counts.
  size_t offset = 6 + 4 + 4;
  for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
    CBaseMemoryStreamOut record;
    ASSERT_TRUE(troops.GetPlayer(i)->Save(record));
    // Saving each mercenary separately gives the size of its record. In the file the name comes
    // with it, plus 4 and 8 further bytes, so S0 takes 4 + 2 + 8 and its record.
    offset += 4 + troops.GetPlayer(i)->GetCharacter().GetName().size() + 8 + record.GetPosition();
  }
  offset += 4 + 4;
  Bytes gone = first;
  // Proves the computed offset before the byte is changed: it must hold 1, the id of S0. A change
  // in the record's layout stops the test here.
  ASSERT_EQ(gone[offset], 1);
  // No mercenary has the id 99, as the ids end at 5.
  gone[offset] = 99;
  CBaseMemoryStreamIn patched(gone.data(), static_cast<uint32_t>(gone.size()), false, false);
  // The copy already holds the first record. Two members show that loading replaces the squad's
  // list instead of adding to it.
  ASSERT_TRUE(copy.Load(patched));
  EXPECT_EQ(copy.GetPlayerSquad(0)->GetMemberCount(), 2);
  EXPECT_FALSE(copy.GetPlayerSquad(0)->HasMemberNamed("S0"));
}

}  // namespace
