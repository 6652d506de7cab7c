/*
 * Tests the path from text and binary descriptions to a moving skeleton. A script gives the
 * ragdoll layout, and a bone file gives the bone map and then the skeleton layout from one stream.
 * The controller joins these with a pose, placing bodies by the animation or bones by the bodies.
 * TestPose keeps the output, so tests fill pose.world, call Update and read the result back.
 * Fixture tests end by releasing "flesh" until FindMaterial returns null, which works because that
 * lookup takes no reference.
 */
#include "code_shared/base/memory_stream_in.h"
#include "code_shared/physics/bone_map.h"
#include "code_shared/physics/joint.h"
#include "code_shared/physics/ragdoll.h"
#include "code_shared/physics/ragdoll_controller.h"
#include "code_shared/physics/ragdoll_layout.h"
#include "code_shared/physics/skeleton_pose.h"
#include "tests/code_shared/physics/physics_fixture.h"
#include "tools/bone_map/bone_map_writer.h"
#include "tools/physics_script/physics_script_writer.h"

using namespace Kit::PhysicsScript;

namespace {

// A skeleton pose that keeps what it is given.
class TestPose final : public CPskSkeletonPose {
 public:
  // World transforms start as the identity, while shader and local stay default-constructed until
  // an Update writes them. The count sizes all three, so a bone index must be below it.
  explicit TestPose(int32_t bones) : world(bones, kMatIdentityTransform), shader(bones), local(bones) {}
  int32_t GetBoneCount() const override { return static_cast<int32_t>(world.size()); }
  CMatTransform GetWorldTransform(int32_t bone) const override { return world[bone]; }
  void SetWorldTransform(int32_t bone, const CMatTransform& t) override { world[bone] = t; }
  void SetShaderTransform(int32_t bone, const CMatTransform& t) override { shader[bone] = t; }
  CMatTransform GetBoneTransform(int32_t bone) const override { return world[bone]; }
  void SetLocalTransform(int32_t bone, const CMatTransform& t) override { local[bone] = t; }
  void PackShaderTransforms() override { ++packs; }
  std::vector<CMatTransform> world, shader, local;
  int packs = 0;
};

// Two actors and four joints, two of which yield no joint: "slide" is of a kind without a
// template, and "loose" names an actor that is not there. Names differ in case ("Torso", "torso",
// "HEAD") and must still match.
std::string Description() {
  CDescriptionWriter torso;
  torso.Box("flesh", {0, 0, 0}, {0.3f, 0.5f, 0.2f}).Value("mass", 10.0f);
  CDescriptionWriter head;
  head.Sphere("flesh", {0, 0, 0}, 0.2f).Value("mass", 2.0f);
  JointScript neck;
  neck.anchor = {0, 1.6f, 0};
  neck.axis = {0, 2, 0};
  neck.hasTwist = true;
  // Limits are in units of pi: -0.25 reads back as about -0.785 radians.
  neck.twist[0] = -0.25f;
  neck.twist[1] = 2.0f;  // clamped to 1
  neck.twist[3] = 0.25f;
  neck.hasSwing = true;
  neck.swing[0] = 0.125f;
  CRagdollWriter ragdoll;
  const Vec turned{0, 90, 0};
  ragdoll.Material("flesh", 0.5f, 0.5f, 0.1f)
      .Actor("Torso", {0, 1, 0}, nullptr, torso)
      .Actor("head", {0, 1.8f, 0}, &turned, head)
      .Joint("neck", "spherical", "torso", "HEAD", neck)
      .Joint("slide", "prismatic", "torso", "head", JointScript{})
      .Joint("loose", "revolute", "torso", "nobody", JointScript{})
      .Joint("knee", "revolute", "head", "torso", JointScript{});
  return ragdoll.Text();
}

// Only the first bone record has an influence; further ones stay empty and blend towards a zero
// transform. A pose with more bones than boneRecords leaves the rest without a record, a third
// case in which the animation stays.
std::vector<uint8_t> BoneFile(size_t boneRecords) {
  Kit::BoneMap::BoneFile file;
  for (size_t i = 0; i < boneRecords; ++i) {
    Kit::BoneMap::BoneRecord bone;
    if (i == 0) bone.influences.push_back({0, 1.0f, 0.0f});
    file.bones.push_back(bone);
  }
  Kit::BoneMap::ActorRecord torso;
  torso.influences.push_back({2, 0, 0, 0, 1.0f});
  file.actors.push_back(torso);
  file.actors.push_back(Kit::BoneMap::ActorRecord{});  // the head: no bone carries it
  Kit::BoneMap::Node torsoNode;
  // Equals the torso's rest height in Description, so that with the torso at rest bone 0 comes out
  // at the origin.
  torsoNode.position[1] = 1.0f;
  file.nodes[0] = torsoNode;
  return Kit::BoneMap::Write(file);
}

}  // namespace

