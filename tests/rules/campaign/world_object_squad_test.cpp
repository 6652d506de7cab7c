#include "rules/campaign/world_object_squad.h"

#include <cmath>
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/world_event_log.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object_location.h"
#include "tools/world_texts/world_demo_files.h"

namespace {

using Logic::KS::CGameTime;
using Logic::KS::CWorldMap;
using Logic::KS::CWorldObject;
using Logic::KS::CWorldObjectSquad;
using Bytes = std::vector<uint8_t>;

// A route as plain numbers, to compare routes.
std::vector<float> Flat(const std::deque<CWorldObjectSquad::CSegment>& route) {
  std::vector<float> out;
  for (const auto& segment : route) {
    out.push_back(static_cast<float>(segment.size()));
    for (const CMatVector2& p : segment) out.insert(out.end(), {p.x, p.y});
  }
  return out;
}

class CTestSquad : public CWorldObjectSquad {
 public:
  CTestSquad(int32_t type, int32_t id, Logic::KS::CWorldEventLog* log, CWorldMap& map)
      : CWorldObjectSquad(type, id, log, map) {}
  int32_t GetMemberCount() const override { return members; }
  int32_t members = 1;
};

// The demo map with its world mesh: a road runs along y 240-260 across the
// map (area 2, cost 1), open country elsewhere (area 1, cost 2.5).
class WorldSquadTest : public ::testing::Test {
 protected:
  WorldMapFixture::CFiles files = WorldMapFixture::DemoFiles();
  CGameTime clock{0};
  CBaseRandom random{1};
  Logic::KS::CWorldCommunication messages{nullptr, random};
  Logic::KS::CWorldEventLog events{clock, messages};
  CWorldMap map{"data\\configs\\", "main_", &events, nullptr, files};

