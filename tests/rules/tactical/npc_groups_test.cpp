/*
 * Exercises the table of combat groups: how buildings and posts are sorted into groups, how
 * characters get posts, and how buildings and groups change sides. Buildings go in before posts
 * and paths, because a post needs a building to belong to, and FinishGroups runs before the tests
 * read a post's list number. Random choices are checked with a twin generator of the same seed,
 * which must repeat the table's draws in number and kind. The ownership tests instead advance a
 * combat and the table together in short steps and follow a building's contest timer.
 */
#include "rules/tactical/npc_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rules/campaign/world_character.h"
#include "tests/rules/tactical_fixtures/npc_group_level.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace Logic::KS {
namespace {

using tactical_fixtures::CNpcGroupLevel;

// Joins name and list number as "near#0", so that one comparison checks which posts were kept,
// their order and the numbers they got.
std::vector<std::string> PostNames(const CBuildingTarget& building, int32_t kind) {
  std::vector<CGuardPost*> posts;
  building.CollectPosts(posts, kind);
  std::vector<std::string> names;
  for (const CGuardPost* post : posts) names.push_back(post->Name + "#" + std::to_string(post->ListIndex));
  return names;
}

// A building is placed by the centre of its footprint, not by the object's origin: the object at
// (10, 0, 10) gives a building at (15, 0, 15). Index counts within the group, so the third object
// added is building 1 of group 1.
TEST(NpcGroups, BuildingsJoinTheFirstGroupWhoseAreaHoldsThem) {
  CNpcGroupLevel level;
  auto table = level.MakeTable();
  table->AddBuilding(*level.frame, level.AddObject({10, 0, 10}));
  table->AddBuilding(*level.frame, level.AddObject({60, 0, 150}));
  table->AddBuilding(*level.frame, level.AddObject({20, 0, 20}));
  // Outside the sector's locations: no building at all.
  table->AddBuilding(*level.frame, level.AddObject({-400, 0, 10}));
  // Turned a quarter about the vertical: the footprint's centre turns with it.
  table->AddBuilding(*level.frame, level.AddObject({100, 0, 120}, 7, 0, "", 1.5707964f));

  CCombatGroup& first = *table->FindGroup(1);
  CCombatGroup& second = *table->FindGroup(2);
  ASSERT_EQ(first.Buildings.size(), 2u);
  ASSERT_EQ(second.Buildings.size(), 2u);
  EXPECT_EQ(first.Side, kSidePlayer);
  EXPECT_EQ(second.Side, 2);
  const CBuildingTarget& a = *first.GetBuilding(0);
  EXPECT_EQ(a.Position, CMatVector3(15, 0, 15));
  EXPECT_FLOAT_EQ(a.Radius, std::sqrt(59.0f));
  EXPECT_EQ(a.Index, 0);
  EXPECT_EQ(first.GetBuilding(1)->Index, 1);
  EXPECT_EQ(first.GetBuilding(2), nullptr);
  EXPECT_EQ(first.GetBuilding(-1), nullptr);
  EXPECT_EQ(a.Side, kSidePlayer);
  EXPECT_EQ(a.ContestTimer, -1.0f);
  EXPECT_EQ(second.GetBuilding(0)->Side, 2);
  // The footprint's offset (5, 0, 5) turns into (-5, 0, 5), which moves the centre from the
  // object's (100, 0, 120) to (95, 0, 125). The tolerance takes up rounding in the rotation.
  const CMatVector3 turned = second.GetBuilding(1)->Position;
  EXPECT_NEAR(turned.x, 95.0f, 1e-4f);
  EXPECT_NEAR(turned.z, 125.0f, 1e-4f);
  EXPECT_EQ(first.LevelPosition, level.frame->MapToLevel(level.locations[0]->GetPosition()));

  EXPECT_EQ(table->FindGroup(9), nullptr);
  EXPECT_EQ(table->GetGroupSide(9), kSideNone);
  EXPECT_EQ(table->GetGroupSide(2), 2);

  float distance = 0.0f;
  // The search crosses group borders: the centre (65, 0, 155) is about 21 units away and (95, 0,
  // 125) about 47, so the second group's first building wins.
  EXPECT_EQ(table->NearestBuilding({50, 0, 140}, distance, CSideFilter{}), second.GetBuilding(0));
  EXPECT_EQ(table->NearestBuilding({16, 0, 16}, distance, CSideFilter{}), &a);
  EXPECT_FLOAT_EQ(distance, std::sqrt(2.0f));
  // Only buildings hostile to the player's side: those of the second group.
  EXPECT_EQ(table->NearestBuilding({16, 0, 16}, distance, CSideFilter{kSidePlayer, kRelationHostile}),
            second.GetBuilding(1));
  // A search without a match returns null and overwrites the distance with the largest float, so a
  // value left from an earlier search can't be taken for a result.
  EXPECT_EQ(first.NearestBuilding({16, 0, 16}, distance, CSideFilter{kSidePlayer, kRelationHostile}), nullptr);
  EXPECT_EQ(distance, 3.4028235e38f);
}

// Kinds 0 and 2 become posts of the building, each with its own list and numbering from 0. Kind 1
// becomes a named spot and kind 3 is dropped. far_a and far_b are both 10 units from the centre
// and keep the order in which they were added.
TEST(NpcGroups, PostsAreSortedByDistanceAndNumberedWhenFinished) {
  CNpcGroupLevel level;
  auto table = level.MakeTable();
  table->AddBuilding(*level.frame, level.AddObject({10, 0, 10}));  // centre (15, 0, 15)
  table->AddPostObject(&level.mesh, level.AddObject({25, 0, 15}, 2, 0, "far_a"));
  table->AddPostObject(&level.mesh, level.AddObject({15, 0, 25}, 2, 0, "far_b"));
  table->AddPostObject(&level.mesh, level.AddObject({20, 0, 15}, 2, 0, "near"));
  table->AddPostObject(&level.mesh, level.AddObject({15, 0, 40}, 2, 2, "militia"));
  table->AddPostObject(&level.mesh, level.AddObject({30, 0, 30}, 2, 1, "boss"));
  table->AddPostObject(&level.mesh, level.AddObject({30, 0, 30}, 2, 3, "nothing"));
  // The upper-case name still counts as a patrol, which joins the kind-0 list behind the standing
  // posts because it is 30 units away.
  table->AddPath(&level.mesh, CNpcGroupLevel::MakePath("PATROL_3", {{15, 0, 45}, {40, 0, 45}}));
  // One letter short of "patrol", so this path ends up as a named spot with its route instead of a
  // post.
  table->AddPath(&level.mesh, CNpcGroupLevel::MakePath("patro", {{50, 0, 50}}));
  // A patrol without points has no place to stand and appears in neither list.
  table->AddPath(&level.mesh, CNpcGroupLevel::MakePath("patrol_empty", {}));
  table->FinishGroups();

  const CBuildingTarget& building = *table->FindGroup(1)->GetBuilding(0);
  EXPECT_EQ(PostNames(building, 0), (std::vector<std::string>{"near#0", "far_a#1", "far_b#2", "PATROL_3#3"}));
  EXPECT_EQ(PostNames(building, 2), (std::vector<std::string>{"militia#0"}));
  EXPECT_TRUE(PostNames(building, 1).empty());
  EXPECT_TRUE(PostNames(building, 3).empty());

  const CGuardPost& patrol = *building.GetPost(0, 3);
  EXPECT_EQ(patrol.Kind, 0);
  EXPECT_EQ(patrol.Placement.heading, 0.0f);
  EXPECT_EQ(patrol.Route.points.size(), 2u);
  // Measured from the route's first point, (15, 0, 45), to the centre (15, 0, 15); the second
  // point would give about 39.
  EXPECT_FLOAT_EQ(patrol.Distance, 30.0f);
  EXPECT_EQ(patrol.Building, &building);
  EXPECT_EQ(patrol.Group, table->FindGroup(1));
  EXPECT_TRUE(building.GetPost(0, 0)->Route.points.empty());
  // Both an index past the end of a list and a kind that has no list give null.
  EXPECT_EQ(building.GetPost(0, 4), nullptr);
  EXPECT_EQ(building.GetPost(5, 0), nullptr);

  const std::vector<CNamedSpot>& spots = table->GetNamedSpots();
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[0].Name, "boss");
  EXPECT_EQ(spots[0].FromPath, 0);
  EXPECT_EQ(spots[1].Name, "patro");
  EXPECT_EQ(spots[1].FromPath, 1);
  EXPECT_EQ(spots[1].Route.points.size(), 1u);
}

