// Growable arrays, keyframe tracks, skeletons, curve players, the pose stack,
// blend trees and the two routine sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/array.h"
#include "code_shared/display/blend_node.h"
#include "code_shared/display/pose_stack.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "skeletal_animation_fixtures.h"
#include "tools/scene_resource/resource_writers.h"

using namespace skeletal_fixtures;

namespace {

constexpr float kPi = 3.14159265358979f;

// Switches the selected routine set for one scope. The member initialiser reads the current set
// before the constructor body replaces it, and the destructor puts it back even when a failing
// ASSERT leaves the test early, so later tests don't inherit the choice.
struct RoutineSetGuard {
  explicit RoutineSetGuard(int32_t set) : old(GetPoseRoutineSet()) { SelectPoseRoutines(set); }
  ~RoutineSetGuard() { SelectPoseRoutines(old); }
  int32_t old;
};

// Serialises an animation in the order Read expects: track count, 16-byte track records, key
// count, all key times, all 32-byte key values, length, time mode. One key count serves both
// arrays, so `values` needs as many entries as `times`. With no keys, the length follows the zero
// count directly.
std::vector<uint8_t> AnimationFile(const std::vector<CAniTrack>& tracks, const std::vector<float>& times,
                                   const std::vector<CAniKeyValue>& values, float length, uint32_t mode) {
  CBaseMemoryStreamOut out;
  StreamWriteU32(out, static_cast<uint32_t>(tracks.size()));
  if (!tracks.empty()) out.Write(tracks.data(), static_cast<uint32_t>(tracks.size() * 16));
  StreamWriteU32(out, static_cast<uint32_t>(times.size()));
  if (!times.empty()) {
    out.Write(times.data(), static_cast<uint32_t>(times.size() * 4));
    out.Write(values.data(), static_cast<uint32_t>(values.size() * 32));
  }
  StreamWriteF32(out, length);
  StreamWriteU32(out, mode);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// Returns what Read answers, so callers can test acceptance and refusal alike. The stream lives
// just for this call, while the caller's bytes outlive it.
bool ReadAnimation(CAniAnimation& animation, const std::vector<uint8_t>& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  return animation.Read(in);
}

}  // namespace

TEST(DspArray, GrowsByHalfPlusSixteenAndAlignsDataStrictlyAboveTheBlock) {
  CDspArray<CMatMatrix44, true> matrices;
  // From capacity 0 the growth rule gives 0 * 1.5 + 16 = 16, which covers the 3 elements asked
  // for.
  ASSERT_TRUE(matrices.InsertGap(0, 3));
  EXPECT_EQ(matrices.GetCapacity(), 16u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(matrices.GetData()) % 64, 0u);
  // Fills the capacity exactly, so the one-element insertion below has to grow the array: 16 * 1.5
  // + 16 = 40. The numbers stored in m00 then show that the old elements survived the move and
  // shifted up by one.
  ASSERT_TRUE(matrices.Resize(16));
  for (uint32_t i = 0; i < 16; ++i) matrices[i].m00 = static_cast<float>(i);
  ASSERT_TRUE(matrices.InsertGap(0, 1));
  EXPECT_EQ(matrices.GetCapacity(), 40u);
  EXPECT_EQ(matrices.GetCount(), 17u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(matrices[i + 1].m00, static_cast<float>(i));
  // A request above 1.5c + 16 takes exactly what was asked.
  CDspArray<float, false> floats;
  ASSERT_TRUE(floats.InsertGap(0, 100));
  EXPECT_EQ(floats.GetCapacity(), 100u);
  // The count is 100, so index 101 lies past the end and the insertion is refused. An index equal
  // to the count is accepted, as the first insertion into the empty array shows.
  EXPECT_FALSE(floats.InsertGap(101, 1));
}

TEST(DspArray, ConstructsAndDestroysNonTrivialElementsAndCopies) {
  {
    CDspArray<CDspCurvePlayer, false> players;
    ASSERT_TRUE(players.Resize(3));
    // Growing from 3 to 40, copying and then shrinking to 1 takes the element type through
    // construction, copying and destruction, which plain floats or matrices would not exercise.
    ASSERT_TRUE(players.Resize(40));
    CDspArray<CDspCurvePlayer, false> copy(players);
    EXPECT_EQ(copy.GetCount(), 40u);
    ASSERT_TRUE(players.Resize(1));
  }
  // Every player was destroyed: the next player starts a fresh scratch list.
  CDspCurvePlayer player;
  EXPECT_EQ(player.GetBoundTrackCount(), 0u);
}

TEST(AniAnimation, KeySearchFollowsTheHintAndFallsBackToTheSearch) {
  CAniAnimation animation;
  const float times[5] = {0, 1, 2, 3, 4};
  CAniKeyValue values[5] = {};
  ASSERT_TRUE(animation.AddTrack(0, 1, times, values, 5));
  // A track with a single key has no interval to search: from 0.5 onwards the answer is key 0,
  // before it -1.
  const float single[1] = {0.5f};
  ASSERT_TRUE(animation.AddTrack(1, 2, single, values, 1));
  struct Case {
    float time;
    uint32_t track;
    int32_t hint;
    int32_t expected;
  };
  // The expected value is the index of the last key whose time is not after the asked time, or -1
  // before the first key. With hint 1 the times 1.5, 2.5, 3.5 and 0.5 fall in the hinted interval,
  // the next one, two further on and the one before. Hints 7 and -1 lie outside the keys and must
  // not change the answer. Track 5 does not exist and yields -1.
  const Case cases[] = {
      {1.5f, 0, 1, 1},   {2.5f, 0, 1, 2},  {3.5f, 0, 1, 3}, {4.5f, 0, 1, 4}, {0.5f, 0, 1, 0},  {2.0f, 0, 7, 2},
      {-1.0f, 0, 0, -1}, {4.0f, 0, -1, 4}, {0.5f, 1, 0, 0}, {9.0f, 1, 0, 0}, {0.4f, 1, 0, -1}, {1.0f, 5, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(animation.FindKey(c.time, c.track, c.hint), c.expected) << c.time << " hint " << c.hint;
    // The plain search must agree with the hinted one whatever the hint was. It is asked just for
    // the two existing tracks.
    if (c.track < 2) {
      EXPECT_EQ(animation.SearchKey(c.time, c.track), c.expected);
    }
  }
}

TEST(AniAnimation, ReadsTheFileAndRefusesTracksOutsideTheKeys) {
  const std::vector<float> times = {0.0f, 1.0f};
  const std::vector<CAniKeyValue> values = {Key(1, 2, 3, 1), Key(4, 5, 6, 1)};
  CAniAnimation animation;
  // A track record starts with its first key, its key count and its channel, so {0, 2, 0, 77}
  // covers both keys on channel 0.
  ASSERT_TRUE(ReadAnimation(animation, AnimationFile({{0, 2, 0, 77}}, times, values, 1.5f, 1)));
  EXPECT_EQ(animation.GetTrackCount(), 1u);
  EXPECT_EQ(animation.GetLength(), 1.5f);
  EXPECT_EQ(animation.GetTimeMode(), 1u);
  EXPECT_EQ(animation.GetKeyValues()[1].value[2], 6.0f);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(animation.GetKeyTimes()) % 64, 0u);

  // No keys at all: every lookup answers -1.
  CAniAnimation empty;
  ASSERT_TRUE(ReadAnimation(empty, AnimationFile({{0, 0, 0, 77}}, {}, {}, 1.0f, 0)));
  EXPECT_EQ(empty.SearchKey(0.5f, 0), -1);

  // Each file breaks one rule for two stored keys. The first track ends at 1 + 2 = 3, past the
  // end. The last has first key 0xFFFFFFFF, where adding 2 in 32 bits wraps to 1 and would pass a
  // simple check of the sum against the key count.
  const std::vector<std::vector<uint8_t>> bad = {
      AnimationFile({{1, 2, 0, 77}}, times, values, 1.0f, 0),  // keys beyond K
      AnimationFile({{0, 2, 2, 77}}, times, values, 1.0f, 0),  // a third channel
      AnimationFile({{0xFFFFFFFFu, 2, 0, 77}}, times, values, 1.0f, 0),
  };
  for (const auto& file : bad) {
    CAniAnimation broken;
    EXPECT_FALSE(ReadAnimation(broken, file));
    EXPECT_FALSE(broken.GetError().empty());
    // A refused file must leave the animation without tracks, not with those read before the error
    // was found.
    EXPECT_EQ(broken.GetTrackCount(), 0u);
  }
  std::vector<uint8_t> file = AnimationFile({{0, 2, 0, 77}}, times, values, 1.0f, 0);
  // Tries each proper prefix of the file, from no bytes to one short of the full 104 (4 + 16 + 4 +
  // 8 + 64 + 4 + 4), so the end of data falls inside each field and on each boundary between
  // fields.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    CAniAnimation truncated;
    EXPECT_FALSE(ReadAnimation(truncated, std::vector<uint8_t>(file.begin(), file.begin() + cut))) << cut;
  }
}

TEST(AniSkeleton, ReadsLinksAndFindsBonesByHash) {
  const CAniSkeleton::Definition def = Chain({"root", "spine", "head"});
  const std::vector<uint8_t> chunk = Kit::SceneResource::WriteSkeleton(def);
  CBaseMemoryStreamIn in(chunk.data(), static_cast<uint32_t>(chunk.size()), false, false);
  CAniSkeleton skeleton(in);
  ASSERT_TRUE(skeleton.IsLoaded()) << skeleton.GetError();
  EXPECT_EQ(skeleton.GetBoneCount(), 3u);
  EXPECT_EQ(skeleton.FindBone("root"), 0);
  EXPECT_EQ(skeleton.FindBone("spine"), 1);
  EXPECT_EQ(skeleton.FindBone("head"), 2);
  EXPECT_EQ(skeleton.FindBone("tail"), -1);
  EXPECT_EQ(skeleton.GetParent(2), 1);
  // Name records are sorted by hash, so a bone's own index can't be used to find its name; the
  // lookup goes through the bone's name index. The children list belongs to the name record but
  // holds bone indices, here 2 for "head".
  const CAniBoneName& spine = skeleton.GetName(skeleton.GetBone(1).GetNameIndex());
  ASSERT_EQ(spine.children.size(), 1u);
  EXPECT_EQ(spine.children[0], 2);
  // The inverse bind of the stored (0, -2, 0) translation.
  EXPECT_FLOAT_EQ(skeleton.GetInverseBindMatrix(2).m31, 2.0f);

  // A skeleton with nothing loaded must answer -1 for a lookup, even for a hash that another
  // skeleton knows.
  CAniSkeleton none;
  EXPECT_EQ(none.FindBoneByHash(CAniSkeleton::HashName("root")), -1);
}

TEST(AniSkeleton, InverseBindIsTheTrueInverseOfScaledAndTurnedBones) {
  CAniSkeleton::Definition def;
  // Scale 2 with translation (2, 4, 6) inverts to scale 0.5 and translation (-1, -2, -3); the x
  // part, -2 * 0.5 = -1, is the m30 checked below.
  def.bones.push_back(MakeBone(-1, 0, 2.0f, 4.0f, 6.0f, 2.0f));
  // A quarter turn about z with scale 3 on x only.
  CAniBone turned = MakeBone(-1, 1, 1.0f, 0.0f, 0.0f);
  // Makes row x (0, 3, 0) and row y (-1, 0, 0). With this scale a transpose is not the inverse:
  // row x times itself gives 9 on the diagonal where the identity needs 1.
  turned.m[0] = 0.0f, turned.m[1] = 3.0f, turned.m[4] = -1.0f, turned.m[5] = 0.0f;
  def.bones.push_back(turned);
  def.names.push_back(CAniBoneName{CAniSkeleton::HashName("a"), "a", 0, {}});
  def.names.push_back(CAniBoneName{CAniSkeleton::HashName("b"), "b", 1, {}});
  // The records must be in hash order, and the test does not assume which of the two hashes is
  // smaller. A swap makes the name indices given to MakeBone stale, so both bones are pointed at
  // their records again afterwards.
  if (def.names[1].hash < def.names[0].hash) std::swap(def.names[0], def.names[1]);
  def.bones[0].SetNameIndex(def.names[0].boneIndex == 0 ? 0 : 1);
  def.bones[1].SetNameIndex(def.names[0].boneIndex == 1 ? 0 : 1);
  CAniSkeleton skeleton(def);
  ASSERT_TRUE(skeleton.IsLoaded()) << skeleton.GetError();
  const CMatMatrix44& inv = skeleton.GetInverseBindMatrix(0);
  EXPECT_FLOAT_EQ(inv.m00, 0.5f);
  EXPECT_FLOAT_EQ(inv.m11, 0.5f);
  EXPECT_FLOAT_EQ(inv.m30, -1.0f);
  EXPECT_FLOAT_EQ(inv.m33, 1.0f);
  // bone x inverse is the identity.
  const CAniBone& b = skeleton.GetBone(1);
  // The fourth column is written out as 0, 0, 0, 1 instead of being taken from the bone record, so
  // the product below is a plain affine one.
  const CMatMatrix44 bone{b.m[0], b.m[1], b.m[2],  0, b.m[4],  b.m[5],  b.m[6],  0,
                          b.m[8], b.m[9], b.m[10], 0, b.m[12], b.m[13], b.m[14], 1};
  const CMatMatrix44 product = MultiplyMatrix44(bone, skeleton.GetInverseBindMatrix(1));
  const float* p = &product.m00;
  // In 16 values stored row by row, the indices divisible by 5 (0, 5, 10, 15) are the diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
}

TEST(AniSkeleton, ReducedCopyKeepsAncestorsInSourceOrder) {
  CAniSkeleton::Definition def = Chain({"root", "a", "b", "other"});
  // Moves "other" from under "b" to under "root", making it a side branch that is no ancestor of
  // "b".
  def.bones[3].SetParent(0);
  CAniSkeleton branched(def);
  // Asking for "b" keeps "b", its parent "a" and "root", and drops "other". A name that matches no
  // bone is ignored and does not make the copy fail.
  CAniSkeleton reduced(branched, {"b", "missing"});
  ASSERT_EQ(reduced.GetBoneCount(), 3u);
  EXPECT_EQ(reduced.FindBone("root"), 0);
  EXPECT_EQ(reduced.FindBone("a"), 1);
  EXPECT_EQ(reduced.FindBone("b"), 2);
  EXPECT_EQ(reduced.FindBone("other"), -1);
  EXPECT_EQ(reduced.GetParent(0), -1);
  EXPECT_EQ(reduced.GetParent(2), 1);
}

TEST(AniSkeleton, RefusesChunksThatPointOutsideThemselves) {
  // Starts from a valid two-bone chain and applies one change before writing, so a refusal can be
  // traced to that change.
  auto chunkWith = [](auto change) {
    CAniSkeleton::Definition def = Chain({"root", "a"});
    change(def);
    return Kit::SceneResource::WriteSkeleton(def);
  };
  // In order: a parent beyond the two bones, a bone that is its own parent, a name index beyond
  // the two names, a name record for bone 9, and a dropped name record, which leaves one bone's
  // name index 1 pointing past the single record left.
  const std::vector<std::vector<uint8_t>> bad = {
      chunkWith([](CAniSkeleton::Definition& d) { d.bones[1].SetParent(7); }),
      chunkWith([](CAniSkeleton::Definition& d) { d.bones[1].SetParent(1); }),
      chunkWith([](CAniSkeleton::Definition& d) { d.bones[0].SetNameIndex(2); }),
      chunkWith([](CAniSkeleton::Definition& d) { d.names[0].boneIndex = 9; }),
      chunkWith([](CAniSkeleton::Definition& d) { d.names.pop_back(); }),
  };
  for (const auto& chunk : bad) {
    CBaseMemoryStreamIn in(chunk.data(), static_cast<uint32_t>(chunk.size()), false, false);
    CAniSkeleton skeleton(in);
    EXPECT_FALSE(skeleton.IsLoaded());
    EXPECT_EQ(skeleton.GetBoneCount(), 0u);
  }
  const std::vector<uint8_t> good = chunkWith([](CAniSkeleton::Definition&) {});
  for (size_t cut = 0; cut < good.size(); ++cut) {
    CBaseMemoryStreamIn in(good.data(), static_cast<uint32_t>(cut), false, false);
    CAniSkeleton skeleton(in);
    EXPECT_FALSE(skeleton.IsLoaded()) << cut;
  }
}

namespace {

// Two bones, "upper" at the origin and "lower" bound at (0, 1, 0); the
// animation turns upper by `angle` about z and moves nothing else.
struct TwoBoneRig {
  CAniSkeleton skeleton{Chain({"upper", "lower"})};
  CAniAnimation animation;

