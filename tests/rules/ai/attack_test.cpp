/*
 * Checks how an attack is decided, how a place to attack from is scored and chosen, and how the
 * shared movement helpers turn a pose into commands. A fake brain control supplies the player, the
 * known enemies and, through its choose callback, the target a pose would have, so a test can
 * dictate what the decision sees. Where chance is involved, a twin generator with the same seed
 * repeats the draws and tells what to expect. That works while the twin draws in the same order as
 * the code under test. Results are mostly compared as lists of command kinds.
 */
#include "rules/ai/attack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "code_shared/navigation/mesh_recast.h"
#include "rules/ai/ai_constants.h"
#include "rules/ai/behaviour_utilities.h"
#include "rules/ai/grid.h"
#include "tests/rules/ai/brain_fakes.h"
#include "tests/fixtures/navigation/navmesh_fixture.h"

namespace Logic::KS {
namespace {

using ai_test::CFakeBrainControl;

struct AttackWorld {
  // The player stands at x 50 and the enemy at x 100 on the same z, so they start 50 apart with
  // the enemy along +x. The distances and angles in the tests below build on this.
  explicit AttackWorld(uint32_t seed = 3) : control(seed), info(&control, ai_test::OrdersOf(3), CBrainAssignment()) {
    control.player.position = CMatVector3(50, 0, 20);
    CAIKnownPlayer enemy;
    enemy.Id = 70;
    enemy.Side = 2;
    enemy.Position = CMatVector3(100, 0, 20);
    control.knowledge.players = {enemy};
  }
  // Must stay declared before info: members are initialised in declaration order, and info's
  // constructor is given the address of control.
  CFakeBrainControl control;
  CBrainInfo info;
};

// The choice keeps the record pointer, so the record must outlive it, and null is not accepted
// because the id is read through it. TargetValue equals the hit value, so one number sets both.
CAITargetChoice Direct(const CAIKnownPlayer* record, float hit, bool zone0, bool zone1, bool zone2) {
  CAITargetChoice choice;
  choice.Record = record;
  choice.PoseId = record->Id;
  choice.HitValue = hit;
  choice.Zones[0] = zone0;
  choice.Zones[1] = zone1;
  choice.Zones[2] = zone2;
  choice.TargetValue = hit;
  return choice;
}

std::vector<int32_t> Kinds(const CBehaviour& behaviour) {
  std::vector<int32_t> kinds;
  for (const CPlayerCommand& command : behaviour.Commands) kinds.push_back(command.GetKind());
  return kinds;
}

// The zones are preferred in the order 1, 0, 2, and 3 is expected when none is open: {true, true,
// true} gives 1, while {true, false, true} falls back to 0.
TEST(Attack, fires_at_the_best_zone_and_skips_one_time_in_four) {
  struct Case {
    bool zones[3];
    int32_t zone;
  };
  const Case cases[] = {
      {{true, true, true}, 1}, {{true, false, true}, 0}, {{false, false, true}, 2}, {{false, false, false}, 3}};
  for (const Case& entry : cases) {
    int32_t attacks = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      AttackWorld world(seed);
      // Predicts the skip for this seed. It holds as long as the one-in-four draw is the first one
      // Attack takes from the control's generator; a new draw ahead of it would break every test
      // that uses a twin.
      CBaseRandom twin(seed);
      const CAIKnownPlayer* enemy = &world.control.knowledge.players[0];
      world.control.choose = [&](const CPlayerPose&) {
        return Direct(enemy, 0.5f, entry.zones[0], entry.zones[1], entry.zones[2]);
      };
      const CBehaviour attack = Attack(world.info, false);
      EXPECT_EQ(attack.BehaviourId, BehaviourId::kAttack);
      if (twin.NextBelow(4) == 0) {
        EXPECT_FALSE(attack.HasCommands());
        continue;
      }
      ++attacks;
      ASSERT_EQ(Kinds(attack), (std::vector<int32_t>{CommandKind::kAttackPlayer}));
      EXPECT_EQ(attack.Commands[0].GetIntParam(0), 70);
      EXPECT_EQ(attack.Commands[0].GetIntParam(1), entry.zone);
    }
    // About 30 of the 40 seeds should attack. The loose bound guards against a run in which nearly
    // all seeds skip and the checks above are hardly reached.
    EXPECT_GT(attacks, 20);
  }
}

// The skip chance is 0 at 50, (75 - 50) / 50 = 0.5 at 75, and 1 from 100 onwards, so 130 checks
// that it stays at certainty beyond twice the range.
TEST(Attack, range_check_skips_with_a_chance_rising_from_the_effective_range_to_twice_it) {
  // Weapon best range 5: effective range 50. The enemy is 50 away at first.
  for (float distance : {50.0f, 75.0f, 100.0f, 130.0f}) {
    int32_t attacks = 0;
    int32_t tries = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      AttackWorld world(seed);
      // The player is at x 50, so adding 50 makes distance the exact gap between the two.
      world.control.knowledge.players[0].Position = CMatVector3(50.0f + distance, 0, 20);
      const CAIKnownPlayer* enemy = &world.control.knowledge.players[0];
      world.control.choose = [&](const CPlayerPose&) { return Direct(enemy, 0.5f, false, true, false); };
      CBaseRandom twin(seed);
      // Seeds lost to the general one-in-four skip are left out, so tries counts the calls where
      // the range check alone decides.
      if (twin.NextBelow(4) == 0) continue;
      ++tries;
      if (Attack(world.info, true).HasCommands()) ++attacks;
    }
    SCOPED_TRACE(distance);
    if (distance <= 50.0f) {
      EXPECT_EQ(attacks, tries);
    } else if (distance >= 100.0f) {
      EXPECT_EQ(attacks, 0);
    }
    // Half the tries should attack here. With roughly 150 tries the accepted band is about 37 to
    // 112, wide enough for random spread but clear of both extremes.
    if (distance == 75.0f) {
      EXPECT_GT(attacks, tries / 4);
      EXPECT_LT(attacks, tries * 3 / 4);
    }
  }
}