// A post without a building to attach to is dropped and does not turn into a named spot. The boss
// needs no building, so it is the one spot left.
TEST(NpcGroups, PostsAndPatrolsWithoutAnyBuildingAreSkipped) {
  CNpcGroupLevel level;
  auto table = level.MakeTable();
  table->AddPostObject(&level.mesh, level.AddObject({25, 0, 15}, 2, 0, "guard"));
  table->AddPath(&level.mesh, CNpcGroupLevel::MakePath("patrol", {{15, 0, 45}}));
  table->AddPostObject(&level.mesh, level.AddObject({30, 0, 30}, 2, 1, "boss"));
  table->FinishGroups();
  EXPECT_TRUE(table->FindGroup(1)->Buildings.empty());
  EXPECT_EQ(table->AssignPost(5, 1, 1), nullptr);
  EXPECT_EQ(table->GetNamedSpots().size(), 1u);
}

TEST(NpcGroups, PostSnapsFallBackToTheWideBoxAndStayWhenNothingIsFound) {
  CNpcGroupLevel level;
  level.mesh.AddBox(0, 0, 4, 4);
  // The nearest face is z = 4, while the sides in x are 2 units away. The point is expected just
  // beyond that face, at 4.01.
  CMatVector3 inWall(2, 0, 3.5f);
  SnapPointToNavMesh(&level.mesh, inWall, 1);  // 0.5 from the face: the narrow box reaches it
  EXPECT_NEAR(inWall.z, 4.01f, 1e-4f);
  level.mesh.AddBox(100, 100, 140, 140);
  CMatVector3 deep(110, 0, 120);
  SnapPointToNavMesh(&level.mesh, deep, 1);  // 10 from the face: only the wide box
  EXPECT_NEAR(deep.x, 99.99f, 1e-3f);
  // Neither box finds ground here, so the point must come back unchanged, height included.
  CMatVector3 outside(2900, 5, 900);
  SnapPointToNavMesh(&level.mesh, outside, 1);
  EXPECT_EQ(outside, CMatVector3(2900, 5, 900));
}