  // Both keys of a track hold the same value with zero tangents, so the sample time does not
  // affect the pose. Channel 1 carries rotation and channel 0 position, relative to the parent:
  // lower sits at (0, 1, 0) from upper and turns by its own angle. Tracks find their bones by name
  // hash.
  explicit TwoBoneRig(float upperAngle, float lowerAngle, uint32_t mode = CAniAnimation::kTimeClamp) {
    const float times[2] = {0.0f, 1.0f};
    const CAniKeyValue upperRot[2] = {RotZ(upperAngle), RotZ(upperAngle)};
    const CAniKeyValue lowerRot[2] = {RotZ(lowerAngle), RotZ(lowerAngle)};
    const CAniKeyValue upperPos[2] = {Key(0, 0, 0, 1), Key(0, 0, 0, 1)};
    const CAniKeyValue lowerPos[2] = {Key(0, 1, 0, 1), Key(0, 1, 0, 1)};
    animation.AddTrack(1, CAniSkeleton::HashName("upper"), times, upperRot, 2);
    animation.AddTrack(0, CAniSkeleton::HashName("upper"), times, upperPos, 2);
    animation.AddTrack(1, CAniSkeleton::HashName("lower"), times, lowerRot, 2);
    animation.AddTrack(0, CAniSkeleton::HashName("lower"), times, lowerPos, 2);
    animation.SetTimeMode(mode);
    animation.SetLength(1.0f);
  }
};

// Uses an absolute tolerance because many expected components are 0. The float cosine of a quarter
// turn is about -4e-8, which a relative comparison with 0 would reject.
void ExpectNear(const CMatVector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

}  // namespace

TEST(DspSkeletonPose, TwoBoneAnimationGivesHandComputedMatrices) {
  // Each routine set has to reach the same hand-computed numbers, so a mistake shared by two sets
  // would still be noticed.
  for (int32_t set = 0; set < kDspPoseRoutineSets; ++set) {
    RoutineSetGuard guard(set);
    TwoBoneRig rig(kPi / 2, kPi / 2);
    CDspSkeletonPose pose(rig.skeleton);
    // The last field depends on the node kind: for an animation leaf it is the sample time, for a
    // blend node the weight.
    CAniBlendNode leaf{CAniBlendNode::kAnimation, &rig.animation, nullptr, nullptr, 0.5f};
    pose.BindBlendTree(&leaf);
    ASSERT_EQ(pose.GetPlayerCount(), 1u);
    // Evaluation has to come before packing. Model and skin transforms are ready after evaluation
    // alone, as the next test relies on, while GetBoneTransform below reads the packed rows.
    GetPoseRoutines().evaluateBlendTreeTask(pose);
    GetPoseRoutines().packBoneMatricesTask(pose);
    // A quarter turn about z gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const CMatTransform upper = pose.GetModelTransform(0);
    ExpectNear(upper.axisX, 0, -1, 0);
    ExpectNear(upper.axisY, 1, 0, 0);
    ExpectNear(upper.position, 0, 0, 0);
    // lower = its local matrix x upper's: the axes turn twice and the local
    // offset (0, 1, 0) becomes upper's row 1, (1, 0, 0).
    const CMatTransform lower = pose.GetModelTransform(1);
    ExpectNear(lower.axisX, -1, 0, 0);
    ExpectNear(lower.axisY, 0, -1, 0);
    ExpectNear(lower.position, 1, 0, 0);
    // Skinning = stored bone (a move by (0, -1, 0)) x model: translation
    // (0, 1, 0) + (1, 0, 0), and the bind point (0, 1, 0) of lower lands on
    // lower's animated origin.
    const CMatTransform skin = pose.GetSkinTransform(1);
    ExpectNear(skin.position, 1, 1, 0);
    // The skin axes equal lower's, so (0, 1, 0) turns into (0, -1, 0), and adding the skin
    // position (1, 1, 0) gives (1, 0, 0).
    ExpectNear(skin.TransformPoint(CMatVector3(0, 1, 0)), 1, 0, 0);
    // Read back through the packed rows and the inverse bind.
    const CMatTransform bone = pose.GetBoneTransform(1);
    ExpectNear(bone.position, 1, 0, 0);
    ExpectNear(bone.axisX, -1, 0, 0);
  }
}

TEST(DspSkeletonPose, EmptyTreesResetAndOverridesTakeTheOtherChild) {
  TwoBoneRig rig(kPi / 2, 0.0f);
  CDspSkeletonPose pose(rig.skeleton);
  // Without a tree the evaluation falls back to the bind pose, where stored bone times model
  // transform is the identity. Lower's model position is then (0, 1, 0), undoing its stored (0,
  // -1, 0).
  pose.BindBlendTree(nullptr);
  GetPoseRoutines().evaluateBlendTreeTask(pose);
  for (uint32_t b = 0; b < 2; ++b) {
    const CMatTransform skin = pose.GetSkinTransform(b);
    ExpectNear(skin.axisX, 1, 0, 0);
    ExpectNear(skin.position, 0, 0, 0);
  }
  ExpectNear(pose.GetModelTransform(1).position, 0, 1, 0);

  CAniBlendNode leaf{CAniBlendNode::kAnimation, &rig.animation, nullptr, nullptr, 0.0f};
  CAniBlendNode empty{};
  // The first child supplies no animation, so the override has to take its second child, the leaf.
  // The pass-through node above adds one more level, and binding must still find the single
  // animation below both.
  CAniBlendNode over{CAniBlendNode::kOverride, nullptr, &empty, &leaf, 0.0f};
  CAniBlendNode pass{CAniBlendNode::kPassThrough, nullptr, &over, nullptr, 0.0f};
  pose.BindBlendTree(&pass);
  EXPECT_EQ(pose.GetPlayerCount(), 1u);
  ASSERT_TRUE(pose.EvaluateTree());
  GetPoseRoutines().evaluateBlendTreeTask(pose);
  // Upper shows the quarter turn instead of the bind axes, so the leaf's pose came through both
  // nodes.
  ExpectNear(pose.GetModelTransform(0).axisX, 0, -1, 0);
}

TEST(DspSkeletonPose, BlendTreeCrossFadesBetweenTwoAnimations) {
  TwoBoneRig still(0.0f, 0.0f);
  TwoBoneRig turned(kPi / 2, 0.0f);
  // The pose uses the skeleton of `still` for both animations. Tracks bind by name hash, so those
  // of `turned` fit it as well.
  CDspSkeletonPose pose(still.skeleton);
  CAniBlendNode a{CAniBlendNode::kAnimation, &still.animation, nullptr, nullptr, 0.0f};
  CAniBlendNode b{CAniBlendNode::kAnimation, &turned.animation, nullptr, nullptr, 0.0f};
  CAniBlendNode blend{CAniBlendNode::kBlend, nullptr, &a, &b, 0.0f};
  pose.BindBlendTree(&blend);
  ASSERT_EQ(pose.GetPlayerCount(), 2u);
  const float weights[] = {0.0f, 0.5f, 1.0f};
  const float expectedAngles[] = {0.0f, kPi / 4, kPi / 2};
  for (int i = 0; i < 3; ++i) {
    // The tree is bound once and just the weight changes, so each evaluation has to read the node
    // afresh. Weight 0 gives the first child and 1 the second.
    blend.value = weights[i];
    GetPoseRoutines().evaluateBlendTreeTask(pose);
    const CMatTransform upper = pose.GetModelTransform(0);
    // At 0.5 the result is the halfway angle, 45 degrees, with axisX near (0.707, -0.707, 0). By
    // symmetry a normalised linear blend and a spherical one agree there; at weights such as 0.25
    // they would not.
    ExpectNear(upper.axisX, std::cos(expectedAngles[i]), -std::sin(expectedAngles[i]), 0);
  }
}

TEST(DspPoseStack, BlendFlipsOppositeQuaternionsAndComposeRotatesPositions) {
  TwoBoneRig rig(0.0f, 0.0f);
  CDspSkeletonPose pose(rig.skeleton);
  CDspPoseStack& stack = *CDspPoseStack::Instance;
  CDspCurvePlayer player;
  player.Bind(&rig.animation, rig.skeleton);
  // The stack is a shared instance, so it is emptied first; the indices 0 and 1 used below count
  // from its bottom.
  stack.Clear();
  ASSERT_TRUE(stack.Push(player, 0.0f));
  ASSERT_TRUE(stack.Push(player, 0.0f));
  const CDspFloat4 q{0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f)};
  stack.GetBuffer(0)[1] = q;
  // The negated quaternion is the same rotation. Adding the two with equal weights would cancel to
  // zero, so Blend has to flip one of them first, and the result is q again.
  stack.GetBuffer(1)[1] = CDspFloat4{-q.x, -q.y, -q.z, -q.w};
  stack.Blend(0.5f, 0.5f);
  EXPECT_EQ(stack.GetTop(), 0);
  EXPECT_NEAR(stack.GetBuffer(0)[1].z, q.z, 1e-6f);
  EXPECT_NEAR(stack.GetBuffer(0)[1].w, q.w, 1e-6f);

