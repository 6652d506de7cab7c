/*
 * Checks where the characters of a level are put, from the point patterns through free circles and
 * poses to the order in which everyone is created, and how guard posts are handed out and given
 * back. The tests run over a small level with a box mesh, and a recording factory stands in for
 * the combat and keeps each request. Where chance is involved, a second generator with the same
 * seed repeats the draws by hand, so their number and order are checked along with the result. The
 * factory's ids count up in call order, which ties a post to the character made for it.
 */
#include "rules/ai/level_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/ai/ai_knowledge_view.h"
#include "rules/ai/npc_group_services.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/level_groups.h"
#include "rules/campaign/world_object.h"
#include "rules/campaign/world_object_npc_squad.h"
#include "rules/campaign/world_troop_manager.h"
#include "tests/rules/tactical_fixtures/npc_group_level.h"

namespace Logic::KS {
namespace {

using tactical_fixtures::CNpcGroupLevel;
using Points = std::vector<CMatVector3>;

// The full width of the random turn, a tenth of a circle or about 0.63 radians. A heading strays
// by at most half of it, 0.31, to either side.
constexpr float kJitter = 6.2831855f * 0.1f;

TEST(LevelPlacementRings, RingPointsWalkTheSquareBorderInTheirOrder) {
  const CMatVector3 c(100, 5, 200);
  Points points;
  // A negative ring is valid input and gives no points; ring 0 is the centre alone.
  RingPoints(c, 10, -1, points);
  EXPECT_TRUE(points.empty());
  RingPoints(c, 10, 0, points);
  EXPECT_EQ(points, Points{c});
  points.clear();
  RingPoints(c, 10, 1, points);
  // The order is part of the contract: the middles of the sides come first, then the corners. A
  // search takes the first point that fits, so another order would move the parties.
  EXPECT_EQ(points, (Points{{100, 5, 210},
                            {100, 5, 190},
                            {90, 5, 200},
                            {110, 5, 200},
                            {110, 5, 210},
                            {90, 5, 210},
                            {110, 5, 190},
                            {90, 5, 190}}));
  for (int32_t ring = 2; ring <= 5; ++ring) {
    points.clear();
    RingPoints(c, 3, ring, points);
    // Ring n is the border of a square of 2n + 1 points a side. For ring 2 that is 25 less the
    // inner 9, so 16.
    ASSERT_EQ(points.size(), static_cast<size_t>(8 * ring));
    std::set<std::pair<float, float>> distinct;
    for (const CMatVector3& p : points) {
      distinct.insert({p.x, p.z});
      // The larger of the two offsets is the same all along a square's border, 6 for ring 2 at
      // spacing 3. These small whole numbers are exact as floats, so equality is fair.
      EXPECT_EQ(std::max(std::fabs(p.x - c.x), std::fabs(p.z - c.z)), 3.0f * static_cast<float>(ring));
    }
    // A corner belongs to two sides and must not be listed twice.
    EXPECT_EQ(distinct.size(), points.size());
  }
}

TEST(LevelPlacementRings, GridPointsKeepThoseWithinTheRadius) {
  const struct {
    float radius;
    // With n as the times 7 fits into the radius, the counts match a square of n - 1 steps each
    // way, less the points outside the circle. Radius 40 gives n = 5 and 9 x 9 = 81, its corners
    // 39.6 away. Radius 50 gives n = 7 and 13 x 13 = 169, less 20 outside, so 149. Radius 6.9
    // gives n = 0 and nothing.
    size_t count;
  } cases[] = {{15, 9}, {40, 81}, {10, 1}, {6.9f, 0}, {50, 149}};
  for (const auto& test : cases) {
    Points points;
    GridPointsInCircle(CFreeCircle{CMatVector3(1, 2, 3), test.radius}, 7, points);
    EXPECT_EQ(points.size(), test.count) << test.radius;
    for (const CMatVector3& p : points) EXPECT_LE((p - CMatVector3(1, 2, 3)).Length(), test.radius);
  }
}

// Records every character the placement asks for; refuses the names listed.
class CRecordingFactory : public CCombatPlayerFactory {
 public:
  struct CMade {
    std::string name;
    int32_t side;
    CNPCGroupOrders orders;
    CBrainAssignment assignment;
  };
  int32_t CreateCombatPlayer(const std::string& name, int32_t side, const CNPCGroupOrders& orders,
                             const CBrainAssignment& assignment) override {
    // Recorded before the refusal is looked up, so `made` lists refused requests too. A refusal
    // answers -1 and uses up no id.
    made.push_back({name, side, orders, assignment});
    for (const std::string& refused : refuse) {
      if (refused == name) return -1;
    }
    return nextId++;
  }
  std::vector<CMade> made;
  std::vector<std::string> refuse;
  // The first character accepted gets 500, the next 501 and so on.
  int32_t nextId = 500;
};

// Placing over the level's mesh, generator and map frame.
CPlacementContext MakeContext(CNpcGroupLevel& level, CCombatGroupTable& groups, CCombatPlayerFactory& factory) {
  CPlacementContext context;
  context.groups = &groups;
  context.navMesh = &level.mesh;
  // The level's own generator, not a copy, so a test can read its next value and see how many
  // draws the placement made.
  context.random = &level.random;
  context.frame = level.frame.get();
  context.levelBounds = CMatBoundingBox(CMatVector3(0, -10, 0), CMatVector3(200, 10, 200));
  context.factory = &factory;
  return context;
}

// The two-location level with its box mesh, a placement over it and the
// factory recording what it makes.
class LevelPlacement : public ::testing::Test {
 protected:
  LevelPlacement() : table(level.MakeTable()) {}