  // Updates of a minute until the squad stops travelling (an idle squad
  // first sets off); the number of updates that moved it.
  static int32_t TravelMinutes(CTestSquad& squad, int32_t limit) {
    if (squad.GetState() == CWorldObjectSquad::kStateIdle) squad.Update(60.0f);
    EXPECT_EQ(squad.GetState(), CWorldObjectSquad::kStateTravelling);
    int32_t minutes = 0;
    while (squad.GetState() == CWorldObjectSquad::kStateTravelling && minutes < limit) {
      squad.Update(60.0f);
      ++minutes;
    }
    return minutes;
  }
};

TEST_F(WorldSquadTest, TravelsTheRouteAtTheSpeedItsAreaCostsGive) {
  ASSERT_TRUE(map.IsNavMeshLoaded());
  CTestSquad road(CWorldObject::kTypePlayerSquad, 2, &events, map);
  road.SetSide(0);
  road.SetPosition({10, 250});
  ASSERT_TRUE(road.PlanRoute({990, 250}, 1, 0));
  road.Update(60.0f);
  road.Update(60.0f);
  EXPECT_NEAR(road.GetPosition().x, 13.0f, 1e-3f);  // 0.05 x 60 on cost 1
  // 980 units at 3 a minute: the 327th minute reaches the end.
  EXPECT_EQ(1 + TravelMinutes(road, 1000), 327);
  EXPECT_EQ(road.GetState(), CWorldObjectSquad::kStateIdle);
  EXPECT_NEAR(road.GetPosition().x, 990.0f, 1e-3f);
  ASSERT_FALSE(events.GetEntries().empty());
  EXPECT_EQ(events.GetEntries().back().kind, 1);
  EXPECT_EQ(events.GetEntries().back().value, 2);

  CTestSquad country(CWorldObject::kTypeComputerSquad, 1, &events, map);
  country.SetSide(2);
  country.SetPosition({100, 100});
  ASSERT_TRUE(country.PlanRoute({100, 200}, 1, 0));
  country.Update(60.0f);
  country.Update(60.0f);
  EXPECT_NEAR(country.GetPosition().y, 101.2f, 1e-3f);  // cost 2.5
  EXPECT_EQ(country.GetVisibility(), 80.0f);
  // 100 units at 1.2 a minute.
  EXPECT_EQ(1 + TravelMinutes(country, 1000), 84);
  EXPECT_EQ(events.GetEntries().back().value, 2);  // only the player's squads report

  std::vector<CMatVector2> straight = {{10, 250}, {110, 250}};
  EXPECT_FLOAT_EQ(road.SegmentTravelSeconds(straight[0], straight[1]), 2000.0f);
  EXPECT_EQ(road.EstimateTravelHours(straight), 0);
  EXPECT_EQ(road.EstimateTravelHours({{100, 100}, {100, 200}}), 1);  // 5000 s
}

TEST_F(WorldSquadTest, ArrivesAtLocationsAndFollowsMovingSquads) {
  Logic::KS::CWorldObjectLocation* market = map.GetLocations().GetLocation(1);
  ASSERT_NE(market, nullptr);
  CTestSquad squad(CWorldObject::kTypePlayerSquad, 0, &events, map);
  squad.SetPosition({100, 250});
  ASSERT_TRUE(squad.SetDestination(market, 1, 0));
  TravelMinutes(squad, 1000);
  EXPECT_EQ(squad.GetState(), CWorldObjectSquad::kStateArrived);
  EXPECT_LT(market->GetDistance(squad.GetPosition()), 1.0f);

  CTestSquad enemy(CWorldObject::kTypeComputerSquad, 3, &events, map);
  enemy.SetSide(2);
  enemy.SetPosition({400, 250});
  CTestSquad hunter(CWorldObject::kTypePlayerSquad, 1, &events, map);
  hunter.SetPosition({100, 250});
  ASSERT_TRUE(hunter.SetDestination(&enemy, 1, 0));
  hunter.Update(60.0f);
  hunter.Update(60.0f);
  enemy.SetPosition({400, 300});
  hunter.Update(60.0f);
  EXPECT_NEAR(hunter.GetRouteEnd().x, 400.0f, 1e-3f);
  EXPECT_NEAR(hunter.GetRouteEnd().y, 300.0f, 1e-3f);
  EXPECT_EQ(hunter.GetDestination(), &enemy);
  TravelMinutes(hunter, 1000);
  EXPECT_EQ(hunter.GetState(), CWorldObjectSquad::kStateArrived);
  const float separation = hunter.GetSeparation(enemy);
  EXPECT_LT(separation, 81.0f);
  EXPECT_GT(separation, 78.0f);
  // The quarry goes away: the hunter sets off again; when it is gone for
  // good the hunter stops.
  enemy.SetPosition({400, 500});
  hunter.Update(60.0f);
  EXPECT_EQ(hunter.GetState(), CWorldObjectSquad::kStateTravelling);
  enemy.members = 0;
  hunter.Update(60.0f);
  EXPECT_EQ(hunter.GetDestination(), nullptr);

  CWorldObject fight(CWorldObject::kTypeFight, 1, nullptr);
  CWorldObject mercenary(CWorldObject::kTypeMercenary, 1, nullptr);
  EXPECT_FALSE(squad.SetDestination(&fight, 1, 0));
  EXPECT_FALSE(squad.SetDestination(&mercenary, 1, 0));
  EXPECT_FALSE(squad.PlanRoute({5000, 5000}, 1, 0));
}

TEST_F(WorldSquadTest, MovesAlongRoutePointsAndLeavesSectors) {
  CTestSquad squad(CWorldObject::kTypePlayerSquad, 0, &events, map);
  squad.SetPosition({100, 100});
  squad.AppendSegment({{100.02f, 100}, {101, 100}}, false);
  squad.MoveAlongRoute(0.05f);
  EXPECT_NEAR(squad.GetPosition().x, 100.05f, 1e-4f);
  ASSERT_EQ(squad.GetRoute().size(), 1u);
  EXPECT_EQ(squad.GetRoute().front().size(), 1u);

  squad.SetPosition({490, 250});
  ASSERT_TRUE(squad.PlanRoute({700, 250}, 1, 0));
  squad.LeaveArea(1);
  EXPECT_NEAR(squad.GetPosition().x, 500.0f, 1e-3f);
  EXPECT_FALSE(squad.IsRouteEmpty());

  squad.SetHeld(true);
  EXPECT_EQ(squad.GetState(), CWorldObjectSquad::kStateHeld);
  squad.Update(60.0f);
  EXPECT_NEAR(squad.GetPosition().x, 500.0f, 1e-3f);
  squad.members = 0;
  squad.SetHeld(true);
  EXPECT_EQ(squad.GetState(), CWorldObjectSquad::kStateIdle);
  squad.ResetEmpty();
  EXPECT_TRUE(squad.IsRouteEmpty());
  EXPECT_EQ(squad.GetPosition().x, 0.0f);
}

TEST_F(WorldSquadTest, RecordRoundTripsAndRefusesTruncation) {
  CTestSquad squad(CWorldObject::kTypeComputerSquad, 5, &events, map);
  squad.SetPosition({100, 250});
  ASSERT_TRUE(squad.PlanRoute({300, 250}, 1, 0));
  ASSERT_TRUE(squad.PlanRoute({300, 400}, 1, 1));
  squad.Update(60.0f);
  squad.GetPerception()->SetSightRadius(80.0f);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(squad.Save(out));
  const Bytes first(out.GetBuffer(), out.GetBuffer() + out.GetPosition());

  CTestSquad copy(CWorldObject::kTypeComputerSquad, 5, &events, map);
  const auto save = [](CTestSquad& object) {
    CBaseMemoryStreamOut bytes;
    EXPECT_TRUE(object.Save(bytes));
    return Bytes(bytes.GetBuffer(), bytes.GetBuffer() + bytes.GetPosition());
  };
  const Bytes before = save(copy);
  for (size_t cut = 0; cut < first.size(); ++cut) {
    CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(cut), false, false);
    EXPECT_FALSE(copy.Load(in)) << cut;
    ASSERT_EQ(save(copy), before) << cut;
  }
  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  ASSERT_TRUE(copy.Load(in));
  EXPECT_EQ(save(copy), first);
  EXPECT_EQ(copy.GetRoute().size(), 2u);
  EXPECT_EQ(copy.GetState(), CWorldObjectSquad::kStateTravelling);
}

