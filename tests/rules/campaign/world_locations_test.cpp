/*
 * Checks how campaign locations are read from text, looked up, owned, garrisoned and saved. Many
 * tests build the location text by hand or with the kit's writer, read it through CWorldLogs, then
 * drive the resulting locations and compare them with worked numbers. The locations post owner
 * changes to the event log and statistics inside CWorldLogs, so that struct has to outlive the set
 * read through it. CTestGarrison and CTestTroops stand in for squads and note what a location asks
 * of them. The record tests pass bytes through memory streams and expect a refused load to leave
 * its target untouched.
 */
#include "rules/campaign/world_locations.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_object.h"
#include "rules/campaign/world_object_location.h"
#include "tests/rules/campaign/finances_fixture.h"
#include "tools/world_texts/world_texts_writer.h"

namespace {

using Logic::KS::CFileObject;
using Logic::KS::CGameTime;
using Logic::KS::CLocationFileIssue;
using Logic::KS::CLocationGarrison;
using Logic::KS::CWorldLocations;
using Logic::KS::CWorldObject;
using Logic::KS::CWorldObjectLocation;
using Logic::KS::CWorldPerception;
using Bytes = std::vector<uint8_t>;

// Copies the written part of the stream, up to its position, into a vector that outlives the
// stream. A failed save is noted as a test failure, but the bytes written so far are still
// returned.
Bytes SaveBytes(CFileObject& object) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(object.Save(out));
  return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// Hands back the result of Load instead of expecting success, so the same helper serves tests of
// refused records.
bool LoadBytes(CFileObject& object, const Bytes& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return object.Load(in);
}

// The world's logs and achievement door, as the locations post to them.
struct CWorldLogs {
  // Members are built in this order, and events takes clock and messages while messages takes
  // random, so each must stay declared before its user.
  CGameTime clock{5000};
  CBaseRandom random{1};
  FinancesFixture::CRecordingStatistics statistics;
  Logic::KS::CWorldCommunication messages{nullptr, random};
  Logic::KS::CWorldEventLog events{clock, messages};

  CWorldLocations Read(const std::string& text, std::vector<CLocationFileIssue>* issues = nullptr) {
    return CWorldLocations(text, &events, &statistics, issues);
  }
};

// The sector is the number divided by ten in whole numbers: 14 lands in sector 1, while 1 to 9
// land in sector 0. Sector lookups below depend on this. The entry belongs to side 2 unless a test
// says otherwise.
Kit::LocationFileEntry Place(const std::string& name, int32_t number, std::array<float, 4> area, bool city = false,
                             const std::string& function = "Housing", int32_t faction = 2) {
  Kit::LocationFileEntry entry;
  entry.name = name;
  entry.number = number;
  entry.sector = number / 10;
  entry.areas = {area};
  entry.city = city;
  entry.function = function;
  entry.faction = faction;
  return entry;
}

// A garrison kept as a plain list of names. The order of names is kept so that tests can see which
// end was trimmed, and steps counts how often the location ran it.
class CTestGarrison : public CLocationGarrison {
 public:
  CWorldObject object{CWorldObject::kTypeComputerSquad, 4, nullptr};
  std::vector<std::string> members;
  int32_t steps = 0;

