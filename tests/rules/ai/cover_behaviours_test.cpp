/*
 * Checks how cover points are scored and chosen, and which commands the cover and movement
 * behaviours build from the choice. The fixture joins a fake control, a grid and a one-polygon
 * navigation mesh; tests add points to the grid and set the protection of each point and stance in
 * the control. The behaviours then search through the shared info, and the tests read the chosen
 * spot or the command list. Several tests change the control halfway, so later expectations rest
 * on earlier steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rules/ai/cover_behaviours.h"
#include "rules/ai/grid.h"
#include "tests/rules/ai/behaviour_fixture.h"

namespace cover_behaviours_test {

using namespace Logic::KS;

class CoverBehaviours : public ::testing::Test {
 protected:
  void SetUp() override {
    control.grid = &grid;
    // One polygon around everything: path distance is the straight distance.
    control.navMesh.circleEntries = {{1, 0.0f, CMatVector3()}};
  }
  // Puts the point into cell 1, the polygon that SetUp's circle entry names, so that searches come
  // across it. The grid owns the point; the returned pointer stays good while the cell keeps it,
  // even when more points are added.
  CGridPoint* AddPoint(const CMatVector3& position, uint32_t flags = 1) {
    auto point = std::make_unique<CGridPoint>(position);
    point->SetFlags(flags);
    CGridPoint* raw = point.get();
    grid.GetOrCreateCell(1).Points.push_back(std::move(point));
    return raw;
  }

  ai_test::CWorldBrainControl control;
  // Both the grid and the info below take addresses inside control, so control has to be declared
  // before them.
  CGrid grid{&control.navMesh};
  CBrainInfo info{&control, ai_test::OrdersOf(1), CBrainAssignment()};
};

TEST_F(CoverBehaviours, weighting_trades_travel_against_protection) {
  CGridPoint* near = AddPoint(CMatVector3(5.0f, 0.0f, 0.0f));
  CGridPoint* far = AddPoint(CMatVector3(40.0f, 0.0f, 0.0f));
  // Protection is stored per point and stance: the near point gives 0.5 in stance 1, the far one
  // 1.0 in stance 2.
  control.cover[{near, 1}] = 0.5f;
  control.cover[{far, 2}] = 1.0f;
  struct CCase {
    int32_t weighting;
    float x;
    int32_t stance;
  };
  // Weightings 0 and 1 favour the short way and take the half-protected point at 5; 2 and 3 favour
  // protection and accept the walk to 40.
  for (const CCase& c : {CCase{0, 5.0f, 1}, CCase{1, 5.0f, 1}, CCase{2, 40.0f, 2}, CCase{3, 40.0f, 2}}) {
    const TakeCoverArgs args{60.0f, c.weighting, 0, 0};
    const CoverSpot best = FindBestCover(info, CMatVector3(), args);
    EXPECT_FLOAT_EQ(best.Pose.GetPosition().x, c.x) << c.weighting;
    EXPECT_EQ(best.Pose.GetStance(), c.stance);
    const CBehaviour cover = TakeCover(info, args);
    EXPECT_EQ(cover.BehaviourId, BehaviourId::kTakeCover);
    ASSERT_FALSE(cover.Commands.empty());
    bool reached = false;
    // The goto is searched for in the whole list, since the test does not fix its place among the
    // other commands.
    for (const CPlayerCommand& command : cover.Commands) {
      reached |= command.GetKind() == CommandKind::kGoto && command.GetPointParam(0).x == c.x;
    }
    EXPECT_TRUE(reached) << c.weighting;
  }
  // Fire bonus for low cover (no standing sector) lifts the near point.
  near->AddSector(1, 0.0f, 1.0f);
  far->AddSector(2, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(FindBestCover(info, CMatVector3(), TakeCoverArgs{60.0f, 2, 0, 0}).Pose.GetPosition().x, 40.0f);
  // The arguments differ from the line above only in the third value, which turns the bonus on and
  // moves the choice from 40 to 5.
  EXPECT_FLOAT_EQ(FindBestCover(info, CMatVector3(), TakeCoverArgs{60.0f, 2, 1, 0}).Pose.GetPosition().x, 5.0f);
}

TEST_F(CoverBehaviours, taken_excluded_and_unprotected_points_are_never_chosen) {
  CGridPoint* taken = AddPoint(CMatVector3(10.0f, 0.0f, 0.0f));
  CGridPoint* excluded = AddPoint(CMatVector3(0.0f, 0.0f, 10.0f), 1 | 4);
  CGridPoint* bare = AddPoint(CMatVector3(-10.0f, 0.0f, 0.0f));
  control.cover[{taken, 1}] = 1.0f;
  control.cover[{excluded, 1}] = 1.0f;
  // This protection is above zero but so small that it must count as none.
  control.cover[{bare, 1}] = 1e-8f;
  // The other character stands 5 units from the first point, which is enough to make it taken.
  control.others = {CMatVector3(15.0f, 0.0f, 0.0f)};
  EXPECT_EQ(FindBestCover(info, CMatVector3(), TakeCoverArgs{60.0f, 2, 1, 1}).Score, 0.0f);
  EXPECT_TRUE(TakeCover(info, TakeCoverArgs{60.0f, 2, 1, 1}).Commands.empty());
  const CoverSpotArgs spot{CMatVector3(), CMatVector3(1.0f, 0.0f, 0.0f), 60.0f, 1, 1};
  EXPECT_TRUE(CoverCommandsNear(info, spot).empty());
  EXPECT_TRUE(TakeCoverBeforeCombat(info, spot).Commands.empty());
  // Once the other character is gone the point at x = 10 can be used, which shows that its
  // presence was what ruled the point out.
  control.others.clear();
  EXPECT_FALSE(CoverCommandsNear(info, spot).empty());
}

TEST_F(CoverBehaviours, cover_before_combat_moves_looks_around_and_reloads_or_waits) {
  CGridPoint* point = AddPoint(CMatVector3(10.0f, 0.0f, 0.0f));
  control.cover[{point, 2}] = 0.4f;
  const CoverSpotArgs spot{CMatVector3(), CMatVector3(0.0f, 0.0f, 1.0f), 60.0f, 0, 0};
  for (const bool low : {false, true}) {
    control.magazineLow = low;
    const CBehaviour watch = TakeCoverBeforeCombat(info, spot);
    EXPECT_EQ(watch.BehaviourId, BehaviourId::kTakeCoverPreComb);
    ASSERT_GE(watch.Commands.size(), 4u);
    // The last three commands are counted from the end, because the number of moving commands
    // before them may vary.
    const size_t n = watch.Commands.size();
    EXPECT_EQ(watch.Commands[n - 3].GetKind(), CommandKind::kRotateTo);
    EXPECT_EQ(watch.Commands[n - 2].GetKind(), CommandKind::kWait);
    EXPECT_EQ(watch.Commands[n - 1].GetKind(), low ? CommandKind::kReload : CommandKind::kWait);
  }
}

TEST_F(CoverBehaviours, stance_lists_pop_up_and_drop_unless_the_wall_is_close) {
  const CBehaviour pop = TakeCoverByStances(info, StanceListArgs{{1, 0}, 1.5f});
  EXPECT_EQ(pop.BehaviourId, BehaviourId::kTakeCover);
  // The wait stands between the two stances and none follows the last, so two stances make three
  // commands and one stance makes one.
  ASSERT_EQ(pop.Commands.size(), 3u);
  EXPECT_EQ(pop.Commands[0].GetIntParam(0), 1);
  EXPECT_EQ(pop.Commands[1].GetKind(), CommandKind::kWait);
  EXPECT_FLOAT_EQ(pop.Commands[1].GetFloatParam(0), 1.5f);
  EXPECT_EQ(pop.Commands[2].GetIntParam(0), 0);
  EXPECT_EQ(TakeCoverByStances(info, StanceListArgs{{0}, 0.0f}).Commands.size(), 1u);
  // The block begins 6 units along x, close enough to suppress the whole list.
  control.navMesh.AddBox(6.0f, -5.0f, 8.0f, 5.0f);
  EXPECT_TRUE(TakeCoverByStances(info, StanceListArgs{{0}, 0.0f}).Commands.empty());
}

TEST_F(CoverBehaviours, tactical_move_advances_a_random_stretch) {
  const TacticalMoveArgs args{CMatVector3(200.0f, 0.0f, 0.0f), 0.0f, ReachSearch(0, 0.0f, 0), 3};
  // No path has been set yet, so there is nothing to advance along.
  EXPECT_TRUE(TacticalMove(info, args).Commands.empty());
  control.player.pathPoints = {CMatVector3(), CMatVector3(60.0f, 0.0f, 0.0f)};
  // The target is 60 units away and the stopping distance is 70, so the move counts as done
  // already.
  EXPECT_TRUE(TacticalMove(info, TacticalMoveArgs{CMatVector3(60.0f, 0.0f, 0.0f), 70.0f, {}, 3}).Commands.empty());
  control.player.pathPoints = {CMatVector3(), CMatVector3(200.0f, 0.0f, 0.0f)};
  // The stretch is random, so one run would say little; fifty runs must all end from 75 up to, but
  // not at, 150 along the path of 200.
  for (int32_t i = 0; i < 50; ++i) {
    const CBehaviour move = TacticalMove(info, args);
    EXPECT_EQ(move.BehaviourId, BehaviourId::kTacticalMove);
    ASSERT_EQ(move.Commands.size(), 2u);
    EXPECT_EQ(move.Commands[0].GetIntParam(0), 2);
    EXPECT_EQ(move.Commands[1].GetKind(), CommandKind::kGoto);
    const float x = move.Commands[1].GetPointParam(0).x;
    EXPECT_GE(x, 75.0f);
    EXPECT_LT(x, 150.0f);
  }
  // Not mode 3: cover near the point wins over the plain run.
  CGridPoint* point = AddPoint(CMatVector3(100.0f, 0.0f, 0.0f));
  control.cover[{point, 1}] = 0.5f;
  // The entry position moves to the new point as well, so that the cover search finds it close by.
  control.navMesh.circleEntries = {{1, 0.0f, CMatVector3(100.0f, 0.0f, 0.0f)}};
  const CBehaviour covered = TacticalMove(info, TacticalMoveArgs{args.Target, 0.0f, {}, 0});
  // The plain run gives exactly two commands, so three or more with a wait at the end tell the
  // covered move apart.
  ASSERT_GE(covered.Commands.size(), 3u);
  EXPECT_EQ(covered.Commands.back().GetKind(), CommandKind::kWait);
}

}  // namespace cover_behaviours_test