TEST_F(WorldSquadTest, PlannedPathsPreviewRoutesWithoutTouchingTheSquad) {
  CTestSquad squad(CWorldObject::kTypePlayerSquad, 0, &events, map);
  squad.SetPosition({100, 250});
  ASSERT_TRUE(squad.PlanRoute({400, 250}, 1, 0));
  const std::vector<float> route = Flat(squad.GetRoute());

  // A path from the squad, and one from its route's end when appended; the
  // squad keeps its route either way.
  CWorldObjectSquad::CSegment planned;
  ASSERT_TRUE(squad.PlanPath(planned, {700, 250}, 1, false));
  EXPECT_NEAR(planned.front().x, 100.0f, 1e-3f);
  EXPECT_NEAR(planned.back().x, 700.0f, 1e-3f);
  ASSERT_TRUE(squad.PlanPath(planned, {700, 250}, 1, true));
  EXPECT_NEAR(planned.front().x, 400.0f, 1e-3f);
  EXPECT_EQ(Flat(squad.GetRoute()), route);
  // Off the mesh: no path, and an empty one rather than the last.
  EXPECT_FALSE(squad.PlanPath(planned, {5000, 5000}, 1, false));
  EXPECT_TRUE(planned.empty());

  // Appending the planned path gives what PlanRoute would have added.
  ASSERT_TRUE(squad.PlanPath(planned, {700, 250}, 1, true));
  squad.AppendSegment(planned, true);
  CTestSquad twin(CWorldObject::kTypePlayerSquad, 1, &events, map);
  twin.SetPosition({100, 250});
  ASSERT_TRUE(twin.PlanRoute({400, 250}, 1, 0));
  ASSERT_TRUE(twin.PlanRoute({700, 250}, 1, 1));
  EXPECT_EQ(Flat(squad.GetRoute()), Flat(twin.GetRoute()));

  // Every point of every leg in order; dropping the last leg forgets the
  // destination too, and an empty route stays empty.
  std::vector<CMatVector2> points;
  squad.ForEachRoutePoint(points);
  ASSERT_EQ(points.size(), squad.GetRoute()[0].size() + squad.GetRoute()[1].size());
  EXPECT_NEAR(points.back().x, 700.0f, 1e-3f);
  Logic::KS::CWorldObjectLocation* market = map.GetLocations().GetLocation(1);
  ASSERT_TRUE(squad.SetDestination(market, 1, 1));
  EXPECT_EQ(squad.GetRoute().size(), 3u);
  squad.CancelLastSegment();
  EXPECT_EQ(squad.GetRoute().size(), 2u);
  EXPECT_EQ(squad.GetDestination(), nullptr);
  squad.ClearRoute();
  squad.CancelLastSegment();
  EXPECT_TRUE(squad.IsRouteEmpty());
}