  CWorldObject& GetWorldObject() override { return object; }
  int32_t GetMemberCount() const override { return static_cast<int32_t>(members.size()); }
  bool AddMember(const std::string& name) override {
    members.push_back(name);
    return true;
  }
  void RemoveFirstMembers(size_t count) override {
    // The count is limited to the list size, because erasing past the end would be undefined. A
    // larger count simply empties the list.
    members.erase(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(std::min(count, members.size())));
  }
  void RunGarrisonStep(Logic::KS::CWorld*) override { ++steps; }
};

class CTestTroops : public Logic::KS::CGarrisonSource {
 public:
  CTestGarrison squad;
  // Side and rank of each request in order, including requests that were answered with an empty
  // name.
  std::vector<std::pair<int32_t, int32_t>> draws;
  CLocationGarrison& CreateComputerSquad() override { return squad; }
  std::string DrawTemplateName(int32_t side, int32_t rank) override {
    draws.emplace_back(side, rank);
    // Rank 3 has no template here, so a test can show that an empty name is drawn but adds no
    // member.
    return rank == 3 ? std::string() : "rank" + std::to_string(rank);
  }
};

TEST(WorldLocationsText, ReadsEntriesWithTheirDefaultsAndReportsMalformedOnes) {
  CWorldLogs logs;
  std::vector<CLocationFileIssue> issues;
  const std::string text =
      "// header\n"
      "Location('Quarry', 7, 12) { Area 0 0 10 5 Function mine Faction 1 City }\n"
      "Location(\"Bare\", 8, 3)\n"
      "Location(\"Own\", 9, 3) { Faction }\n"
      "Bogus line here\n"
      "Location \"no bracket\"\n"
      "Location(\"Full\", 11, 4) {\n"
      "  Income 300 MilSlots 6 DefSlots 5 Defenders 1 2 3 4 5\n"
      "  ConquestAchievement 3 Description 70000 Picture 2 1 3\n"
      "  Wobble Function Nowhere\n"
      "}\n"
      "Location(\"Twin\", 7, 1) { Function Farm }\n";
  CWorldLocations locations = logs.Read(text, &issues);

  // Five entries are well formed, but two share number 7, which leaves 7, 8, 9 and 11. The bogus
  // line and the one without a bracket add nothing.
  ASSERT_EQ(locations.GetLocations().size(), 4u);
  const CWorldObjectLocation* quarry = locations.GetLocation(7);
  ASSERT_NE(quarry, nullptr);
  // The later entry of number 7 took the place of the first.
  EXPECT_EQ(quarry->GetName(), "Twin");
  EXPECT_EQ(quarry->GetFunction(), 11);

  const CWorldObjectLocation* bare = locations.GetLocation(8);
  ASSERT_NE(bare, nullptr);
  // An entry without a block still becomes a location and takes the defaults: side 2, function 1,
  // no areas and achievement 52.
  EXPECT_EQ(bare->GetSide(), 2);
  EXPECT_EQ(bare->GetFunction(), 1);
  EXPECT_TRUE(bare->GetAreas().empty());
  EXPECT_EQ(bare->GetConquestAchievement(), 52);
  EXPECT_EQ(bare->GetSectorNumber(), 3);
  EXPECT_FALSE(bare->IsKnown());

  const CWorldObjectLocation* own = locations.GetLocation(9);
  ASSERT_NE(own, nullptr);
  // Faction with no value after it reads as side 0, unlike a missing Faction, which gives side 2.
  // A location of side 0 starts out known.
  EXPECT_EQ(own->GetSide(), 0);
  EXPECT_TRUE(own->IsKnown());

  const CWorldObjectLocation* full = locations.GetLocation(11);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->GetIncome(), 300u);
  EXPECT_EQ(full->GetMilitiaSlots(), 6u);
  EXPECT_EQ(full->GetDefenderSlots(), 5u);
  EXPECT_EQ(full->GetDefenders(), (std::array<uint32_t, 5>{1, 2, 3, 4, 5}));
  // The text counts achievements from 1 and the location from 0, so 3 becomes 2.
  EXPECT_EQ(full->GetConquestAchievement(), 2);
  // The description keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(full->GetDescription(), static_cast<int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(full->GetPicture(), 2);
  // The picture's second and third numbers are column and row of a cell 256 wide and 128 high.
  // Column 1 and row 3 give left 256 and top 384, then right 512 and bottom 512.
  EXPECT_EQ(full->GetPictureCell(), (std::array<int16_t, 4>{256, 384, 512, 512}));
  // An unknown function name gives -1, not the default of 1 that a missing Function gets.
  EXPECT_EQ(full->GetFunction(), -1);

  std::vector<int32_t> lines;
  for (const CLocationFileIssue& issue : issues) lines.push_back(issue.line);
  EXPECT_EQ(lines, (std::vector<int32_t>{3, 5, 6, 6, 10, 10}));
}