// A building of group 1 with the given number of kind-0 posts at distances
// 5, 10, 15 ...
struct PostedBuilding {
  // Posts are added in order of growing distance, so post i keeps list number i after sorting and
  // tests can address it by that number.
  explicit PostedBuilding(int32_t posts) : table(level.MakeTable()) {
    table->AddBuilding(*level.frame, level.AddObject({10, 0, 10}));
    for (int32_t i = 0; i < posts; ++i) {
      table->AddPostObject(&level.mesh, level.AddObject({15.0f + 5.0f * static_cast<float>(i + 1), 0, 15}, 2, 0,
                                                        "p" + std::to_string(i)));
    }
    table->FinishGroups();
    building = table->FindGroup(1)->GetBuilding(0);
  }
  // Must stay ahead of the table, since members are built in declaration order and the table is
  // made from the level.
  CNpcGroupLevel level;
  std::unique_ptr<CCombatGroupTable> table;
  CBuildingTarget* building = nullptr;
};

// The fourth power pulls the draw towards 0 and so towards near posts. With five free posts, u =
// 0.5 gives 0.0625 x 4 = 0.25 and picks the nearest one, while u = 0.9 gives about 2.6 and picks
// the third.
TEST(NpcGroups, PickFreePostFavoursTheNearestFreePostsAndCountsTakenOnes) {
  PostedBuilding posted(5);
  CBuildingTarget& building = *posted.building;
  CBaseRandom random(3);
  CBaseRandom twin(3);
  std::vector<int32_t> expected;
  std::vector<int32_t> taken;
  for (int32_t id = 100; id < 105; ++id) {
    // d = floor(u^4 x (free - 1)) among the free posts in list order.
    const float u = twin.NextFloat();
    const int32_t freeCount = 105 - id;
    const auto d = static_cast<int32_t>(u * u * u * u * static_cast<float>(freeCount - 1));
    int32_t number = 0;
    for (int32_t i = 0; i < 5; ++i) {
      // The counter moves on free posts alone, because the second operand is not evaluated for a
      // taken one. The expected post is worked out before the real pick, which would change what
      // is free.
      if (building.GetPost(0, i)->IsFree() && number++ == d) expected.push_back(i);
    }
    const CGuardPost* post = building.PickFreePost(id, random, 0);
    ASSERT_NE(post, nullptr);
    taken.push_back(post->ListIndex);
    EXPECT_EQ(post->AssignedId, id);
    EXPECT_EQ(building.Taken[0], id - 99);
  }
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(building.PickFreePost(200, random, 0), nullptr);
  EXPECT_EQ(random.Next(), twin.Next());  // a full list draws nothing

  // Posts are released by character, so the caller needs the kind and the id but not the post.
  // Taken must drop with it, from 5 to 4.
  building.ReleaseCharacterPosts(0, 102);
  EXPECT_EQ(building.Taken[0], 4);
  // The one free post is always the answer.
  EXPECT_EQ(building.PickFreePost(300, random, 0)->AssignedId, 300);
  // An id of -1 frees the post. Taken may change only when a post goes from free to taken or back,
  // not when one holder replaces another.
  building.AssignPostTo(*building.GetPost(0, 0), -1);
  EXPECT_EQ(building.Taken[0], 4);
  building.AssignPostTo(*building.GetPost(0, 0), -1);  // already free: no change
  EXPECT_EQ(building.Taken[0], 4);
  building.AssignPostTo(*building.GetPost(0, 0), 7);
  building.AssignPostTo(*building.GetPost(0, 0), 8);  // taken to taken: still one
  EXPECT_EQ(building.Taken[0], 5);
  // The building has no kind-2 posts at all, which gives the same null as a full list.
  EXPECT_EQ(building.PickFreePost(1, random, 2), nullptr);
}