TEST_F(WorldSquadTest, TheEventListEmptiesOnceTold) {
  CTestSquad squad(CWorldObject::kTypePlayerSquad, 4, &events, map);
  squad.SetSide(0);
  squad.SetPosition({100, 250});
  squad.AppendSegment({{102, 250}}, false);
  squad.MoveAlongRoute(5.0f);
  ASSERT_EQ(events.GetEntries().size(), 1u);
  EXPECT_EQ(events.GetEntries().front().value, 4);
  events.Clear();
  EXPECT_TRUE(events.GetEntries().empty());
  events.Post(11, 3);
  EXPECT_EQ(events.GetEntries().size(), 1u);
}

TEST_F(WorldSquadTest, TheDemoWorldIsAMapToCampaignOn) {
  ASSERT_TRUE(map.IsNavMeshLoaded());
  // The team lands on the mesh where it is set down, by the player's camp;
  // the raiders' attacks start from their fort.
  CTestSquad squad(CWorldObject::kTypePlayerSquad, 0, &events, map);
  squad.SetPosition({2031.0f, 471.0f});
  EXPECT_NEAR(squad.GetPosition().x, 2031.0f, 1.0f);
  EXPECT_NEAR(squad.GetPosition().y, 471.0f, 1.0f);
  const Logic::KS::CWorldLocations& locations = map.GetLocations();
  EXPECT_EQ(locations.CountLocations(1, 19), 1) << "one camp for the player to take";
  EXPECT_EQ(locations.CountLocations(2, 20), 1) << "one raiders' fort";
  int32_t towns = 0;
  for (const auto& [number, location] : locations.GetLocations()) {
    towns += location->IsCity() ? 1 : 0;
    const CWorldMap::CSector* sector = map.FindSector(location->GetSectorNumber());
    ASSERT_NE(sector, nullptr) << number;
    const CMatVector2& p = location->GetPosition();
    EXPECT_TRUE(sector->area[0] <= p.x && p.x < sector->area[2] && sector->area[1] <= p.y && p.y < sector->area[3])
        << location->GetName() << " lies outside its sector";
    CTestSquad visitor(CWorldObject::kTypePlayerSquad, 1, &events, map);
    visitor.SetPosition(p);
    EXPECT_LT(location->GetDistance(visitor.GetPosition()), 1.0f) << location->GetName() << " is off the mesh";
  }
  EXPECT_GE(towns, 4);
  // Marches that take hours, not minutes or weeks, along the roads.
  const struct {
    CMatVector2 from;
    int32_t to;
    int32_t least, most;
  } marches[] = {
      {{2031.0f, 471.0f}, 4, 8, 30},  // the landing to the Old Mine
      {{2031.0f, 471.0f}, 6, 0, 2},   // the landing to Cape Camp
      {{620.0f, 1560.0f}, 1, 6, 20},  // the raiders' fort to Varno
      {{220.0f, 210.0f}, 9, 10, 40},  // Varno to Ferren Harbor
  };
  for (const auto& march : marches) {
    CTestSquad walker(CWorldObject::kTypePlayerSquad, 2, &events, map);
    walker.SetPosition(march.from);
    CWorldObjectSquad::CSegment route;
    ASSERT_TRUE(walker.PlanPath(route, locations.GetLocation(march.to)->GetPosition(), 1, false)) << march.to;
    const int32_t hours = walker.EstimateTravelHours(std::vector<CMatVector2>(route.begin(), route.end()));
    EXPECT_GE(hours, march.least) << march.to;
    EXPECT_LE(hours, march.most) << march.to;
  }
}