// The second friend is offset by (-5, 0, 8) from the player, which is atan(8 / 5), about 58
// degrees, off the line straight back and still counts as behind. The third is a full 90 degrees
// off and does not.
TEST(Attack, ducks_for_a_friend_behind_but_not_beside) {
  struct Case {
    CMatVector3 friendAt;
    std::vector<int32_t> kinds;
  };
  // The enemy lies along +x: behind is -x.
  const Case cases[] = {
      {{40, 0, 20}, {CommandKind::kTakeStance, CommandKind::kAttackPlayer}},
      {{45, 0, 28}, {CommandKind::kTakeStance, CommandKind::kAttackPlayer}},  // 58 degrees off
      {{50, 0, 10}, {CommandKind::kAttackPlayer}},                            // beside
  };
  for (const Case& entry : cases) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      AttackWorld world(seed);
      CBaseRandom twin(seed);
      if (twin.NextBelow(4) == 0) continue;
      world.control.friends = {entry.friendAt};
      const CAIKnownPlayer* enemy = &world.control.knowledge.players[0];
      world.control.choose = [&](const CPlayerPose& pose) {
        // Stance 1 gets the lower hit value, so a change to it can't be explained by better aim;
        // the friend behind has to be the cause.
        return Direct(enemy, pose.GetStance() == 1 ? 0.4f : 0.6f, false, true, false);
      };
      const CBehaviour attack = Attack(world.info, false);
      EXPECT_EQ(Kinds(attack), entry.kinds);
      if (entry.kinds.size() == 2) {
        EXPECT_EQ(attack.Commands[0].GetIntParam(0), 1);
      }
    }
  }
}

// Two draws matter here: the general skip, then one in five for holding fire. The twin has to take
// the first before its second draw lines up with the one inside Attack.
TEST(Attack, an_indirect_target_is_fired_at_four_times_in_five) {
  int32_t fired = 0;
  int32_t offered = 0;
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    AttackWorld world(seed);
    CBaseRandom twin(seed);
    if (twin.NextBelow(4) == 0) continue;
    ++offered;
    const CAIKnownPlayer* enemy = &world.control.knowledge.players[0];
    world.control.choose = [&](const CPlayerPose&) {
      // No hit value and no open zone leave the indirect point as the way to fire, which is why
      // the command is kAttack with a point and not kAttackPlayer.
      CAITargetChoice choice = Direct(enemy, 0.0f, false, false, false);
      choice.Indirect = true;
      choice.IndirectPoint = CMatVector3(100, 9, 20);
      return choice;
    };
    const CBehaviour attack = Attack(world.info, false);
    const bool expected = twin.NextBelow(5) != 0;
    EXPECT_EQ(attack.HasCommands(), expected);
    if (attack.HasCommands()) {
      ++fired;
      EXPECT_EQ(attack.Commands[0].GetKind(), CommandKind::kAttack);
      EXPECT_EQ(attack.Commands[0].GetPointParam(0), CMatVector3(100, 9, 20));
    }
  }
  EXPECT_GT(fired, offered / 2);
  EXPECT_LT(fired, offered);
  // Nothing known: no target is even looked for.
  AttackWorld empty(2);
  empty.control.knowledge.players.clear();
  // Repeated because a single call could end at the one-in-four skip and prove nothing about the
  // empty knowledge.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Attack(empty.info, false).HasCommands());
  EXPECT_TRUE(empty.control.chosenStances.empty());
}