// One kind-2 post per building means that three characters fill the group, and a full building
// passes the request on to the next in the shuffled order.
TEST(NpcGroups, PickPostShufflesTheBuildingsAndTriesThemFromTheLast) {
  CNpcGroupLevel level;
  auto table = level.MakeTable();
  for (float x : {10.0f, 40.0f, 70.0f}) {
    table->AddBuilding(*level.frame, level.AddObject({x, 0, 10}));
    table->AddPostObject(&level.mesh, level.AddObject({x + 5.0f, 0, 20}, 2, 2, "m"));
  }
  table->FinishGroups();
  CCombatGroup& group = *table->FindGroup(1);
  // Has the same seed as the level's generator, so it must make the same draws in the same order
  // as AssignPost or later rounds drift apart.
  CBaseRandom twin(11);
  std::vector<const CGuardPost*> given;
  for (int32_t id = 1; id <= 3; ++id) {
    std::vector<int32_t> list = {0, 1, 2};
    std::vector<int32_t> order;
    while (!list.empty()) {
      // Draws without repeats by filling the gap with the last entry. Draws of 1, 0 and 0 turn {0,
      // 1, 2} into the order 1, 0, 2, and the buildings are then tried as 2, 0, 1.
      const uint32_t k = twin.NextBelow(static_cast<uint32_t>(list.size()));
      order.push_back(list[k]);
      list[k] = list.back();
      list.pop_back();
    }
    int32_t expected = -1;
    for (auto it = order.rbegin(); it != order.rend() && expected < 0; ++it) {
      if (group.GetBuilding(*it)->Taken[2] == 0) expected = *it;
    }
    // Stands for the one draw made inside the building that has a free post. Full buildings draw
    // nothing, so a single call is right however many were passed over.
    twin.NextFloat();
    const CGuardPost* post = table->AssignPost(id, 5, 1);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->Building->Index, expected);
    given.push_back(post);
  }
  EXPECT_EQ(table->AssignPost(4, 5, 1), nullptr);
  // Role 0 maps to kind 3, for which no posts are kept; the next call fails because there is no
  // group 7.
  EXPECT_EQ(table->AssignPost(4, 0, 1), nullptr);
  EXPECT_EQ(table->AssignPost(4, 5, 7), nullptr);

  // The arguments are group, building index, kind and character id, so the second character's post
  // is the one that opens up.
  table->ReleasePost(1, given[1]->Building->Index, 2, 2);
  EXPECT_TRUE(given[1]->IsFree());
  table->ReleasePost(1, 9, 2, 3);  // no such building: nothing
  table->ReleasePost(8, 0, 2, 3);  // no such group: nothing
  int32_t free = 0;
  for (const auto& building : group.Buildings) free += building->Taken[2] == 0 ? 1 : 0;
  EXPECT_EQ(free, 1);
}