using PhysicsRagdoll = PhysicsTest;

TEST_F(PhysicsRagdoll, DescriptionActorsJointsAndTheirGaps) {
  const CPskRagdollLayout layout(Description(), 1.0f);
  ASSERT_EQ(layout.GetActors().size(), 2u);
  EXPECT_EQ(layout.FindActor("TORSO"), 0);
  EXPECT_EQ(layout.FindActor("head"), 1);
  EXPECT_EQ(layout.FindActor("legs"), -1);
  EXPECT_EQ(layout.GetActors()[0].m_pose.axisX, CMatVector3(1, 0, 0));
  EXPECT_NE(layout.GetActors()[1].m_pose.axisX, CMatVector3(1, 0, 0));
  ASSERT_EQ(layout.GetJoints().size(), 4u);
  const CPskRagdollJointLayout& neck = *layout.GetJoints()[0].m_joint;
  EXPECT_EQ(neck.GetKind(), CPskJoint::kTypeSpherical);
  EXPECT_EQ(neck.GetAxis(), CMatVector3(0, 1, 0));
  auto* neckTemplate = dynamic_cast<CPskJointNX*>(neck.GetJointTemplate());
  ASSERT_NE(neckTemplate, nullptr);
  EXPECT_FLOAT_EQ(neckTemplate->GetDescription().twistLow.value, -0.25f * 3.1415927f);
  EXPECT_EQ(neckTemplate->GetDescription().twistLow.hardness, 1.0f);
  EXPECT_EQ(layout.GetJoints()[1].m_joint->GetJointTemplate(), nullptr);  // prismatic
  // A joint whose actor name is unknown stays in the list with index -1, so the joints after it
  // keep their places.
  EXPECT_EQ(layout.GetJoints()[2].m_actorB, -1);

  CPskRagdoll ragdoll(layout, At(10, 0, 0));
  ASSERT_EQ(ragdoll.GetActorCount(), 2u);
  EXPECT_EQ(ragdoll.GetActor(1)->GetTransform().position, CMatVector3(10, 1.8f, 0));
  EXPECT_EQ(ragdoll.GetActor(0)->GetGroup(), 2);
  ASSERT_EQ(ragdoll.GetJointCount(), 4u);
  EXPECT_NE(ragdoll.GetJoint(0), nullptr);
  EXPECT_EQ(ragdoll.GetJoint(1), nullptr);  // no joint of that kind
  EXPECT_EQ(ragdoll.GetJoint(2), nullptr);  // an actor it does not have
  EXPECT_NE(ragdoll.GetJoint(3), nullptr);  // indices after the gaps hold
  EXPECT_NEAR(ragdoll.GetJoint(0)->GetGlobalAnchor().x, 10.0f, 1e-4f);
  EXPECT_FALSE(ragdoll.AreAllActorsSleeping());
  // The rest test counts sleeping actors: none, then one of two.
  EXPECT_TRUE(ragdoll.CountRestingActors(0));
  // Despite its name the call returns whether at least that many actors sleep: with none asleep 0
  // passes and 1 fails, with one asleep 1 passes and 2 fails.
  EXPECT_FALSE(ragdoll.CountRestingActors(1));
  ragdoll.GetActor(1)->SetSleeping(true);
  EXPECT_TRUE(ragdoll.CountRestingActors(1));
  EXPECT_FALSE(ragdoll.CountRestingActors(2));
  ragdoll.SetAllActors(1.0f);

  const CPskRagdollLayout empty("", 1.0f);
  const CPskRagdoll none(empty, kMatIdentityTransform);
  EXPECT_TRUE(none.AreAllActorsSleeping());
  EXPECT_TRUE(none.CountRestingActors(0));
  EXPECT_TRUE(none.CountRestingActors(-1));
  EXPECT_FALSE(none.CountRestingActors(1));
  while (CPskMaterial* m = m_main->FindMaterial("flesh")) m->Release();
}