// The cone opens from the origin along -x. (-10, 0, -5) is about 27 degrees off that axis and
// stays, while (0, 0, 10) at 90 and (10, 0, 0) at 180 go. The heading is in radians but the half
// angle in degrees, and a negative one still describes a cone.
TEST(Attack, cone_filter_keeps_order_points_at_the_origin_and_drops_beyond_the_half_angle) {
  std::vector<CMatVector3> positions = {{-10, 0, 0}, {0, 0, 0}, {0, 0, 10}, {-10, 0, -5}, {10, 0, 0}};
  RemoveOutsideCone(positions, CMatVector3(), kAIPi, -60.0f);
  EXPECT_EQ(positions, (std::vector<CMatVector3>{{-10, 0, 0}, {0, 0, 0}, {-10, 0, -5}}));
}

TEST(AttackPosition, scores_stances_by_target_value_travel_and_weapon) {
  AttackWorld world;
  world.control.player.stance = 2;
  // W = {0.5, 0.4, 0.3, 0.2}, K = {1, 0.6, 0, 0.1}.
  EXPECT_FLOAT_EQ(ScoreAttackStance(world.info, 0.5f, 1.0f, 2), 2.0f + 0.2f * 0.3f);
  // In both scores the base is one plus the third argument, and the bonus in brackets is scaled by
  // 0.2. The line above comes to 2.06 and this one to 1.5 - 0.044 = 1.456.
  EXPECT_FLOAT_EQ(ScoreAttackStance(world.info, 0.5f, 0.5f, 0), 1.5f + 0.2f * (0.5f - 0.5f - 0.22f));
  // A target value this close to zero scores exactly zero, not the base of 2 that the third
  // argument would otherwise earn.
  EXPECT_FLOAT_EQ(ScoreAttackStance(world.info, 1e-8f, 1.0f, 2), 0.0f);
  // A place with another AI character 10 away yields nothing.
  world.control.others = {CMatVector3(60, 0, 20)};
  EXPECT_EQ(EvaluateAttackSpot(world.info, {CMatVector3(50, 0, 20), 0.0f}, {}).Score, 0.0f);
  // The crowded place is turned down before a target is chosen for any stance.
  EXPECT_TRUE(world.control.chosenStances.empty());
}

// A heading error of 0.005 is tolerated, while 1.0 costs a turn alone. A wrong stance brings the
// full sequence of going, changing stance and turning, even though the place is the one already
// held.
TEST(AttackPosition, one_standing_in_the_best_pose_and_facing_the_target_has_no_place_to_take) {
  using namespace CommandKind;
  struct Case {
    float heading;
    int32_t stance;
    std::vector<int32_t> kinds;
  };
  // The enemy lies along heading 0; standing is the best stance here.
  const Case cases[] = {
      {0.0f, 2, {}},
      {0.005f, 2, {}},
      {1.0f, 2, {kRotateTo}},
      {0.0f, 1, {kGoto, kTakeStance, kRotateTo}},
  };
  for (const Case& c : cases) {
    AttackWorld world;
    world.control.player.heading = c.heading;
    world.control.player.stance = c.stance;
    const CAIKnownPlayer* enemy = &world.control.knowledge.players[0];
    // The same target value for every pose leaves the remaining score terms to decide which stance
    // wins.
    world.control.choose = [&](const CPlayerPose&) { return Direct(enemy, 0.5f, false, true, false); };
    EXPECT_EQ(Kinds(TakeAttackPosition(world.info, {world.control.player.position, 0.0f})), c.kinds)
        << c.heading << " " << c.stance;
  }
}