TEST(NpcGroups, RoleKindsOfPostsAndLoneTargets) {
  // The position in the array is the role: role 1 takes kind-0 posts, role 5 takes kind-2 posts,
  // and the others map to kind 3 and so get no post.
  const int32_t expected[] = {3, 0, 3, 3, 3, 2, 3, 3, 3};
  for (int32_t role = 0; role <= 8; ++role) EXPECT_EQ(GetPostKindOfRole(role), expected[role]) << role;
  // A target standing alone (no group, no object) is never lost.
  const CBuildingTarget alone(CMatVector3(7, 8, 9));
  EXPECT_EQ(alone.GetPosition(), CMatVector3(7, 8, 9));
  EXPECT_FALSE(alone.IsLost());
}

TEST(NpcGroups, RandomPositionNearDrawsAroundABuildingOnSeededGround) {
  CNpcGroupLevel level;
  auto table = level.MakeTable();
  table->AddBuilding(*level.frame, level.AddObject({10, 0, 10}));
  CPlacement placement;
  EXPECT_FALSE(table->RandomPositionNear(2, placement));  // a group without buildings
  EXPECT_FALSE(table->RandomPositionNear(5, placement));

  // Starts fresh after the two failed calls above, so the test also requires that a refused
  // request draws nothing.
  CBaseRandom twin(11);
  ASSERT_TRUE(table->RandomPositionNear(1, placement));
  // The choice among buildings costs a draw even when there is just one, and leaving it out would
  // shift the values that follow.
  twin.NextBelow(1);
  // Distances start at 150 and span 300 more, so a draw of 0.5 gives 300 units. The angle serves
  // both as direction from the building and as the heading.
  const float distance = twin.NextFloat() * 300.0f + 150.0f;
  const float angle = twin.NextFloat() * 6.2831855f;
  EXPECT_EQ(placement.heading, angle);
  EXPECT_NEAR(placement.position.x, 15.0f + distance * std::cos(angle), 1e-3f);
  EXPECT_NEAR(placement.position.z, 15.0f + distance * std::sin(angle), 1e-3f);

  // Without seed-connected ground every try fails: the building itself, the
  // last try's angle, after 30 tries.
  level.mesh.seeded = false;
  ASSERT_TRUE(table->RandomPositionNear(1, placement));
  twin.NextBelow(1);
  float last = 0.0f;
  for (int32_t i = 0; i < 30; ++i) {
    // Each failed try still uses up its distance draw before its angle.
    twin.NextFloat();
    last = twin.NextFloat() * 6.2831855f;
  }
  EXPECT_EQ(placement.position, CMatVector3(15, 0, 15));
  EXPECT_EQ(placement.heading, last);
  EXPECT_EQ(level.random.Next(), twin.Next());
}