TEST(PhysicsBoneFile, RecordsOfEveryVersionAndDamagedFiles) {
  Kit::BoneMap::BoneFile file;
  file.bones.resize(2);
  file.bones[1].influences.push_back({3, 0.5f, 0.25f});
  // Each version writes more than the last: 9, 13 and 21 bytes before the influences. The index
  // comes in with version 2 and value1 with version 3, so the same fields set here read back as
  // defaults from older records.
  for (uint32_t version : {1u, 2u, 3u}) {
    Kit::BoneMap::ActorRecord actor;
    actor.version = version;
    actor.index = 7;
    actor.value1 = 1.5f;
    // The first number is the influence's own version: version 1 takes 16 bytes and drops the
    // weight 0.5, version 2 takes 20 and keeps it.
    actor.influences.push_back({1, 4, 0, 0, 0.5f});
    actor.influences.push_back({2, 5, 0, 0, 0.5f});
    file.actors.push_back(actor);
  }
  Kit::BoneMap::Node node;
  node.pairs[1] = 2;
  file.nodes[0] = node;
  file.nodes[1] = node;
  // The sum below gives 373 bytes: 12 at the front, 58 for the bones, 151 for the actors, 8 more
  // and 144 for two nodes.
  const std::vector<uint8_t> bytes = Kit::BoneMap::Write(file);
  // Bone record of no influences: 21 bytes; actor records grow with their version.
  EXPECT_EQ(bytes.size(), 12u + 21u + 37u + (9u + 16u + 20u) + (13u + 16u + 20u) + (21u + 16u + 20u) + 8u + 2u * 72u);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const CPskBoneMap map(stream);
  // Continues where the map stopped reading, so the two must be built in this order on one stream;
  // together they use up every byte.
  const CPskRagdollAniSkeletonLayout skeleton(stream);
  ASSERT_TRUE(map.IsValid());
  ASSERT_TRUE(skeleton.IsValid());
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(map.GetBoneRecord(1).m_influences[0].m_key, 3);
  EXPECT_EQ(map.GetBoneRecord(0).m_value3, 1.0f);
  EXPECT_EQ(map.GetActorRecord(0).m_index, -1);
  EXPECT_EQ(map.GetActorRecord(0).m_influences[0].m_weight, 1.0f);  // version 1 influence: no weight stored
  EXPECT_EQ(map.GetActorRecord(0).m_influences[1].m_weight, 0.5f);
  EXPECT_EQ(map.GetActorRecord(1).m_index, 7);
  // The largest float marks an absent value1: a record of version 2 does not store the 1.5.
  EXPECT_EQ(map.GetActorRecord(1).m_value1, 3.4028235e38f);
  EXPECT_EQ(map.GetActorRecord(2).m_value1, 1.5f);
  EXPECT_TRUE(map.GetActorRecord(9).m_influences.empty());
  EXPECT_EQ(skeleton.GetNodeCount(), 2u);
  CPskRagdollAniSkeletonLayout::CNode read;
  EXPECT_TRUE(skeleton.GetNode(1, read));
  EXPECT_EQ(read.m_pairs.at(1), 2);
  EXPECT_FALSE(skeleton.GetNode(2, read));

  for (size_t cut : {size_t{0}, size_t{11}, size_t{40}, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    CBaseMemoryStreamIn shortStream(bytes.data(), static_cast<uint32_t>(cut), false, false);
    const CPskBoneMap shortMap(shortStream);
    const CPskRagdollAniSkeletonLayout shortSkeleton(shortStream);
    // Either half may notice the damage: with only the last byte gone the map can still be valid,
    // and then the skeleton must refuse. The cut at 11 falls one byte short of the first 12.
    EXPECT_FALSE(shortMap.IsValid() && shortSkeleton.IsValid());
  }
  std::vector<uint8_t> huge = bytes;
  // Two bytes of 0xFF make the count at least 65535; at 21 bytes or more a record that needs over
  // 1.3 million bytes, and the file has 373.
  huge[4] = 0xFF;  // a bone count far beyond the file
  huge[5] = 0xFF;
  CBaseMemoryStreamIn hugeStream(huge.data(), static_cast<uint32_t>(huge.size()), false, false);
  EXPECT_FALSE(CPskBoneMap(hugeStream).IsValid());
}

TEST_F(PhysicsRagdoll, ControllerBlendsTheSkeletonFromAnimationToRagdoll) {
  const CPskRagdollLayout layout(Description(), 1.0f);
  const std::vector<uint8_t> bytes = BoneFile(2);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const CPskBoneMap map(stream);
  const CPskRagdollAniSkeletonLayout skeleton(stream);
  TestPose pose(4);
  CMatTransform animation = kMatIdentityTransform;
  animation.axisX = CMatVector3(0, 1, 0);
  animation.axisY = CMatVector3(-1, 0, 0);
  animation.position = CMatVector3(4, 0, 0);
  for (CMatTransform& bone : pose.world) bone = animation;

  // Inactive and following: the torso, carried by bone 2, is placed by the
  // animation; the head, carried by no bone, stays at its rest pose.
  CPskRagdollController controller(pose, layout, skeleton, map, At(0, 0, 1), true, 0.1f, false);
  EXPECT_EQ(controller.GetState(), CPskRagdollController::kInactive);
  CPskActor* torso = controller.GetRagdoll().GetActor(0);
  // Order matters: the actor's rest pose is taken into the bone's world transform, then into the
  // controller's.
  const CMatVector3 expected = At(0, 0, 1).Multiply(animation.Multiply(layout.GetActors()[0].m_pose)).position;
  EXPECT_EQ(torso->GetTransform().position, expected);
  EXPECT_EQ(controller.GetRagdoll().GetActor(1)->GetTransform().position, CMatVector3(0, 1.8f, 0));
  controller.Deactivate();  // already inactive
  EXPECT_EQ(controller.GetState(), CPskRagdollController::kInactive);
  EXPECT_EQ(controller.GetBlendFactor(), 0.0f);

  // Back to the rest pose: the ragdoll's answer for bone 0 is then the
  // identity seen from the controller's transform.
  torso->SetPosition(CMatVector3(0, 1, 0));
  torso->SetPose(kMatIdentityTransform);
  controller.Activate();
  // Seen from (0, 0, 1), the identity lies at (0, 0, -1).
  const CMatTransform ragdollAnswer = At(0, 0, 1).ToLocalFrame(kMatIdentityTransform);
  struct Step {
    float dt, factor;
  };
  // The factor is the active time over the blend time of 0.1, held at 1: 0, then 0.05 / 0.1 = 0.5,
  // then 1, and still 1 after 0.15.
  for (const Step step : {Step{0.0f, 0.0f}, Step{0.05f, 0.5f}, Step{0.05f, 1.0f}, Step{0.05f, 1.0f}}) {
    SCOPED_TRACE(step.factor);
    // Update blends in place, so bone 0 gets its animation back before each call. Bone 1 does not
    // and still fits: its x stays 4 at factor 0, then halves to 2 and drops to 0.
    pose.world[0] = animation;
    controller.Update(step.dt, true, true, false, At(0, 0, 1));
    EXPECT_FLOAT_EQ(controller.GetBlendFactor(), step.factor);
    const CMatTransform& out = pose.world[0];
    const float f = step.factor;
    EXPECT_FLOAT_EQ(out.position.x, f * ragdollAnswer.position.x + (1 - f) * animation.position.x);
    EXPECT_FLOAT_EQ(out.position.z, f * ragdollAnswer.position.z + (1 - f) * animation.position.z);
    // Axes blend component by component and are not made unit length again: halfway, axisX is
    // (0.5, 0.5, 0).
    EXPECT_FLOAT_EQ(out.axisX.x, f * 1.0f + (1 - f) * animation.axisX.x);
    EXPECT_FLOAT_EQ(out.axisX.y, f * 0.0f + (1 - f) * animation.axisX.y);
    // Bone 1 has a record without influences: the zero transform at f = 1.
    EXPECT_FLOAT_EQ(pose.world[1].position.x, (1 - f) * animation.position.x);
    // Bones 2 and 3 have no record: the animation stays.
    EXPECT_EQ(pose.world[3].position, animation.position);
  }
  EXPECT_EQ(pose.packs, 4);

  // The shader path stores the axes transposed.
  pose.world[0] = animation;
  controller.Update(0.05f, true, false, false, At(0, 0, 1));
  EXPECT_EQ(pose.shader[0].axisX, CMatVector3(1, 0, 0));
  controller.Update(0.05f, false, false, true, At(0, 0, 1));
  // The last flag sends the output to local, where even bone 2, which has no record, is written.
  EXPECT_EQ(pose.local[2].position, animation.position);
  while (CPskMaterial* m = m_main->FindMaterial("flesh")) m->Release();
}

TEST_F(PhysicsRagdoll, TheBodiesPoseTheSkeletonAsSeenFromTheReferenceTransform) {
  const CPskRagdollLayout layout(Description(), 1.0f);
  const std::vector<uint8_t> bytes = BoneFile(1);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const CPskBoneMap map(stream);
  const CPskRagdollAniSkeletonLayout skeleton(stream);
  TestPose pose(1);
  CPskRagdollController controller(pose, layout, skeleton, map, At(0, 0, 1), false, 0.0f, true);
  EXPECT_EQ(controller.GetReferenceTransform().position, CMatVector3(0, 0, 1));
  // A blend time of 0 gives the bodies full weight at once. Nothing steps the simulation here and
  // both updates pass the identity, so the shift checked below can come only from the reference
  // transform.
  controller.Update(0.0f, false, true, false, kMatIdentityTransform);
  const CMatVector3 first = pose.world[0].position;
  // A drawing node that moved by (3, 0, -2) sees the same bodies shifted
  // back by as much; the bodies themselves do not move.
  const CMatVector3 torso = controller.GetRagdoll().GetActor(0)->GetTransform().position;
  controller.SetReferenceTransform(At(3, 0, -1));
  EXPECT_EQ(controller.GetReferenceTransform().position, CMatVector3(3, 0, -1));
  controller.Update(0.0f, false, true, false, kMatIdentityTransform);
  EXPECT_NEAR(pose.world[0].position.x, first.x - 3.0f, 1e-5f);
  EXPECT_NEAR(pose.world[0].position.y, first.y, 1e-5f);
  EXPECT_NEAR(pose.world[0].position.z, first.z + 2.0f, 1e-5f);
  EXPECT_EQ(controller.GetRagdoll().GetActor(0)->GetTransform().position, torso);
  while (CPskMaterial* m = m_main->FindMaterial("flesh")) m->Release();
}

TEST_F(PhysicsRagdoll, AZeroBlendTimeBlendsAtOnce) {
  const CPskRagdollLayout layout(Description(), 1.0f);
  const std::vector<uint8_t> bytes = BoneFile(1);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  const CPskBoneMap map(stream);
  const CPskRagdollAniSkeletonLayout skeleton(stream);
  TestPose pose(1);
  CPskRagdollController controller(pose, layout, skeleton, map, kMatIdentityTransform, false, 0.0f, true);
  EXPECT_EQ(controller.GetState(), CPskRagdollController::kActive);
  controller.Update(0.0f, false, true, false, kMatIdentityTransform);
  EXPECT_EQ(controller.GetBlendFactor(), 1.0f);
  // Elapsed time and blend time are both 0 here; dividing one by the other would give NaN, which
  // this check would catch.
  EXPECT_TRUE(std::isfinite(pose.world[0].position.y));
  // Half a second of free fall is about 1.2 units, far past the 0.1 asked for, since this scene
  // has no ground.
  for (int i = 0; i < 30; ++i) m_main->Simulate(CPskMainNX::kStep);
  controller.Update(0.5f, false, true, false, kMatIdentityTransform);
  EXPECT_LT(pose.world[0].position.y, -0.1f);  // the torso fell; the bone follows it
  while (CPskMaterial* m = m_main->FindMaterial("flesh")) m->Release();
}