class AttackOnGround : public ::testing::Test {
 protected:
  void SetUp() override {
    mesh = LoadNavTacticalFixture();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // mesh.
    ASSERT_NE(mesh, nullptr);
    grid = std::make_unique<CGrid>(mesh.get());
    // 30 points in one polygon-free band of open ground: one cell per
    // polygon they fall on.
    for (int32_t i = 0; i < 30; ++i) {
      // Six columns by five rows, 3 apart: x runs from 20 to 35 and z from 20 to 32.
      CMatVector3 point(20.0f + static_cast<float>(i % 6) * 3.0f, 0.0f, 20.0f + static_cast<float>(i / 6) * 3.0f);
      NavPolyRef ref = 0;
      const float extents[3] = {2.0f, 4.0f, 2.0f};
      ASSERT_TRUE(mesh->FindNearestPoint(point, ref, 1, extents));
      // The polygon reference is the key, so points over the same polygon gather in one cell,
      // which owns them.
      grid->GetOrCreateCell(ref).Points.push_back(std::make_unique<CGridPoint>(point));
    }
  }
  // Declared before grid so that it is destroyed after it; the grid was built on a raw pointer to
  // this mesh.
  std::unique_ptr<CNavMeshRECAST> mesh;
  std::unique_ptr<CGrid> grid;
};

TEST_F(AttackOnGround, evaluates_few_grid_points_but_always_the_line_and_the_centre) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    AttackWorld world(seed);
    world.control.mesh = mesh.get();
    world.control.grid = grid.get();
    world.control.player.position = CMatVector3(30, 0, 25);
    world.control.player.moveSpeed = 1000.0f;  // travel costs nothing here
    world.control.knowledge.players[0].Position = CMatVector3(30, 0, 90);
    world.control.choose = [&](const CPlayerPose& pose) {
      CAITargetChoice choice;
      choice.Record = &world.control.knowledge.players[0];
      choice.PoseId = 70;
      choice.HitValue = 0.5f;
      // The nearer the enemy, the better the place.
      choice.TargetValue = 1.0f - (pose.GetPosition() - choice.Record->Position).Length() / 200.0f;
      return choice;
    };
    const AttackSpot best = FindAttackPosition(world.info, {CMatVector3(30, 0, 25), 40.0f});
    // Four stances (prone when there is room) per place evaluated.
    const size_t evaluations = world.control.chosenStances.size();
    // The limit is 44. Evaluating all 30 grid points in four stances would take 120, so this fails
    // if the sampling is lost.
    EXPECT_LE(evaluations, 4u * (5u + 5u + 1u));
    EXPECT_GE(evaluations, 3u);
    ASSERT_GT(best.Score, 0.0f);
    EXPECT_EQ(best.Choice.Record, &world.control.knowledge.players[0]);
    // The line candidates reach towards the enemy: the best lies north.
    EXPECT_GT(best.Pose.GetPosition().z, 25.0f);
    const CBehaviour move = TakeAttackPosition(world.info, {CMatVector3(30, 0, 25), 40.0f});
    ASSERT_TRUE(move.HasCommands());
    EXPECT_EQ(move.Commands.back().GetKind(), CommandKind::kRotateTo);
  }
  // A knife never looks for a place.
  AttackWorld knife;
  knife.control.weapon.Class = 3;
  EXPECT_FALSE(TakeAttackPosition(knife.info, {CMatVector3(30, 0, 25), 40.0f}).HasCommands());
}