// The buildings of both groups with a combat whose characters stand in
// them.
class NpcGroupOwnership : public ::testing::Test {
 protected:
  // Posts lie 5 units from their building's centre. Both buildings start without guards, so a test
  // that needs one held has to post someone first.
  NpcGroupOwnership() : table(level.MakeTable()) {
    table->AddBuilding(*level.frame, level.AddObject({10, 0, 10}));   // ours, centre (15, 0, 15)
    table->AddBuilding(*level.frame, level.AddObject({10, 0, 150}));  // theirs, centre (15, 0, 155)
    table->AddPostObject(&level.mesh, level.AddObject({20, 0, 15}, 2, 0, "ours"));
    table->AddPostObject(&level.mesh, level.AddObject({20, 0, 155}, 2, 0, "theirs"));
    table->FinishGroups();
    ours = table->FindGroup(1)->GetBuilding(0);
    theirs = table->FindGroup(2)->GetBuilding(0);
  }

  // The combat goes first because the table looks characters up in its query grid; in the other
  // order it would work with old positions. The combat gets zero time, so the seconds count for
  // the table alone.
  void Step(float seconds) {
    world.combat->Update(0.0f, true);  // places the characters in the query grid
    table->Update(seconds, *world.combat);
  }

  CNpcGroupLevel level;
  std::unique_ptr<CCombatGroupTable> table;
  tactical_fixtures::CTacticalWorld world;
  CBuildingTarget* ours = nullptr;
  CBuildingTarget* theirs = nullptr;
};

// The timer rests at -1 and starts from 0 when a hostile enters, so it reads 1.0 after the first
// step, 1.9 after the second and 2.1 after the third, past the limit of two seconds.
TEST_F(NpcGroupOwnership, AnUnguardedBuildingFallsAfterTwoSecondsOfHostiles) {
  world.AddCharacter(1, "raider", 2, {16, 0, 16});
  Step(1.0f);
  EXPECT_EQ(ours->HostilePresent, 1);
  EXPECT_EQ(ours->ContestTimer, 1.0f);
  Step(0.9f);
  EXPECT_EQ(ours->Side, kSidePlayer);
  std::vector<CBuildingState> states;
  table->CollectBuildingStates(states);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].Status, 1);
  EXPECT_EQ(states[0].Position, CMatVector3(15, 0, 15));
  EXPECT_EQ(states[1].Status, 0);  // the enemy's unguarded building fell at the first update
  Step(0.2f);
  EXPECT_EQ(ours->Side, 2);
  // Its only building lost, the group changes hands with it.
  EXPECT_EQ(table->GetGroupSide(1), 2);
  // Building and group now share a side, so the building does not count as lost although its first
  // owner no longer holds it.
  EXPECT_FALSE(ours->IsLost());
}