// A march takes the time the map promised for it: from the landing to the
// Old Mine (23 h) and to Varno (10 h by the roads, 23 h straight across),
// planned both ways as the map plans them and walked in the steps the world
// hands out at its speeds, each ends within the hour it was estimated at.
TEST_F(WorldSquadTest, AMarchTakesTheHoursItsEstimateShows) {
  const Logic::KS::CWorldLocations& locations = map.GetLocations();
  const CMatVector2 landing{2031.0f, 471.0f};
  for (const auto& [target, mode] : {std::pair{4, 1}, std::pair{4, 0}, std::pair{1, 1}, std::pair{1, 0}}) {
    CTestSquad squad(CWorldObject::kTypePlayerSquad, 0, &events, map);
    squad.SetPosition(landing);
    CWorldObjectSquad::CSegment route;
    ASSERT_TRUE(squad.PlanPath(route, locations.GetLocation(target)->GetPosition(), mode, false));
    const int32_t hours = squad.EstimateTravelHours(std::vector<CMatVector2>(route.begin(), route.end()));
    ASSERT_GE(hours, 1);
    for (float step : {1.0f, 60.0f, 600.0f}) {
      SCOPED_TRACE(testing::Message() << "to " << target << ", mode " << mode << ", " << step << " s a step, "
                                      << route.size() << " points");
      CTestSquad walker(CWorldObject::kTypePlayerSquad, 0, &events, map);
      walker.SetPosition(landing);
      walker.AppendSegment(route, false);
      walker.Update(0.0f);
      float seconds = 0.0f;
      while (walker.GetState() == CWorldObjectSquad::kStateTravelling && seconds < 100.0f * 3600.0f) {
        walker.Update(step);
        seconds += step;
      }
      EXPECT_TRUE(walker.IsRouteEmpty());
      EXPECT_NEAR(seconds / 3600.0f, hours + 0.5f, 1.0f) << "estimated at " << hours << " h";
    }
  }
}

// The wall east of Varno leaves a hole in the world mesh, and a planned leg
// may cut its corner or (straightened) run into it: a step toward a point
// the mesh cannot bring the squad nearer to is snapped back to where it
// stands, and so would every later one. Whatever the time steps (a loaded
// machine hands the world uneven ones), the squad passes such a point over
// and its march ends, told to the player, on the mesh.
TEST_F(WorldSquadTest, MarchesByTheWallEastOfVarnoEndWhateverTheTimeSteps) {
  const struct {
    CMatVector2 from, to;
    int32_t mode;
  } marches[] = {
      {{1110, 474}, {544, 506}, 1},  // round the wall's north end
      {{496, 385}, {589, 580}, 0},   // a straightened leg into the wall
  };
  for (const auto& march : marches) {
    // Whole game seconds, as the world hands them out: one at a time,
    // batches of 64, and uneven remainders.
    for (uint32_t pattern : {1u, 64u, 1329u, 2672u}) {
      SCOPED_TRACE(testing::Message() << "from " << march.from.x << " " << march.from.y << ", steps " << pattern);
      CBaseRandom uneven(pattern);
      const auto step = [&]() { return static_cast<float>(pattern <= 64 ? pattern : 1 + uneven.NextBelow(64)); };
      events.Clear();
      CTestSquad squad(CWorldObject::kTypePlayerSquad, 0, &events, map);
      squad.SetSide(0);
      squad.SetPosition(march.from);
      ASSERT_TRUE(squad.PlanRoute(march.to, march.mode, 0));
      squad.Update(1.0f);
      // Long enough for the whole march at a second a step.
      int32_t updates = 0;
      while (squad.GetState() == CWorldObjectSquad::kStateTravelling && updates < 100000) {
        squad.Update(step());
        ++updates;
      }
      EXPECT_EQ(squad.GetState(), CWorldObjectSquad::kStateIdle);
      EXPECT_TRUE(squad.IsRouteEmpty());
      ASSERT_FALSE(events.GetEntries().empty());
      EXPECT_EQ(events.GetEntries().back().kind, CWorldObjectSquad::kEventRouteFinished);
      // Where it stopped is a place on the mesh: set there again, it stays.
      const CMatVector2 end = squad.GetPosition();
      squad.SetPosition(end);
      EXPECT_EQ(squad.GetPosition().x, end.x);
      EXPECT_EQ(squad.GetPosition().y, end.y);
    }
  }
  // Leaving the hills' sector (x 500-1000, y below 500) by a route round
  // the wall's end, one unit a step, ends as well.
  CTestSquad leaving(CWorldObject::kTypePlayerSquad, 0, &events, map);
  leaving.SetPosition({600, 300});
  ASSERT_TRUE(leaving.PlanRoute({544, 506}, 1, 0));
  leaving.LeaveArea(2);
  const CMatVector2 left = leaving.GetPosition();
  EXPECT_TRUE(leaving.IsRouteEmpty() || left.x < 500.0f || left.y >= 500.0f) << left.x << " " << left.y;
}

}  // namespace