  // Compose: position (1, 0, 0) below, top turns 90 degrees about z and
  // moves by (0, 0, 5).
  ASSERT_TRUE(stack.Push(player, 0.0f));
  // In a buffer, entry 0 is the first bone's position and entry 1 its rotation.
  stack.GetBuffer(0)[0] = CDspFloat4{1, 0, 0, 1};
  stack.GetBuffer(0)[1] = CDspFloat4{0, 0, 0, 1};
  stack.GetBuffer(1)[0] = CDspFloat4{0, 0, 5, 1};
  stack.GetBuffer(1)[1] = CDspFloat4{0, 0, std::sin(kPi / 4), std::cos(kPi / 4)};
  // The top buffer's turn takes (1, 0, 0) to (0, 1, 0), then its offset is added, giving (0, 1,
  // 5). The rotation below is the identity, so the composed one equals the top's.
  stack.Compose();
  EXPECT_NEAR(stack.GetBuffer(0)[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(stack.GetBuffer(0)[0].y, 1.0f, 1e-6f);
  EXPECT_NEAR(stack.GetBuffer(0)[0].z, 5.0f, 1e-6f);
  EXPECT_NEAR(stack.GetBuffer(0)[1].z, std::sin(kPi / 4), 1e-6f);

  // Eight buffers, no ninth.
  stack.Clear();
  for (int i = 0; i < CDspPoseStack::kBufferCount; ++i) EXPECT_TRUE(stack.Push(player, 0.0f));
  EXPECT_FALSE(stack.Push(player, 0.0f));
  // Leaves the shared stack empty, so that later users don't find it full.
  stack.Clear();
}

TEST(DspCurvePlayer, ClampAndWrapModes) {
  CAniSkeleton skeleton(Chain({"bone"}));
  const uint32_t hash = CAniSkeleton::HashName("bone");
  const float times[2] = {0.25f, 0.75f};
  CAniKeyValue values[2] = {{{1, 0, 0, 1}, {2, 0, 0, 0}}, {{3, 0, 0, 1}, {0, 0, 0, 0}}};
  for (int32_t set = 0; set < kDspPoseRoutineSets; ++set) {
    RoutineSetGuard guard(set);
    CAniAnimation clamp;
    clamp.AddTrack(0, hash, times, values, 2);
    // No bone has this name, so the track is skipped when binding and the count stays at 1.
    clamp.AddTrack(0, CAniSkeleton::HashName("nobody"), times, values, 2);
    CDspCurvePlayer player;
    player.Bind(&clamp, skeleton);
    EXPECT_EQ(player.GetBoundTrackCount(), 1u);
    // Start values that no curve here produces, so that a slot left alone can be told from one
    // that was written.
    CDspFloat4 buffer[2] = {{9, 9, 9, 9}, {7, 7, 7, 7}};
    // Before the first key: the first value plus its tangent times the gap.
    player.Evaluate(buffer, 0.0f);
    EXPECT_FLOAT_EQ(buffer[0].x, 1.0f + 2.0f * (0.0f - 0.25f));
    EXPECT_EQ(buffer[1].x, 7.0f);  // no track drives the rotation slot
    // Past the last key the value stays at 3. That key's tangent is 0, so continuing along it
    // would give 3 as well.
    player.Evaluate(buffer, 1.5f);
    EXPECT_FLOAT_EQ(buffer[0].x, 3.0f);
    player.Evaluate(buffer, 0.25f);
    EXPECT_FLOAT_EQ(buffer[0].x, 1.0f);

    CAniAnimation wrap;
    wrap.AddTrack(0, hash, times, values, 2);
    wrap.SetTimeMode(CAniAnimation::kTimeWrap);
    CDspCurvePlayer wrapped;
    wrapped.Bind(&wrap, skeleton);
    CDspFloat4 a[2] = {}, b[2] = {};
    // Times one whole unit apart must give the same value: 1.25 wraps to 0.25, the time of the
    // first key.
    wrapped.Evaluate(a, 1.25f);
    wrapped.Evaluate(b, 0.25f);
    EXPECT_NEAR(a[0].x, b[0].x, 1e-6f);
    // From the last key at 0.75 the curve runs back to the first value.
    wrapped.Evaluate(a, 0.999f);
    EXPECT_LT(a[0].x, 3.0f);
    EXPECT_GT(a[0].x, 1.0f);
    // 0 and 1 are the same point on the loop, inside the stretch that joins the last key to the
    // first, so the curve must not jump there.
    wrapped.Evaluate(a, 0.0f);
    wrapped.Evaluate(b, 1.0f);
    EXPECT_NEAR(a[0].x, b[0].x, 1e-5f);
  }
}

TEST(DspPoseRoutines, SseSetAgreesWithThePlainSet) {
  // Bit 0x20 takes precedence: together with 0x80 it selects set 1, while 0x80 alone selects set
  // 2. Neither bit gives the plain set 0.
  EXPECT_EQ(ChoosePoseRoutineSet(0x20 | 0x80), 1);
  EXPECT_EQ(ChoosePoseRoutineSet(0x80), 2);
  EXPECT_EQ(ChoosePoseRoutineSet(0x01), 0);

  // A fixed seed gives the same inputs on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  const uint32_t bones = 12;
  std::vector<CDspFloat4> matrices(bones * 4);
  for (CDspFloat4& row : matrices) row = {value(random), value(random), value(random), value(random)};
  // 257 is one more than a multiple of 4 (and of 256), so a routine working on groups of vertices
  // also has to handle a single one left over.
  const uint32_t vertices = 257;
  std::vector<CDspFloat4> source(vertices);
  std::vector<CDspSkinRecord> skin(vertices);
  for (uint32_t v = 0; v < vertices; ++v) {
    source[v] = {value(random) * 10, value(random) * 10, value(random) * 10, 1.0f};
    for (int k = 0; k < 4; ++k) {
      // Maps -1..1 to 0..0.25, so four weights add up to 1 at most. They are not normalised; both
      // sets get the same input, and agreement is what counts.
      skin[v].weights[k] = (value(random) + 1.0f) / 8;
      // The remainder keeps the index below 12, within the 48 matrix rows.
      skin[v].bones[k] = static_cast<uint32_t>(random() % bones);
    }
  }
  std::vector<CDspFloat4> plain(vertices), sse(vertices);
  GetPoseRoutineSet(0).skinPositions(plain.data(), source.data(), skin.data(), matrices.data(), vertices);
  GetPoseRoutineSet(1).skinPositions(sse.data(), source.data(), skin.data(), matrices.data(), vertices);
  for (uint32_t v = 0; v < vertices; ++v) {
    EXPECT_NEAR(plain[v].x, sse[v].x, 1e-4f);
    EXPECT_NEAR(plain[v].y, sse[v].y, 1e-4f);
    EXPECT_NEAR(plain[v].z, sse[v].z, 1e-4f);
    EXPECT_NEAR(plain[v].w, sse[v].w, 1e-4f);
  }

  // Whole evaluations with a random animation on a chain of bones.
  std::vector<std::string> names;
  for (uint32_t b = 0; b < bones; ++b) names.push_back("bone" + std::to_string(b));
  CAniSkeleton skeleton(Chain(names));
  CAniAnimation animation;
  animation.SetTimeMode(CAniAnimation::kTimeWrap);
  const float times[4] = {0.0f, 0.3f, 0.6f, 0.9f};
  for (uint32_t b = 0; b < bones; ++b) {
    // Both channels get random values and tangents, so the rotation keys are not unit length and
    // both sets must treat such input alike.
    for (uint32_t channel = 0; channel < 2; ++channel) {
      CAniKeyValue keys[4];
      for (CAniKeyValue& key : keys)
        for (int i = 0; i < 4; ++i) key.value[i] = value(random), key.tangent[i] = value(random);
      animation.AddTrack(channel, CAniSkeleton::HashName(names[b]), times, keys, 4);
    }
  }
  CAniBlendNode leaf{CAniBlendNode::kAnimation, &animation, nullptr, nullptr, 0.0f};
  std::vector<CDspPackedMatrix> results[2];
  for (int32_t set = 0; set < 2; ++set) {
    CDspSkeletonPose pose(skeleton);
    pose.BindBlendTree(&leaf);
    // The times fall between the first two keys, between the middle two, after the last key at 0.9
    // in the wrapping stretch, and beyond one full turn, where 1.3 wraps to 0.3.
    for (float t : {0.1f, 0.45f, 0.95f, 1.3f}) {
      leaf.value = t;
      GetPoseRoutineSet(set).evaluateBlendTreeTask(pose);
      GetPoseRoutineSet(set).packBoneMatricesTask(pose);
      // The matrices are copied out for each time, since the pose is evaluated again for the next
      // one. Both sets append in the same order, so equal indices compare the same bone at the
      // same time.
      results[set].insert(results[set].end(), pose.GetPackedMatrices().begin(), pose.GetPackedMatrices().end());
    }
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  // The tolerance is wider than for single vertices because each bone multiplies onto its parent,
  // and small rounding differences add up along a chain of 12.
  for (size_t i = 0; i < results[0].size(); ++i)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(results[0][i].row[r][c], results[1][i].row[r][c], 1e-3f) << i;
}
