// The model importer on the demo's model sources: the resources it writes
// load whole, and the soldier's animations move the bones they should.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/playback.h"
#include "code_shared/scene/resource.h"
#include "platform/d3d9/recorder/recorder.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/scene_resource/model_import.h"

namespace model_import_test {

class Import : public dsp_test::RecorderDisplay {
protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
  }
  static std::string Source(const char* name) { return std::string(KST_DEMO_MODELS) + "/" + name; }
};

}  // namespace model_import_test

using model_import_test::Import;

TEST_F(Import, DemoModelsBecomeResourcesThatLoadWhole) {
  const struct {
    const char* source;
    size_t parts;
    bool skinned;
  } cases[] = {{"crate.obj", 1, false}, {"building.obj", 2, false}, {"rifle.obj", 3, false}, {"soldier.gltf", 1, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Kit::SceneResource::ImportModel(Source(c.source), bytes, error)) << c.source << ": " << error;
    CScnResource resource(c.source, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(resource.GetError().empty()) << c.source << ": " << resource.GetError();
    ASSERT_NE(resource.GetMeshFile(), nullptr);
    EXPECT_EQ(resource.GetMeshFile()->GetParts().size(), c.parts) << c.source;
    EXPECT_NE(resource.GetMeshFile()->GetShadowMesh(), nullptr);
    EXPECT_EQ(resource.GetSkeleton() != nullptr, c.skinned) << c.source;
    EXPECT_EQ(resource.GetCollisionShape() != 0, !c.skinned) << c.source;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(Kit::SceneResource::ImportModel(Source("missing.obj"), bytes, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Import, SoldierWalksWithSwingingLegsAndHoldsHisRestPoseElsewhere) {
  std::vector<uint8_t> model, walkFile;
  std::string error;
  ASSERT_TRUE(Kit::SceneResource::ImportModel(Source("soldier.gltf"), model, error)) << error;
  ASSERT_TRUE(Kit::SceneResource::ImportAnimation(Source("soldier.gltf"), "walk", true, walkFile, error)) << error;
  std::vector<uint8_t> none;
  EXPECT_FALSE(Kit::SceneResource::ImportAnimation(Source("soldier.gltf"), "dance", true, none, error));
  CScnResource soldier("soldier.gltf", 0, model.data(), static_cast<uint32_t>(model.size()));
  ASSERT_NE(soldier.GetSkeleton(), nullptr);
  CBaseMemoryStreamIn stream(walkFile.data(), static_cast<uint32_t>(walkFile.size()), false, false);
  CAniAnimation walk;
  ASSERT_TRUE(walk.Read(stream)) << walk.GetError();
  EXPECT_FLOAT_EQ(walk.GetLength(), 1.0f);

  CMatTransform at;
  at.SetIdentity();
  CScnAnimatedMeshNode node(soldier, at);
  CAniPlayback playback;
  playback.SetLooping(true);
  playback.Play(&walk, false, 0.0f);
  playback.Update(0.25f);
  CDspSkeletonPose& pose = *node.GetPose();
  pose.BindBlendTree(playback.GetRoot());
  GetPoseRoutines().evaluateBlendTreeTask(pose);
  GetPoseRoutines().packBoneMatricesTask(pose);
  const CAniSkeleton& skeleton = *soldier.GetSkeleton();
  // The head stays where it was bound; the left leg swings its foot off the
  // vertical by half a radian.
  const CMatTransform head = pose.GetBoneTransform(static_cast<uint32_t>(skeleton.FindBone("Bip01_Head")));
  EXPECT_NEAR(head.position.y, 1.58f, 1e-4f);
  EXPECT_NEAR(head.position.z, 0.0f, 1e-4f);
  const CMatTransform leg = pose.GetBoneTransform(static_cast<uint32_t>(skeleton.FindBone("Bip01_L_Leg")));
  EXPECT_NEAR(leg.position.y, 0.95f, 1e-4f);
  EXPECT_NEAR(std::fabs(leg.axisY.z), std::sin(0.25f), 0.02f);
}