// The guard at (18, 0, 18) is about 4.2 units from the centre, well within the radius of about
// 7.7, so both sides are present at once.
TEST_F(NpcGroupOwnership, FriendsInsideHoldTheTimerAndAPostedGuardHoldsForTwoMinutes) {
  world.AddCharacter(1, "raider", 2, {16, 0, 16});
  tactical_fixtures::CFakePlayer& friendly = world.AddCharacter(2, "guard", kSidePlayer, {18, 0, 18});
  for (int32_t i = 0; i < 5; ++i) Step(1.0f);
  EXPECT_EQ(ours->FriendlyPresent, 1);
  // With a friend inside, the timer is held at 0.1 instead of adding up the five seconds.
  EXPECT_FLOAT_EQ(ours->ContestTimer, 0.1f);
  EXPECT_EQ(ours->Side, kSidePlayer);

  // The friend posted as a guard but standing outside: lost only after more
  // than 120 s.
  friendly.position = CMatVector3(90, 0, 90);
  ours->AssignPostTo(*ours->GetPost(0, 0), 2);
  // Counting goes on from 0.1, to 60.1 and then 119.9, still under the limit; the last 0.2 seconds
  // bring it to 120.1.
  Step(60.0f);
  Step(59.8f);
  EXPECT_EQ(ours->FriendlyPresent, 0);
  EXPECT_EQ(ours->Side, kSidePlayer);
  Step(0.2f);
  EXPECT_EQ(ours->Side, 2);
}

TEST_F(NpcGroupOwnership, DownedAndDeadHostilesDoNotCount) {
  world.AddCharacter(1, "raider", 2, {16, 0, 16}).GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  world.AddCharacter(3, "corpse", 2, {17, 0, 17}).GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDead, true);
  tactical_fixtures::CFakePlayer& gone = world.AddCharacter(4, "gone", 2, {18, 0, 18});
  // Without state flags the character is ignored, even though it is neither downed nor dead and
  // stands inside.
  gone.stateFlags = 0;
  for (int32_t i = 0; i < 3; ++i) Step(1.0f);
  EXPECT_EQ(ours->HostilePresent, 0);
  EXPECT_EQ(ours->ContestTimer, -1.0f);
  EXPECT_EQ(ours->Side, kSidePlayer);
}

// The living guard is what holds the building here, as no player character is near it. Once he is
// dead, one update has to free his post, turn the building and then turn the group.
TEST_F(NpcGroupOwnership, AnEnemyBuildingWhoseGuardsDiedFallsToThePlayerAndTheGroupFollows) {
  tactical_fixtures::CFakePlayer& guard = world.AddCharacter(7, "guard", 2, {20, 0, 155});
  theirs->AssignPostTo(*theirs->GetPost(0, 0), 7);
  Step(0.1f);
  EXPECT_EQ(theirs->Side, 2);
  EXPECT_EQ(table->FindGroup(2)->Side, 2);
  guard.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDead, true);
  Step(0.1f);
  EXPECT_EQ(theirs->Taken[0], 0);
  EXPECT_TRUE(theirs->GetPost(0, 0)->IsFree());
  EXPECT_EQ(theirs->Side, kSidePlayer);
  EXPECT_EQ(table->FindGroup(2)->Side, kSidePlayer);
  EXPECT_EQ(table->GetGroupSide(2), kSidePlayer);
  EXPECT_FALSE(theirs->IsLost());

  // A guard who left the level frees the post as well.
  ours->AssignPostTo(*ours->GetPost(0, 0), 99);
  // No character has id 99, so the update finds no holder for the post and has to clear it.
  Step(0.1f);
  EXPECT_EQ(ours->Taken[0], 0);
}

// A group takes its side from its buildings when they change hands; with none to go by, the side
// given by its location has to stay.
TEST_F(NpcGroupOwnership, AGroupWithoutBuildingsKeepsItsSide) {
  auto& location = level.AddLocation(3, {200, 200, 210, 210}, 2);
  table->AddGroup(*level.frame, location);
  for (int32_t i = 0; i < 3; ++i) Step(0.1f);
  EXPECT_EQ(table->GetGroupSide(3), 2);
}

}  // namespace
}  // namespace Logic::KS