TEST(WorldLocationsText, CountsBeyondWhatALocationCanHoldAreNotedAndLimited) {
  CWorldLogs logs;
  std::vector<CLocationFileIssue> issues;
  // "-1" reads as 4294967295.
  CWorldLocations locations = logs.Read(
      "Location(\"Post\", 1, 1) {\n"
      "  MilSlots 1000 DefSlots -1\n"
      "  Defenders -1 1001 3 0 0\n"
      "}\n",
      &issues);
  const CWorldObjectLocation* post = locations.GetLocation(1);
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->GetMilitiaSlots(), 1000u);
  // Counts stop at 1000. MilSlots sits exactly on the limit and is not noted, while -1 wraps to a
  // huge unsigned number and is cut back.
  EXPECT_EQ(post->GetDefenderSlots(), 1000u);
  EXPECT_EQ(post->GetDefenders(), (std::array<uint32_t, 5>{1000, 1000, 3, 0, 0}));
  std::vector<int32_t> lines;
  for (const CLocationFileIssue& issue : issues) lines.push_back(issue.line);
  EXPECT_EQ(lines, (std::vector<int32_t>{2, 3, 3}));

  CTestTroops troops;
  // Carries the limited counts into a location that can be changed, as the one read above is held
  // through a const pointer. The null pointers leave it without an event log or statistics.
  CWorldObjectLocation copy(2, 0, {}, "c", false, 1, 0, post->GetMilitiaSlots(), post->GetDefenderSlots(),
                            post->GetDefenders(), 52, nullptr, nullptr);
  copy.CreateGarrison(troops);
  // Each defender costs one draw: 1000 + 1000 + 3. Rank 3 yields empty names, so 2000 names are
  // left, and the squad still ends with no more than the 1000 defender slots. Without the limits,
  // -1 would ask for over four thousand million draws.
  EXPECT_EQ(troops.draws.size(), 2003u);
  EXPECT_EQ(troops.squad.members.size(), 1000u);
}

TEST(WorldLocationsText, FirstEntryOfTheEdgeCaseReadsAsWritten) {
  CWorldLogs logs;
  // Single quotes and a block on the same line are accepted. This is the Quarry entry that the
  // later Twin replaces in the first test, so its values are checked here on their own.
  CWorldLocations locations = logs.Read("Location('Quarry', 7, 12) { Area 0 0 10 5 Function Mine Faction 1 City }");
  const CWorldObjectLocation* quarry = locations.GetLocation(7);
  ASSERT_NE(quarry, nullptr);
  EXPECT_TRUE(quarry->IsCity());
  EXPECT_EQ(quarry->GetSectorNumber(), 12);
  EXPECT_EQ(quarry->GetSide(), 1);
  EXPECT_EQ(quarry->GetFunction(), 13);
  ASSERT_EQ(quarry->GetAreas().size(), 1u);
  EXPECT_EQ(quarry->GetAreas()[0], (CWorldObjectLocation::CArea{0, 0, 10, 5}));
  // The position is the middle of the area: (0 + 10) / 2 = 5 and (0 + 5) / 2 = 2.5.
  EXPECT_EQ(quarry->GetPosition().x, 5.0f);
  EXPECT_EQ(quarry->GetPosition().y, 2.5f);
}

// Ties the kit's writer to the game's reader: a keyword or number format changed on one side alone
// shows up here as an issue or a differing value.
TEST(WorldLocationsText, KitWriterTextReadsBack) {
  CWorldLogs logs;
  Kit::LocationFileEntry town = Place("Town North", 3, {0.5f, 1.25f, 100.0f, 80.0f}, true, "HideOut", 0);
  town.income = 900;
  town.defenders = {2, 0, 1, 0, 0};
  town.conquestAchievement = 5;
  std::vector<CLocationFileIssue> issues;
  CWorldLocations locations = logs.Read(Kit::WriteLocationsFile({town}), &issues);
  EXPECT_TRUE(issues.empty());
  const CWorldObjectLocation* read = locations.GetLocation(3);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName(), town.name);
  EXPECT_EQ(read->GetAreas()[0], town.areas[0]);
  EXPECT_EQ(read->GetFunction(), 14);
  EXPECT_EQ(read->GetIncome(), 900u);
  EXPECT_EQ(read->GetDefenders(), town.defenders);
  // The written 5 is counted from 1, so it reads back as 4.
  EXPECT_EQ(read->GetConquestAchievement(), 4);
}