// In the first case the path of 1 is below the 1.5 handed to MoveIntoPose and the stance already
// fits, so nothing is issued. On paths of 10 or more, a player not in stance 2 changes stance
// before leaving, and then again on arrival even when the final stance equals the first. Gait 1 is
// expected at a path of 10, gait 0 at 3, 30 and 50.
TEST(BehaviourUtilities, move_into_pose_picks_travel_stance_and_gait) {
  struct Case {
    int32_t stance;
    CMatVector3 at;
    int32_t poseStance;
    float pathDistance;
    std::vector<int32_t> kinds;
    // -1 marks a case without a kGoto, where no gait is compared.
    int32_t gait;
  };
  using namespace CommandKind;
  const Case cases[] = {
      {2, {1, 0, 0}, 2, 1.0f, {}, -1},
      {0, {3, 0, 0}, 0, 3.0f, {kGoto, kTakeStance}, 0},
      {1, {50, 0, 0}, 1, 50.0f, {kTakeStance, kGoto, kTakeStance}, 0},
      {2, {10, 0, 0}, 2, 10.0f, {kGoto}, 1},
      {2, {10, 0, 0}, 0, 10.0f, {kGoto, kTakeStance}, 1},
      {0, {30, 0, 0}, 0, 30.0f, {kTakeStance, kGoto, kTakeStance}, 0},
      {1, {30, 0, 0}, 3, 30.0f, {kTakeStance, kGoto, kTakeStance}, 0},
      {1, {10, 0, 0}, 3, 10.0f, {kTakeStance, kGoto, kTakeStance}, 1},
  };
  for (const Case& entry : cases) {
    CFakeBrainControl control;
    CBrainInfo info(&control, ai_test::OrdersOf(3), CBrainAssignment());
    control.player.stance = entry.stance;
    const CPlayerPose pose(-1, entry.at, entry.poseStance, CMatVector3(1, 0, 0));
    const std::vector<CPlayerCommand> commands = MoveIntoPose(info, pose, entry.pathDistance, 1.5f);
    std::vector<int32_t> kinds;
    for (const CPlayerCommand& command : commands) kinds.push_back(command.GetKind());
    EXPECT_EQ(kinds, entry.kinds) << entry.stance << " to " << entry.poseStance << " over " << entry.pathDistance;
    for (const CPlayerCommand& command : commands) {
      // Parameter 0 is the gait for kGoto alone; for kTakeStance it holds the stance.
      if (command.GetKind() == kGoto) {
        EXPECT_EQ(command.GetIntParam(0), entry.gait);
      }
    }
  }
}

TEST(BehaviourUtilities, travel_factor_and_point_searches) {
  CFakeBrainControl control;
  CBrainInfo info(&control, ai_test::OrdersOf(3), CBrainAssignment());
  control.player.moveSpeed = 10.0f;
  EXPECT_FLOAT_EQ(TravelFactor(info, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(TravelFactor(info, -5.0f), 1.0f);
  // 15 at speed 10 takes 1.5 units of time, which halves the factor.
  EXPECT_FLOAT_EQ(TravelFactor(info, 15.0f), 0.5f);
  EXPECT_FLOAT_EQ(TravelFactor(info, 3.4028235e38f), 0.0f);
  control.player.moveSpeed = 0.0f;
  // With no speed, plain division would give 0 / 0 here. A path of zero must still count as
  // already there, and any real distance as out of reach.
  EXPECT_FLOAT_EQ(TravelFactor(info, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(TravelFactor(info, 1.0f), 0.0f);

  EXPECT_EQ(RandomPointAround(info, CMatVector3(5, 0, 5), 0.0f), CMatVector3(5, 0, 5));
  // No tries, or a mode that accepts nothing: the verdict on the point itself.
  for (const ReachSearch& search : {ReachSearch(0, 20.0f, 0), ReachSearch(2, 20.0f, 5)}) {
    for (bool reachable : {true, false}) {
      control.reachable = reachable;
      CMatVector3 point(7, 0, 7);
      EXPECT_EQ(FindReachablePointNear(info, point, search), reachable);
      EXPECT_EQ(point, CMatVector3(7, 0, 7));
    }
  }
  const CoverSpotArgs spot = MakeCoverSpotArgs(CMatVector3(1, 2, 3), CMatVector3(0, 0, 4), 20.0f, 1);
  // The second argument is a direction and is scaled to length one: (0, 0, 4) becomes (0, 0, 1). A
  // zero direction stays zero, as checked below, instead of being divided by its length.
  EXPECT_EQ(spot.Facing, CMatVector3(0, 0, 1));
  EXPECT_EQ(spot.AllowProne, 0);
  EXPECT_EQ(MakeCoverSpotArgs(CMatVector3(), CMatVector3(), 1.0f, 0).Facing, CMatVector3());
  const TacticalMoveArgs near = MakeTacticalMoveNearEnemy(info, 70.0f, ReachSearch(0, 20.0f, 15), 0);
  // No player 70 was added to this control's knowledge, so the move falls back to the player's own
  // position.
  EXPECT_EQ(near.Target, control.player.position);
}

}  // namespace
}  // namespace Logic::KS