  // The context points into the fixture, so walls added or switches changed after this call still
  // count for the placement.
  CLevelPlacement MakePlacement() { return CLevelPlacement(MakeContext(level, *table, factory)); }

  // The map point of a level point.
  CMatVector2 MapOf(float x, float z) const { return level.frame->LevelToMap(CMatVector3(x, 0, z)); }

  CLevelParty Party(std::vector<std::string> names, int32_t side, int32_t role, int32_t target,
                    const CMatVector2& at) const {
    CLevelParty party;
    party.Names = std::move(names);
    party.Side = side;
    party.MapPosition = at;
    party.Orders.Role = role;
    party.Orders.TargetId = target;
    // Despite its name the field is read: for a wanderer it carries the number of its world squad.
    // With -1 there is none.
    party.Orders.Unused = -1;
    return party;
  }

  // Declared before `table`, because members are built in this order and the constructor makes the
  // table from the level.
  CNpcGroupLevel level;
  std::unique_ptr<CCombatGroupTable> table;
  CRecordingFactory factory;
};

TEST_F(LevelPlacement, PosesStandAtDistinctGridPointsFacingAwayFromTheCentre) {
  CLevelPlacement placement = MakePlacement();
  const CFreeCircle circle{CMatVector3(100, 0, 100), 40};
  std::vector<CPlacement> poses;
  placement.MakePoses(circle, 3, poses);
  ASSERT_EQ(poses.size(), 3u);

  // The same draws by hand: a grid point swapped out, then the jitter.
  CBaseRandom twin(11);
  Points grid;
  GridPointsInCircle(circle, 7, grid);
  for (const CPlacement& pose : poses) {
    // A drawn point is swapped to the end and taken off, so no later pose can get it. The index is
    // drawn from what is left: 81 points, then 80, then 79.
    const uint32_t k = twin.NextBelow(static_cast<uint32_t>(grid.size()));
    std::swap(grid[k], grid.back());
    const CMatVector3 expected = grid.back();
    grid.pop_back();
    EXPECT_EQ(pose.position, expected);
    const float away = std::atan2(expected.z - 100.0f, expected.x - 100.0f);
    // The heading is drawn right after the pose's own index. Drawing all the positions first would
    // give other values from the same seed.
    EXPECT_EQ(pose.heading, (twin.NextFloat() - 0.5f) * kJitter + away);
    EXPECT_LE(std::fabs(pose.heading - away), kJitter / 2);
    EXPECT_LE((pose.position - circle.Centre).Length(), 40.0f);
  }
  EXPECT_NE(poses[0].position, poses[1].position);
  EXPECT_NE(poses[1].position, poses[2].position);
  EXPECT_NE(poses[0].position, poses[2].position);

  // Once the grid is used up the rest stand at the centre, still jittered.
  poses.clear();
  placement.MakePoses(CFreeCircle{CMatVector3(10, 0, 10), 10}, 3, poses);
  // Radius 10 holds one grid point, the centre itself. The first pose draws an index for it; the
  // two after it find the grid empty and draw none.
  twin.NextBelow(1);
  for (const CPlacement& pose : poses) {
    EXPECT_EQ(pose.position, CMatVector3(10, 0, 10));
    // At the centre the direction outwards is atan2(0, 0), which is 0, so only the jitter is left.
    EXPECT_EQ(pose.heading, (twin.NextFloat() - 0.5f) * kJitter);
  }
  // Equal next values prove that the placement drew neither more nor less than the steps above.
  EXPECT_EQ(level.random.Next(), twin.Next());
}

TEST_F(LevelPlacement, PartySpotIsTheFirstFreeCircleOfTheRingSearches) {
  CLevelPlacement placement = MakePlacement();
  // The party's place is given in map units and has to come back to the same level point through
  // the frame.
  const CLevelParty party = Party({"a"}, 0, 8, -1, MapOf(100, 100));
  CFreeCircle circle = placement.FindPartySpot(CMatBoundingBox(CMatVector3(0, 0, 0), CMatVector3(200, 0, 200)), party);
  EXPECT_EQ(circle.Centre, CMatVector3(100, 0, 100));
  EXPECT_EQ(circle.Radius, 40.0f);

  // A wall 30 away: the 40 search walks its rings out to a point 40 clear.
  level.mesh.AddBox(130, 0, 140, 200);
  // The wall's face is at x = 130. Moving along z keeps it 30 away, so those points fail although
  // they come earlier in the ring; from x = 80 it is 50 away.
  ASSERT_TRUE(placement.FindFreeCircle(CMatVector3(100, 0, 100), circle));
  EXPECT_EQ(circle.Radius, 40.0f);
  EXPECT_EQ(circle.Centre, CMatVector3(80, 0, 100));
  // Walled into a room 50 by 40 with walls 20 away: the 15 circle.
  level.mesh.boxes.clear();
  // The boxes reach out to 3000 so that no ring finds open ground behind them. The room is x 80 to
  // 130 and z 80 to 120, and its width of 40 leaves room for a radius of 20 at most.
  level.mesh.AddBox(-3000, -3000, 80, 3000);
  level.mesh.AddBox(130, -3000, 3000, 3000);
  level.mesh.AddBox(80, -3000, 130, 80);
  level.mesh.AddBox(80, 120, 130, 3000);
  ASSERT_TRUE(placement.FindFreeCircle(CMatVector3(100, 0, 100), circle));
  EXPECT_EQ(circle.Radius, 15.0f);
  EXPECT_EQ(level.random.Next(), CBaseRandom(11).Next());  // no draws while the party point works
}

TEST_F(LevelPlacement, PartySpotTriesRandomPointsWhenThePartyPointIsWalledIn) {
  CLevelPlacement placement = MakePlacement();
  // Wall everywhere the rings around the party point reach; open ground
  // beyond x = 1000.
  level.mesh.AddBox(-3000, -3000, 1000, 3000);
  // Half of this box lies behind the wall, so a random try may fail and the search has to go on
  // drawing.
  const CMatBoundingBox box(CMatVector3(0, 0, 0), CMatVector3(2000, 0, 2000));
  const CFreeCircle circle = placement.FindPartySpot(box, Party({"a"}, 0, 8, -1, MapOf(150, 100)));
  EXPECT_GT(circle.Centre.x, 1000.0f);
  EXPECT_GT(circle.Radius, 0.0f);
  // The draws come in pairs, x then z, from the combat's generator.
  CBaseRandom twin(11);
  CFreeCircle expected;
  int32_t pairs = 0;
  // Repeats the search by hand. It matches only as long as looking for a free circle takes no
  // draws itself, as any extra draw would shift the pairs that follow.
  for (; pairs < CLevelPlacement::kMaxSpotTries; ++pairs) {
    const float u1 = twin.NextFloat();
    const float u2 = twin.NextFloat();
    if (placement.FindFreeCircle(CMatVector3(2000 * u1, 0, 2000 * u2), expected)) break;
  }
  ASSERT_LT(pairs, CLevelPlacement::kMaxSpotTries);
  EXPECT_EQ(circle.Centre, expected.Centre);
  EXPECT_EQ(circle.Radius, expected.Radius);
}

TEST_F(LevelPlacement, PartySpotOnALevelWithoutSeedObjectsIsBoundedAndFallsBackToThePartyPoint) {
  // No ground counts as connected to a seed now, so each search for a free circle fails and the
  // tries run out.
  level.mesh.seeded = false;
  CLevelPlacement placement = MakePlacement();
  const CMatBoundingBox box(CMatVector3(0, 0, 0), CMatVector3(200, 0, 200));
  const CFreeCircle circle = placement.FindPartySpot(box, Party({"a"}, 0, 8, -1, MapOf(50, 60)));
  EXPECT_EQ(circle.Centre, CMatVector3(50, 0, 60));
  EXPECT_EQ(circle.Radius, CLevelPlacement::kFallbackRadius);
  CBaseRandom twin(11);
  // Two draws for each try, and none for the fallback.
  for (int32_t i = 0; i < 2 * CLevelPlacement::kMaxSpotTries; ++i) twin.NextFloat();
  EXPECT_EQ(level.random.Next(), twin.Next());
  // The fallback snaps on plain ground with the wide box.
  EXPECT_EQ(level.mesh.lookups[1], 1);

  // Placed there, the whole party stands at the point.
  std::vector<CLevelParty> parties = {Party({"a", "b"}, 0, 8, -1, MapOf(50, 60))};
  placement.PlaceOnFreeGround(parties);
  ASSERT_EQ(factory.made.size(), 2u);
  EXPECT_EQ(factory.made[1].assignment.GuardPosition, CMatVector3(50, 0, 60));
}

TEST_F(LevelPlacement, RoutesAreSnappedAndCutAfterThePointThatLeavesTheLevel) {
  CLevelPlacement placement = MakePlacement();
  level.mesh.unseeded.push_back({80, 80, 120, 120});
  std::deque<CMatVector3> route = {{10, 0, 10}, {100, 0, 100}, {20, 0, 20}, {260, 0, 30}, {30, 0, 30}};
  // (10, 10) and (20, 20) stay, and (100, 100) lies in the unseeded patch. (260, 30) is 60 beyond
  // the edge at x = 200, so it is clamped there and ends the route before (30, 30).
  placement.ClipRoute(route);
  // The walled point is dropped, the far one clamped into the level and kept,
  // the rest cut.
  EXPECT_EQ(route, (std::deque<CMatVector3>{{10, 0, 10}, {20, 0, 20}, {200, 0, 30}}));

  route = {{10, 0, 10}, {240, 0, 30}, {30, 0, 30}};  // 40 outside: not far
  placement.ClipRoute(route);
  EXPECT_EQ(route.size(), 3u);

  // Without seed-connected ground nothing is left.
  level.mesh.seeded = false;
  route = {{10, 0, 10}, {20, 0, 20}};
  placement.ClipRoute(route);
  EXPECT_TRUE(route.empty());

  // A wanderer without a world squad gets no route and no reveals.
  std::vector<CLevelParty> parties = {Party({"w"}, 2, Role::kWanderer, -1, MapOf(10, 10))};
  // A route is put in beforehand, so an empty one afterwards shows that it was cleared and not
  // just left alone.
  parties[0].Orders.Route = {{1, 2, 3}};
  placement.PlanRoutes(parties);
  EXPECT_TRUE(parties[0].Orders.Route.empty());
  EXPECT_TRUE(parties[0].Orders.Reveal.empty());
}

TEST_F(LevelPlacement, AWanderersWorldRouteBecomesALevelRouteAndItsSightingsReveals) {
  CCharacterDefinitionMap definitions;
  CWorldTroopManager troops(level.random, *level.map, nullptr, nullptr, definitions);
  troops.GetFreeNPCSquad();
  CWorldObjectNPCSquad& squad = troops.GetFreeNPCSquad();
  int32_t number = -1;
  // Orders name a squad by number, so the number is looked up from the object.
  for (int32_t i = 0; i < troops.GetNPCSquadCount(); ++i) {
    if (troops.GetNPCSquad(i) == &squad) number = i;
  }
  ASSERT_GE(number, 0);
  // The third point lies 60 beyond the level's far z edge.
  squad.AppendSegment({{105, 105}, {108, 112}}, true);
  squad.AppendSegment({{126, 110}, {105, 105}}, true);
  CWorldObject player(CWorldObject::kTypePlayerSquad, 40, nullptr);
  CWorldObject other(CWorldObject::kTypeComputerSquad, 41, nullptr);
  CWorldObject location(CWorldObject::kTypeLocation, 42, nullptr);
  // The radius returns below as the second value of each reveal.
  squad.GetPerception()->SetSightRadius(10.0f);
  for (CWorldObject* seen : {&location, &player, &other}) squad.GetPerception()->Perceive(squad, *seen, CGameTime());

  CPlacementContext context = MakeContext(level, *table, factory);
  context.troops = &troops;
  std::vector<CLevelParty> parties = {Party({"w"}, 2, Role::kWanderer, -1, MapOf(10, 10)),
                                      Party({"d"}, 2, Role::kAttacker, 1, MapOf(10, 10))};
  parties[0].Orders.Unused = number;
  // The attacker carries the same squad number, so only its role can keep it from getting the
  // route.
  parties[1].Orders.Unused = number;
  CLevelPlacement(context).PlanRoutes(parties);
  // Map (105, 105) is level (50, 50), one map unit is 10 level units, and map y runs along level
  // x. So (108, 112) becomes x = 50 + 70 and z = 50 + 30. (126, 110) gives z = 260, which is
  // clamped to 200, and the fourth point is cut.
  EXPECT_EQ(parties[0].Orders.Route, (Points{{50, 0, 50}, {120, 0, 80}, {100, 0, 200}}));
  // The location, id 42, was perceived as well but is not revealed; the two squads are.
  EXPECT_EQ(parties[0].Orders.Reveal, (std::vector<std::pair<int32_t, float>>{{40, 10.0f}, {41, 10.0f}}));
  // Only wanderers.
  EXPECT_TRUE(parties[1].Orders.Route.empty());
  EXPECT_TRUE(parties[1].Orders.Reveal.empty());
}

// Group 1 holds a building at (15, 0, 15) with a post named guard_a, a
// patrol named "patrol" and a militia post; the level has two named spots,
// one without a name.
class LevelPlacementAtPosts : public LevelPlacement {
 protected:
  LevelPlacementAtPosts() {
    table->AddBuilding(*level.frame, level.AddObject({10, 0, 10}));
    table->AddPostObject(&level.mesh, level.AddObject({20, 0, 15}, 2, 0, "guard_a"));
    // The path serves as a second post of kind 0. Its two points are what tells it from guard_a,
    // whose area has none.
    table->AddPath(&level.mesh, CNpcGroupLevel::MakePath("patrol", {{15, 0, 30}, {30, 0, 30}}));
    table->AddPostObject(&level.mesh, level.AddObject({30, 0, 15}, 2, 2, ""));
    table->AddPostObject(&level.mesh, level.AddObject({50, 0, 50}, 2, 1, "boss"));
    table->AddPostObject(&level.mesh, level.AddObject({60, 0, 60}, 2, 1, ""));
    table->FinishGroups();
    building = table->FindGroup(1)->GetBuilding(0);
  }
  // Points into the table, which owns the building, so it is good only as long as the table lives.
  CBuildingTarget* building = nullptr;
};

TEST_F(LevelPlacementAtPosts, CharactersAreMadeInTheFixedOrder) {
  CLevelPlacement placement = MakePlacement();
  std::vector<CLevelParty> parties = {
      Party({"d1", "d2", "d3"}, 2, Role::kBuildingDefender, 1, MapOf(15, 15)),
      Party({"m1"}, 5, Role::kMilitia, 1, MapOf(15, 15)),
      Party({"p1", "p2", "p3"}, 0, 8, -1, MapOf(100, 150)),
  };
  // The parties are listed with the posts first and free ground last, so the order checked below
  // cannot come from the input.
  placement.PlaceCharacters(parties);

  std::vector<std::string> names;
  for (const auto& made : factory.made) names.push_back(made.name);
  // One named character, three on free ground, two defenders and one militiaman. The spot without
  // a name brings nobody.
  ASSERT_EQ(names.size(), 7u);
  // The named character first, then free ground, then the posts.
  EXPECT_EQ(names[0], "boss");
  EXPECT_EQ((std::vector<std::string>(names.begin() + 1, names.begin() + 4)),
            (std::vector<std::string>{"p1", "p2", "p3"}));
  // Two kind-0 posts for three defenders: the third is not placed. The post
  // named guard_a gives its name; the patrol keeps the party's.
  std::multiset<std::string> defenders(names.begin() + 4, names.begin() + 6);
  EXPECT_TRUE(defenders.count("guard_a") == 1);
  // Either post may be filled first. If guard_a's comes first it uses up d1's turn and the patrol
  // is d2; otherwise the patrol is d1.
  EXPECT_TRUE(defenders.count("d1") + defenders.count("d2") == 1);
  EXPECT_EQ(names[6], "m1");

  const auto& boss = factory.made[0];
  EXPECT_EQ(boss.side, kSideNone);
  EXPECT_EQ(boss.orders.Role, 8);
  EXPECT_EQ(boss.orders.TargetId, -1);
  EXPECT_EQ(boss.assignment.Slot, 1);
  EXPECT_EQ(boss.assignment.GuardPosition, CMatVector3(50, 0, 50));
  EXPECT_EQ(boss.assignment.Building, nullptr);
  EXPECT_EQ(boss.assignment.Area, nullptr);

  for (int32_t i = 1; i <= 3; ++i) {
    const auto& free = factory.made[static_cast<size_t>(i)];
    EXPECT_EQ(free.side, 0);
    // Slots 0 to 2 are the kinds of post; 3 marks a character on free ground.
    EXPECT_EQ(free.assignment.Slot, 3);
    EXPECT_EQ(free.assignment.Building, nullptr);
    EXPECT_LE((free.assignment.GuardPosition - CMatVector3(100, 0, 150)).Length(), 40.0f);
  }

  for (size_t i = 4; i < 7; ++i) {
    const auto& posted = factory.made[i];
    EXPECT_EQ(posted.assignment.Building, building);
    ASSERT_NE(posted.assignment.Area, nullptr);
    // Found by elimination, as the patrol may be d1 or d2.
    const bool patrol = posted.name != "guard_a" && posted.name != "m1";
    EXPECT_EQ(posted.assignment.Area->points.size(), patrol ? 2u : 0u);
    EXPECT_EQ(posted.assignment.Slot, posted.name == "m1" ? 2 : 0);
  }
  // Every post holds the id of the character made for it.
  EXPECT_EQ(building->Taken[0], 2);
  EXPECT_EQ(building->Taken[2], 1);
  std::set<int32_t> ids;
  for (int32_t kind : {0, 2}) {
    std::vector<CGuardPost*> posts;
    building->CollectPosts(posts, kind);
    for (const CGuardPost* post : posts) ids.insert(post->AssignedId);
  }
  // Ids follow the order of creation: 500 is the boss, 501 to 503 stand on free ground, 504 and
  // 505 are the defenders and 506 is the militiaman.
  EXPECT_EQ(ids, (std::set<int32_t>{504, 505, 506}));
}

TEST_F(LevelPlacementAtPosts, ARefusedCharacterGivesItsPostBack) {
  CLevelPlacement placement = MakePlacement();
  // The patrol may ask for d1 or d2, depending on which post comes first, so both are refused
  // along with guard_a.
  factory.refuse = {"guard_a", "d1", "d2"};
  const std::vector<CLevelParty> parties = {Party({"d1", "d2"}, 2, Role::kBuildingDefender, 1, MapOf(15, 15))};
  placement.PlaceAtPosts(parties);
  // Both requests reached the factory, so the posts were taken and then freed again, not skipped.
  EXPECT_EQ(factory.made.size(), 2u);
  EXPECT_EQ(building->Taken[0], 0);
  EXPECT_TRUE(building->GetPost(0, 0)->IsFree());
  EXPECT_TRUE(building->GetPost(0, 1)->IsFree());

  // No group of that id: the whole party is left out.
  factory.made.clear();
  placement.PlaceAtPosts({Party({"x"}, 2, Role::kBuildingDefender, 42, MapOf(15, 15))});
  EXPECT_TRUE(factory.made.empty());
}

TEST_F(LevelPlacementAtPosts, TheSameSeedPlacesEveryoneTheSameWay) {
  const auto run = [this](uint32_t seed) {
    // A level of its own for each run, so the generator, mesh and posts start out the same and
    // only the seed differs.
    CNpcGroupLevel other;
    other.random.Seed(seed);
    auto groups = other.MakeTable();
    groups->AddBuilding(*other.frame, other.AddObject({10, 0, 10}));
    // Four posts for two defenders leave the choice of post to the generator.
    for (int32_t i = 0; i < 4; ++i) {
      groups->AddPostObject(&other.mesh, other.AddObject({20.0f + 5.0f * static_cast<float>(i), 0, 15}, 2, 0, ""));
    }
    groups->FinishGroups();
    CRecordingFactory made;
    std::vector<CLevelParty> parties = {Party({"p1", "p2", "p3", "p4"}, 0, 8, -1, MapOf(100, 150)),
                                        Party({"d1", "d2"}, 2, Role::kBuildingDefender, 1, MapOf(15, 15))};
    CLevelPlacement(MakeContext(other, *groups, made)).PlaceCharacters(parties);
    std::vector<std::pair<CMatVector3, float>> placed;
    for (const auto& character : made.made) {
      placed.emplace_back(character.assignment.GuardPosition, character.assignment.GuardHeading);
    }
    return placed;
  };
  const auto first = run(21);
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first, run(21));
  // Without this, a placement that ignored its generator would pass as well.
  EXPECT_NE(first, run(22));
}

TEST(LevelPlacementParty, PartiesComeFromTheWorldsGroups) {
  CLevelGroup group;
  group.names = {"a", "b"};
  group.side = 2;
  group.x = 3;
  group.y = 4;
  // The values differ from one another, so two fields mixed up in the copy would show.
  group.role.kind = 4;
  group.role.groupId = 7;
  group.role.targetId = 9;
  const CLevelParty party = MakeLevelParty(group);
  EXPECT_EQ(party.Names, group.names);
  EXPECT_EQ(party.Side, 2);
  EXPECT_EQ(party.MapPosition.x, 3.0f);
  EXPECT_EQ(party.MapPosition.y, 4.0f);
  EXPECT_EQ(party.Orders.Role, 4);
  EXPECT_EQ(party.Orders.Unused, 7);
  EXPECT_EQ(party.Orders.TargetId, 9);
}

// The group half of the AI's level services over the group table.
class CTableServices : public CGroupLevelServices {
 public:
  // Knowledge, targets, sight and grid answer with nothing, since the test asks only about groups
  // and posts.
  std::unique_ptr<CAIKnowledgeView> CreateKnowledge(CTacticalCharacter&, CCombat&) override { return nullptr; }
  CAITargetChoice ChooseBestTarget(CTacticalCharacter&, CAIKnowledgeView&, const CPlayerPose&, float, bool) override {
    return {};
  }
  float TestLineOfSight(CTacticalCharacter&, int32_t) override { return 0.0f; }
  CGrid* GetGrid() override { return nullptr; }
};

TEST_F(LevelPlacementAtPosts, TheArmysGroupServicesAnswerFromTheTable) {
  CTableServices services;
  CBrainAssignment post;
  CNPCGroupOrders orders;
  orders.Role = Role::kBuildingDefender;
  orders.TargetId = 1;
  // Before a table is set the services refuse a post and report no side, rather than fail.
  EXPECT_FALSE(services.AssignPost(3, orders, post));  // no table yet
  EXPECT_EQ(services.GetGroupSide(1), kSideNone);
  services.SetGroups(table.get());

  ASSERT_TRUE(services.AssignPost(3, orders, post));
  EXPECT_EQ(post.Building, building);
  EXPECT_EQ(post.Slot, 0);
  EXPECT_EQ(building->Taken[0], 1);
  ASSERT_NE(post.Area, nullptr);
  // Either post of kind 0 may be handed out, so the expected answer is taken from the area
  // received: two points for the patrol, none for guard_a.
  EXPECT_EQ(services.HasRoutePoints(*post.Area), post.Area->points.size() == 2u);
  services.ReleasePost(post, 3);
  EXPECT_EQ(building->Taken[0], 0);

  // Both start with values the call must overwrite, so an untouched output would be noticed.
  int32_t side = -1;
  bool hostile = true;
  ASSERT_TRUE(services.GetBuildingState(*building, side, hostile));
  EXPECT_EQ(side, kSidePlayer);
  EXPECT_FALSE(hostile);
  EXPECT_EQ(services.GetGroupSide(2), 2);
  // The building is the player's, so it is hostile to side 2 but not to the player, and there is
  // no group 7 to search.
  EXPECT_EQ(services.NearestHostileBuilding(1, {0, 0, 0}, 2), building);
  EXPECT_EQ(services.NearestHostileBuilding(1, {0, 0, 0}, kSidePlayer), nullptr);
  EXPECT_EQ(services.NearestHostileBuilding(7, {0, 0, 0}, 2), nullptr);
  CMatVector3 near;
  float heading = 0.0f;
  EXPECT_TRUE(services.RandomPositionNear(1, near, heading));
  // Group 2 exists, as its side was answered above, but the only building added belongs to group
  // 1.
  EXPECT_FALSE(services.RandomPositionNear(2, near, heading));
}

}  // namespace
}  // namespace Logic::KS