TEST(WorldLocations, LookupsByPointNearnessRadiusAndOwner) {
  CWorldLogs logs;
  // B and C cover the same ground on purpose, to show how ties are settled. D is the one entry
  // whose number puts it in sector 1.
  CWorldLocations locations = logs.Read(Kit::WriteLocationsFile({
      Place("A", 1, {0, 0, 10, 10}, false, "Farm", 0),
      Place("B", 2, {20, 0, 30, 10}, true, "Bar", 0),
      Place("C", 3, {20, 0, 30, 10}, false, "Farm", 1),
      Place("D", 14, {100, 100, 110, 110}, true, "Mine", 0),
  }));
  struct CPointCase {
    CMatVector2 point;
    int32_t at;  // -1 for none
  };
  // An area includes its lower edges but not its upper ones, so (0, 0) is in A while (10, 5) and
  // (5, 10) are outside. At (20, 0) both B and C match and the lower number wins.
  const CPointCase cases[] = {
      {{0, 0}, 1}, {{9.9f, 9.9f}, 1}, {{10, 5}, -1}, {{5, 10}, -1}, {{20, 0}, 2}, {{50, 50}, -1},
  };
  for (const CPointCase& c : cases) {
    const CWorldObjectLocation* at = locations.GetLocationAt(c.point);
    EXPECT_EQ(at == nullptr ? -1 : at->GetId(), c.at) << c.point.x << "," << c.point.y;
  }
  // The point is 3 units from A's edge and 7 from B's.
  EXPECT_EQ(locations.FindNearestLocation({13, 5}, false)->GetId(), 1);
  EXPECT_EQ(locations.FindNearestLocation({25, 5}, false)->GetId(), 2);  // a tie: the lower number
  // With true, the search keeps to cities, so A is passed over although the point lies in it. If
  // there is no city the result is null, as the next check shows.
  EXPECT_EQ(locations.FindNearestLocation({0, 0}, true)->GetId(), 2);
  EXPECT_EQ(logs.Read("Location('x', 1, 1) {}").FindNearestLocation({0, 0}, true), nullptr);

  std::vector<int32_t> near;
  for (const CWorldObjectLocation* location : locations.GetLocationsInRadius({5, 5}, 20.0f)) {
    near.push_back(location->GetId());
  }
  // B and C start at x = 20, which is 15 from the point. D's nearest corner is about 134 away.
  EXPECT_EQ(near, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(locations.GetLocationsInSector(1).size(), 1u);
  EXPECT_EQ(locations.GetLocationsInSector(0).size(), 3u);
  // B and D. C shares B's ground but is neither a city nor of side 0.
  EXPECT_EQ(locations.CountCityLocations(0), 2);
  // Function 11 is Farm. A counts, while C is a farm of side 1.
  EXPECT_EQ(locations.CountLocations(0, 11), 1);
  EXPECT_EQ(locations.CountLocations(0, CWorldLocations::kAnyFunction), 3);
  EXPECT_EQ(locations.CountLocations(1, CWorldLocations::kAnyFunction), 1);
}

TEST(WorldObjectLocation, MeasuresFromItsNearestAreaAndSeesByKind) {
  CWorldObjectLocation wide(1, 0, {{0, 0, 10, 10}, {1000, 0, 1010, 10}}, "w", false, 1, 0, 0, 0, {}, 52, nullptr,
                            nullptr);
  // The second area ends at x = 1010, so 1013 is 3 away. Measuring from the first area would give
  // about 1003.
  EXPECT_FLOAT_EQ(wide.GetDistance({1013, 5}), 3.0f);
  EXPECT_FLOAT_EQ(wide.GetDistance({5, 5}), 0.0f);
  CWorldObjectLocation bare(2, 0, {}, "b", false, 1, 0, 0, 0, {}, 52, nullptr, nullptr);
  // Without areas the distance is taken from the origin, here the 3-4-5 triangle.
  EXPECT_FLOAT_EQ(bare.GetDistance({3, 4}), 5.0f);

  struct CSightCase {
    bool city;
    int32_t function;
    float sight;
  };
  // Functions 14 and 12 have a sight of their own. With function 1, a city sees 160 and any other
  // location 80. A city also starts out known.
  for (const CSightCase& c : {CSightCase{false, 14, 120.0f}, CSightCase{true, 12, 480.0f}, CSightCase{true, 1, 160.0f},
                              CSightCase{false, 1, 80.0f}}) {
    CWorldObjectLocation location(3, 0, {}, "s", c.city, c.function, 0, 0, 0, {}, 52, nullptr, nullptr);
    EXPECT_EQ(location.GetPerception()->GetSightRadius(), c.sight);
    EXPECT_EQ(location.IsKnown(), c.city);
  }
}

TEST(WorldObjectLocation, PerceptionFindsOthersWithinSightAndVisibility) {
  CWorldObjectLocation town(1, 0, {{0, 0, 100, 100}}, "t", false, 1, 0, 0, 0, {}, 52, nullptr, nullptr);
  CWorldObject squad(CWorldObject::kTypeComputerSquad, 6, nullptr);
  squad.SetPosition({190, 50});  // 90 from the area, 140 from the centre
  // Separation uses the edge of the area, x = 100, and gives the same answer from either side.
  EXPECT_FLOAT_EQ(town.GetSeparation(squad), 90.0f);
  EXPECT_FLOAT_EQ(squad.GetSeparation(town), 90.0f);

  CWorldPerception& sight = *town.GetPerception();
  sight.Perceive(town, squad, CGameTime(10));
  EXPECT_TRUE(sight.GetSightings().empty());
  // The target's visibility adds to the observer's sight of 80. That makes 90.5, just enough for a
  // squad 90 away that was missed at time 10.
  squad.SetVisibility(10.5f);
  sight.Perceive(town, squad, CGameTime(20));
  squad.SetPosition({185, 50});
  sight.Perceive(town, squad, CGameTime(30));
  ASSERT_EQ(sight.GetSightings().size(), 1u);
  // A repeated sighting updates the squad's one entry: the distance becomes the latest, 185 - 100
  // = 85, the first time stays 20 and the last moves to 30.
  EXPECT_EQ(sight.GetSightings()[0], (CWorldPerception::CSighting{3, 6, 85.0f, CGameTime(20), CGameTime(30)}));
  // Not yet known: each sighting moves the first-seen time along.
  EXPECT_EQ(squad.GetFirstSeen(), CGameTime(30));
  EXPECT_EQ(squad.GetLastSeen(), CGameTime(30));
  squad.SetKnown(true);
  squad.MarkSeen(CGameTime(40));
  // Once the squad is known its first-seen time is fixed, and later sightings move the last-seen
  // time alone.
  EXPECT_EQ(squad.GetFirstSeen(), CGameTime(30));
  EXPECT_EQ(squad.GetLastSeen(), CGameTime(40));
}

// The expected changes to other locations fit 1000 divided by the distance, cut to a whole number:
// 20 at 50 units and 0 at 2000. They are added when side 0 takes a location and subtracted when
// side 2 does.
TEST(WorldObjectLocation, ChangeOwnerMovesLoyaltiesAndPostsEvents) {
  CWorldLogs logs;
  Kit::LocationFileEntry taken = Place("Base", 1, {0, 0, 0, 0}, false, "PlayerBase", 2);
  taken.conquestAchievement = 9;
  CWorldLocations locations = logs.Read(Kit::WriteLocationsFile({
      taken,
      Place("Near", 2, {50, 0, 50, 0}),
      Place("Far", 3, {2000, 0, 2000, 0}, true),
      Place("Same", 4, {0, 0, 0, 0}),
  }));
  CWorldObjectLocation& base = *locations.GetLocation(1);
  base.SetLoyalty(85);
  locations.GetLocation(4)->SetLoyalty(7);
  base.ChangeOwner(0, CGameTime(777), locations);
  // Taking a location adds 30 to its own loyalty, and 85 + 30 is held at 100.
  EXPECT_EQ(base.GetLoyalty(), 100);
  EXPECT_EQ(locations.GetLocation(2)->GetLoyalty(), 20);
  EXPECT_EQ(locations.GetLocation(3)->GetLoyalty(), 0);
  // Two locations on one spot: the largest change, not a division fault.
  EXPECT_EQ(locations.GetLocation(4)->GetLoyalty(), 100);
  EXPECT_EQ(base.GetSide(), 0);
  EXPECT_TRUE(base.IsKnown());
  EXPECT_EQ(base.GetHistory().back(), (CWorldObjectLocation::CHistoryEntry{0, CGameTime(777)}));
  ASSERT_EQ(logs.events.GetEntries().size(), 1u);
  EXPECT_EQ(logs.events.GetEntries()[0].kind, 13);
  // Achievement 9 in the text is 8 in the location, and taking the base unlocks it.
  EXPECT_EQ(logs.statistics.unlocked, (std::vector<int32_t>{8}));
  EXPECT_TRUE(logs.messages.HasMessageOfKind(4));

  CWorldObjectLocation& near = *locations.GetLocation(2);
  near.SetLoyalty(30);
  near.ChangeOwner(2, CGameTime(800), locations);
  EXPECT_EQ(near.GetLoyalty(), 0);
  // The loss at 50 units mirrors the gain: 100 - 20 = 80.
  EXPECT_EQ(base.GetLoyalty(), 80);
  EXPECT_EQ(logs.events.GetEntries().back().kind, 6);
  // The event's value is the number of the lost location.
  EXPECT_EQ(logs.events.GetEntries().back().value, 2);

  // A side other than 0 and 2 moves no loyalty but is recorded.
  near.ChangeOwner(1, CGameTime(900), locations);
  EXPECT_EQ(base.GetLoyalty(), 80);
  // Two entries, one for each owner change of this location. The base changing hands added none
  // here.
  EXPECT_EQ(near.GetHistory().size(), 2u);
}

// On top of the change by distance, a laboratory or hospital taken by side 0 gives cities 10 more
// loyalty. The sums in the checks keep the parts apart.
TEST(WorldObjectLocation, HospitalAndLaboratoryHelpTheirCities) {
  CWorldLogs logs;
  CWorldLocations locations = logs.Read(Kit::WriteLocationsFile({
      Place("Lab", 1, {0, 0, 0, 0}, false, "Laboratory"),
      Place("City near", 2, {500, 0, 500, 0}, true),
      Place("City far", 3, {900, 0, 900, 0}, true),
      Place("Hospital", 4, {0, 900, 0, 900}, false, "Hospital"),
  }));
  locations.GetLocation(1)->ChangeOwner(0, CGameTime(1), locations);
  // 1000 / 500 = 2 by distance, plus 10 from the laboratory.
  EXPECT_EQ(locations.GetLocation(2)->GetLoyalty(), 2 + 10);
  // At 900 units the laboratory's 10 no longer arrives, which leaves 1000 / 900 = 1.
  EXPECT_EQ(locations.GetLocation(3)->GetLoyalty(), 1);
  EXPECT_EQ(locations.GetLocation(4)->GetLoyalty(), 1);
  locations.GetLocation(4)->ChangeOwner(0, CGameTime(2), locations);
  // 1 from the laboratory, 0 because the hospital is about 1273 away, and 10 from the hospital,
  // which reaches further than the laboratory.
  EXPECT_EQ(locations.GetLocation(3)->GetLoyalty(), 1 + 0 + 10);
  // 30 from its own capture, then 1 from the hospital 900 away.
  EXPECT_EQ(locations.GetLocation(1)->GetLoyalty(), 30 + 1);
}

TEST(WorldObjectLocation, IncomeWithFarmBonusMilitiaAndDailyLoyalty) {
  CWorldLogs logs;
  Kit::LocationFileEntry city = Place("City", 1, {0, 0, 10, 10}, true, "Housing", 0);
  city.income = 1000;
  city.militiaSlots = 10;
  city.defenderSlots = 4;
  CWorldLocations locations = logs.Read(Kit::WriteLocationsFile({
      city,
      Place("Farm1", 2, {100, 0, 110, 10}, false, "Farm", 0),
      Place("Farm2", 3, {0, 500, 10, 510}, false, "Farm", 0),
      Place("Farm far", 4, {700, 0, 710, 10}, false, "Farm", 0),
      Place("Enemy farm", 5, {50, 0, 60, 10}, false, "Farm", 2),
  }));
  CWorldObjectLocation& town = *locations.GetLocation(1);
  town.SetLoyalty(50);
  // Loyalty 50 brings in half of 1000, and the other 100 is the farm bonus. That fits 50 for each
  // of two farms, with the one 700 away and the one of side 2 left out.
  EXPECT_EQ(town.GetDailyIncome(locations), 600);
  // Loyalty scales the militia slots too: half of 10 is 5. The two garrison members set below then
  // take up two of these.
  EXPECT_EQ(town.GetFreeMilitiaPlaces(), 5);
  CTestGarrison garrison;
  garrison.members = {"a", "b"};
  town.SetGarrison(&garrison);
  EXPECT_EQ(town.GetFreeMilitiaPlaces(), 3);

  // Daily effects come with the 24th hourly call, so 23 calls must leave loyalty alone. The null
  // world is passed on to the test garrison, which ignores it.
  for (int hour = 0; hour < 23; ++hour) town.HourlyUpdate(nullptr);
  EXPECT_EQ(town.GetLoyalty(), 50);
  town.HourlyUpdate(nullptr);
  EXPECT_EQ(town.GetLoyalty(), 51);
  EXPECT_EQ(garrison.steps, 1);
  CWorldObjectLocation& enemy = *locations.GetLocation(5);
  for (int hour = 0; hour < 48; ++hour) enemy.HourlyUpdate(nullptr);
  // Two full days raise nothing for a location of side 2.
  EXPECT_EQ(enemy.GetLoyalty(), 0);
  EXPECT_EQ(enemy.GetFreeMilitiaPlaces(), 0);
}

TEST(WorldObjectLocation, GarrisonIsTrimmedPlacedAndReleased) {
  CWorldObjectLocation post(1, 0, {{0, 0, 10, 10}}, "p", false, 1, 0, 0, 5, {2, 0, 1, 0, 1}, 52, nullptr, nullptr);
  CTestGarrison big;
  big.members = {"1", "2", "3", "4", "5", "6", "7", "8"};
  post.SetGarrison(&big);
  // Eight members meet five defender slots, so the first three are removed and the latest stay.
  EXPECT_EQ(big.members, (std::vector<std::string>{"4", "5", "6", "7", "8"}));
  EXPECT_EQ(big.object.GetPosition().x, 5.0f);
  // Moves the squad away so that the next check proves that release puts it back at the location's
  // centre.
  big.object.SetPosition({70, 70});
  post.SetGarrison(nullptr);
  EXPECT_EQ(big.object.GetPosition().x, 5.0f);
  EXPECT_EQ(post.GetGarrison(), nullptr);

  post.SetSide(0);
  CTestTroops troops;
  post.CreateGarrison(troops);
  // The five defender counts stand for ranks 1 to 5, so {2, 0, 1, 0, 1} asks for rank 1 twice,
  // then 3 and 5. Draws use the location's side, 0.
  EXPECT_EQ(troops.draws, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 1}, {0, 3}, {0, 5}}));
  EXPECT_EQ(troops.squad.members, (std::vector<std::string>{"rank1", "rank1", "rank5"}));
  // The squad itself gets side 1, although the location and the draws have side 0.
  EXPECT_EQ(troops.squad.object.GetSide(), 1);
  EXPECT_EQ(post.GetGarrison(), &troops.squad);

  CWorldObjectLocation empty(2, 0, {}, "e", false, 1, 0, 0, 5, {}, 52, nullptr, nullptr);
  CTestTroops none;
  // Free slots alone raise no garrison: with all defender counts at zero nothing is drawn and none
  // is set.
  empty.CreateGarrison(none);
  EXPECT_TRUE(none.draws.empty());
  EXPECT_EQ(empty.GetGarrison(), nullptr);
}

