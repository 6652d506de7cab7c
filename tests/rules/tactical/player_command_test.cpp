/*
 * Checks player commands as plain values: their saved bytes, what the factories store, and how a
 * command changes a predicted pose. The record is compared with bytes put together by hand, so a
 * change of field order or size shows even if saving and loading still agree with each other. Pose
 * prediction needs a small combat, as some commands look up their target there or have the pose's
 * character plan a path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/tactical/player_command.h"
#include "rules/tactical/player_pose.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using Logic::KS::CPlayerCommand;
using Logic::KS::CPlayerPose;
namespace Kind = Logic::KS::CommandKind;

// Takes a copy, so the caller's command is untouched and temporaries can be passed directly.
std::vector<uint8_t> Saved(CPlayerCommand command) {
  CBaseMemoryStreamOut out;
  EXPECT_TRUE(command.Save(out));
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

void PutI32(std::vector<uint8_t>& bytes, int32_t value) {
  // Lowest byte first: 0x01020304 becomes 04 03 02 01. The cast to unsigned makes the shift well
  // defined for negative values, so -2 becomes FE FF FF FF.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& bytes, float value) {
  int32_t bits = 0;
  // Copies the bit pattern and not the number: 1.0f is written as 00 00 80 3F.
  std::memcpy(&bits, &value, 4);
  PutI32(bytes, bits);
}

TEST(PlayerCommand, record_is_header_and_67_byte_body_in_field_order) {
  CPlayerCommand command = CPlayerCommand::MakeThrowGrenade({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 0.75f);
  command.SetSequence(0x01020304);
  // The factory leaves these slots unset; filling them with values of their own shows up fields
  // that are swapped or skipped.
  command.SetIntParam(2, -2);
  command.SetPointParam(2, {7.0f, 8.0f, 9.0f});

  // Six header bytes, then the body: 4 for the sequence, 1 for the kind, 36 for three points, 16
  // for four integers, 2 single bytes and 8 for two floats, 67 in all.
  std::vector<uint8_t> expected = {'d', 'm', 'c', 'p', 1, 0};
  PutI32(expected, 0x01020304);
  expected.push_back(22);
  for (float value : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f}) PutF32(expected, value);
  for (int32_t value : {0, 0, -2, 0}) PutI32(expected, value);
  expected.push_back(0);
  expected.push_back(0);
  PutF32(expected, 0.75f);
  PutF32(expected, 0.0f);

  const std::vector<uint8_t> bytes = Saved(command);
  ASSERT_EQ(bytes.size(), 6u + CPlayerCommand::kBodySize);
  EXPECT_EQ(bytes, expected);

  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CPlayerCommand loaded(&in);
  EXPECT_EQ(loaded.GetKind(), Kind::kThrowGrenade);
  EXPECT_EQ(loaded.GetSequence(), 0x01020304);
  EXPECT_FALSE(loaded.IsLinked());
  EXPECT_EQ(Saved(loaded), expected);
}

TEST(PlayerCommand, short_or_foreign_record_leaves_the_empty_command) {
  std::vector<uint8_t> bytes = Saved(CPlayerCommand::MakeWait(2.0f));
  // One input lacks its last byte, which cuts just the final float. Kind and sequence come earlier
  // in the record, so this shows that fields already read are not kept.
  for (const std::vector<uint8_t>& input : {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), [&] {
                                              std::vector<uint8_t> wrongTag = bytes;
                                              wrongTag[0] = 'x';
                                              return wrongTag;
                                            }()}) {
    CBaseMemoryStreamIn in(input.data(), static_cast<uint32_t>(input.size()), false, false);
    CPlayerCommand loaded(&in);
    EXPECT_EQ(loaded.GetKind(), Kind::kNone);
    // A failed load leaves sequence 0, unlike EmptyPlayerCommand, which carries -1.
    EXPECT_EQ(loaded.GetSequence(), 0);
  }
}

TEST(PlayerCommand, factories_store_their_parameters_and_queries_follow_the_kind) {
  const CPlayerCommand go = CPlayerCommand::MakeGoto({1.0f, 0.0f, 2.0f}, 1, 1.5f);
  // A fresh command has no number yet; the control queue assigns one when the command is queued.
  EXPECT_EQ(go.GetSequence(), -1);
  EXPECT_EQ(go.GetKind(), Kind::kGoto);
  EXPECT_EQ(go.GetIntParam(0), 1);
  EXPECT_FLOAT_EQ(go.GetFloatParam(0), 1.5f);
  EXPECT_FLOAT_EQ(go.GetPointParam(0).z, 2.0f);
  const CPlayerCommand intercept = CPlayerCommand::MakeIntercept(5, 2, 3.0f);
  EXPECT_EQ(intercept.GetIntParam(1), 2);
  EXPECT_EQ(CPlayerCommand::EmptyPlayerCommand().GetSequence(), -1);
  EXPECT_EQ(CPlayerCommand::EmptyPlayerCommand().GetKind(), Kind::kNone);

  EXPECT_FALSE(CPlayerCommand::MakeChangeArmament().IsCancellable());
  EXPECT_FALSE(CPlayerCommand::MakeChangeOutfit().IsCancellable());
  EXPECT_TRUE(CPlayerCommand::MakeReload().IsCancellable());

  // For shots at a character both parameters must match. For melee the target is enough, so 1 and
  // 9 are still the same attack. Repeated attacks do not match even with equal parameters, nor do
  // attacks of different kinds.
  EXPECT_TRUE(CPlayerCommand::MakeAttackPlayer(4, 1).IsSameAttack(CPlayerCommand::MakeAttackPlayer(4, 1)));
  EXPECT_FALSE(CPlayerCommand::MakeAttackPlayer(4, 1).IsSameAttack(CPlayerCommand::MakeAttackPlayer(4, 2)));
  EXPECT_TRUE(CPlayerCommand::MakeMeleeAttack(4, 1).IsSameAttack(CPlayerCommand::MakeMeleeAttack(4, 9)));
  EXPECT_FALSE(CPlayerCommand::MakeAttackRepeated(4, 1).IsSameAttack(CPlayerCommand::MakeAttackRepeated(4, 1)));
  EXPECT_FALSE(CPlayerCommand::MakeAttackPlayer(4, 1).IsSameAttack(CPlayerCommand::MakeMeleeAttack(4, 1)));
}

TEST(PlayerCommand, predict_pose_moves_only_the_pose) {
  tactical_test::CProbeWorld probes;
  probes.Add(2, 1, {10.0f, 0.0f, 0.0f});
  const Logic::KS::CCombat& combat = *probes.world.combat;

  CPlayerPose pose(1, {0.0f, 0.0f, 0.0f}, 3, {1.0f, 0.0f, 0.0f});
  // The answer is not whether the pose changed: stance changes and turns return false, while
  // commands that lead to a place return true.
  EXPECT_FALSE(CPlayerCommand::MakeStanceUp().PredictPose(pose, combat));
  // Stance 3 is the top, so rising changes nothing and the table points stay in use; the step down
  // to 2 ends that.
  EXPECT_EQ(pose.GetStance(), 3);
  EXPECT_TRUE(pose.UsesTablePoints());
  EXPECT_FALSE(CPlayerCommand::MakeStanceDown().PredictPose(pose, combat));
  EXPECT_EQ(pose.GetStance(), 2);
  EXPECT_FALSE(pose.UsesTablePoints());
  EXPECT_FALSE(CPlayerCommand::MakeTakeStance(0).PredictPose(pose, combat));
  EXPECT_FALSE(CPlayerCommand::MakeStanceDown().PredictPose(pose, combat));
  // Stance 0 is the bottom, and going down from it has no effect.
  EXPECT_EQ(pose.GetStance(), 0);

  EXPECT_TRUE(CPlayerCommand::MakePlantMine({0.0f, 0.0f, 5.0f}).PredictPose(pose, combat));
  EXPECT_FLOAT_EQ(pose.GetPosition().z, 5.0f);
  // The target character stands on +x from here.
  EXPECT_FALSE(CPlayerCommand::MakeAttackPlayer(2, 0).PredictPose(pose, combat));
  // From (0, 5) to the target at (10, 0) the heading is atan2(-5, 10), about -0.4636.
  EXPECT_NEAR(pose.GetHeading(), -0.4636476f, 1e-5f);
  EXPECT_FALSE(CPlayerCommand::MakeAttackPlayer(99, 0).PredictPose(pose, combat));
  // Character 99 does not exist, so the pose keeps its heading.
  EXPECT_NEAR(pose.GetHeading(), -0.4636476f, 1e-5f);

  // The second point is where the pose ends up and the first is what it faces: from z 10 towards z
  // 20 is +z, a quarter turn.
  EXPECT_TRUE(CPlayerCommand::MakeRotateTo({0.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 10.0f}).PredictPose(pose, combat));
  EXPECT_FLOAT_EQ(pose.GetPosition().z, 10.0f);
  EXPECT_NEAR(pose.GetHeading(), 1.5707964f, 1e-5f);
  EXPECT_FALSE(CPlayerCommand::MakeDisarm(1234).PredictPose(pose, combat));

  // Approaching a character stops 10 units of path short of it; the pose's
  // own character plans the path.
  tactical_test::CProbePlayer& walker = probes.Add(1, 0, {});
  CPlayerPose approach(1, {0.0f, 0.0f, 0.0f}, 2, {1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(CPlayerCommand::MakeHeal(2).PredictPose(approach, combat));
  // The target is exactly 10 units away, so the predicted place is the start itself, and the
  // answer is still true.
  EXPECT_NEAR(approach.GetPosition().x, 0.0f, 1e-4f);
  CPlayerPose far(1, {-30.0f, 0.0f, 0.0f}, 2, {1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(CPlayerCommand::MakeMeleeAttack(2, 0).PredictPose(far, combat));
  // The path from -30 to 10 is 40 units long; stopping 10 short of its end gives x 0 again.
  EXPECT_NEAR(far.GetPosition().x, 0.0f, 1e-4f);
  walker.hasAgent = false;
  // Without an agent the walker cannot plan a path, so the approach is refused even though the
  // target exists.
  EXPECT_FALSE(CPlayerCommand::MakeTrade(2).PredictPose(far, combat));
  EXPECT_FALSE(CPlayerCommand::MakeTrade(77).PredictPose(far, combat));
  EXPECT_FALSE(CPlayerCommand::MakeReload().PredictPose(pose, combat));
  EXPECT_FLOAT_EQ(pose.GetPosition().z, 10.0f);
}

}  // namespace