TEST(WorldRecords, SaveLoadSaveIsByteIdenticalAndTruncationChangesNothing) {
  CWorldLogs logs;
  CWorldLocations locations = logs.Read(Kit::WriteLocationsFile({
      Place("A", 1, {0, 0, 10, 10}, true, "Farm", 0),
      Place("B", 2, {20, 0, 30, 10}),
  }));
  CWorldObjectLocation& a = *locations.GetLocation(1);
  // Gives the fields values unlike the defaults, so that one missing from the record would show up
  // in the comparison.
  a.SetLoyalty(42);
  a.SetVisibility(2.5f);
  a.RecordFight(CGameTime(99));
  a.MarkSeen(CGameTime(100));
  a.ChangeOwner(2, CGameTime(120), locations);

  CWorldObject squad(CWorldObject::kTypePlayerSquad, 3, nullptr);
  squad.SetPosition({1.5f, -2.0f});
  squad.SetSide(0);
  squad.SetKnown(true);
  squad.MarkSeen(CGameTime(7));
  CWorldPerception sight;
  sight.SetSightRadius(80.0f);
  sight.Perceive(squad, a, CGameTime(130));

  CWorldLocations fresh = logs.Read(Kit::WriteLocationsFile({
      Place("A", 1, {0, 0, 10, 10}, true, "Farm", 0),
      Place("B", 2, {20, 0, 30, 10}),
  }));
  CWorldObject otherSquad(CWorldObject::kTypePlayerSquad, 3, nullptr);
  CWorldPerception otherSight;
  struct CRecordPair {
    CFileObject* source;
    CFileObject* target;
  };
  // The pointer to location 2 is taken before the first pair loads the whole set, so loading has
  // to update locations in place and not replace them.
  for (const CRecordPair& pair : {CRecordPair{&locations, &fresh}, CRecordPair{&a, fresh.GetLocation(2)},
                                  CRecordPair{&squad, &otherSquad}, CRecordPair{&sight, &otherSight}}) {
    const Bytes first = SaveBytes(*pair.source);
    const Bytes before = SaveBytes(*pair.target);
    // Tries each shorter length, from the empty record up to one byte short. Each must be refused,
    // and saving the target again shows that nothing was applied halfway.
    for (size_t cut = 0; cut < first.size(); ++cut) {
      EXPECT_FALSE(LoadBytes(*pair.target, Bytes(first.begin(), first.begin() + static_cast<long>(cut))))
          << "cut at " << cut;
      ASSERT_EQ(SaveBytes(*pair.target), before) << "cut at " << cut;
    }
    ASSERT_TRUE(LoadBytes(*pair.target, first));
    EXPECT_EQ(SaveBytes(*pair.target), first);
  }
  EXPECT_EQ(fresh.GetLocation(1)->GetLoyalty(), a.GetLoyalty());
  EXPECT_EQ(fresh.GetLocation(1)->GetHistory(), a.GetHistory());
  EXPECT_EQ(otherSight.GetSightings(), sight.GetSightings());
}

TEST(WorldRecords, LocationsRecordForAnotherMapIsRefused) {
  CWorldLogs logs;
  CWorldLocations saved = logs.Read("Location('A', 5, 0) {} Location('B', 6, 0) {}");
  saved.GetLocation(5)->SetLoyalty(9);
  CWorldLocations other = logs.Read("Location('A', 5, 0) {} Location('C', 7, 0) {}");
  // Both maps have a location 5, but 6 and 7 differ, so the whole record is refused. Loyalty 0 in
  // the next check shows that the matching location was not filled in first.
  EXPECT_FALSE(LoadBytes(other, SaveBytes(saved)));
  EXPECT_EQ(other.GetLocation(5)->GetLoyalty(), 0);
}

}  // namespace
