// The model importer on the demo's model sources: the resources it writes
// load whole, and the soldier's animations move the bones they should.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/material.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/materials/material_callbacks.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/node.h"
#include "code_shared/scene/playback.h"
#include "code_shared/scene/resource.h"
#include "platform/d3d9/recorder/recorder.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tools/scene_resource/model_import.h"

namespace model_import_test {

// Opens a small windowed display before each test, so that resources built from the imported bytes
// have one to load into. The base class must be set up before Open is called. A fatal failure in
// SetUp keeps the test body from running, so the tests can take the display for granted.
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

// Runs each model through the importer and then through the engine's own resource loader, so the
// bytes are judged by what the loader makes of them and not by their layout.
TEST_F(Import, DemoModelsBecomeResourcesThatLoadWhole) {
  // The part counts follow the model files: a change to the materials or pieces of a demo model
  // may need a new number here.
  const struct {
    const char* source;
    size_t parts;
    bool skinned;
  } cases[] = {{"crate.obj", 1, false},     {"building.obj", 1, false},    {"building_roof.obj", 1, false},
               {"door_leaf.obj", 2, false}, {"rifle.obj", 3, false},       {"target_dummy.obj", 2, false},
               {"tank_hull.obj", 7, false}, {"tank_turret.obj", 4, false}, {"soldier.gltf", 1, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Kit::SceneResource::ImportModel(Source(c.source), bytes, error)) << c.source << ": " << error;
    CScnResource resource(c.source, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The load error is checked first because the lines below dereference what a failed load may
    // not have made.
    ASSERT_TRUE(resource.GetError().empty()) << c.source << ": " << resource.GetError();
    ASSERT_NE(resource.GetMeshFile(), nullptr);
    EXPECT_EQ(resource.GetMeshFile()->GetParts().size(), c.parts) << c.source;
    EXPECT_NE(resource.GetMeshFile()->GetShadowMesh(), nullptr);
    // Skeleton and collision shape exclude each other here: the skinned soldier has a skeleton and
    // no shape, the rigid models a shape and no skeleton.
    EXPECT_EQ(resource.GetSkeleton() != nullptr, c.skinned) << c.source;
    EXPECT_EQ(resource.GetCollisionShape() != 0, !c.skinned) << c.source;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(Kit::SceneResource::ImportModel(Source("missing.obj"), bytes, error));
  EXPECT_FALSE(error.empty());
}

// Follows one animation all the way: import, read, play, evaluate, and then compare single bones
// of the finished pose with known heights and angles.
TEST_F(Import, SoldierWalksWithSwingingLegsAndHoldsHisRestPoseElsewhere) {
  std::vector<uint8_t> model, walkFile;
  std::string error;
  ASSERT_TRUE(Kit::SceneResource::ImportModel(Source("soldier.gltf"), model, error)) << error;
  ASSERT_TRUE(Kit::SceneResource::ImportAnimation(Source("soldier.gltf"), "walk", true, walkFile, error)) << error;
  std::vector<uint8_t> none;
  // The file has no animation called "dance", so asking for it must fail and not fall back on
  // another one.
  EXPECT_FALSE(Kit::SceneResource::ImportAnimation(Source("soldier.gltf"), "dance", true, none, error));
  CScnResource soldier("soldier.gltf", 0, model.data(), static_cast<uint32_t>(model.size()));
  ASSERT_NE(soldier.GetSkeleton(), nullptr);
  CBaseMemoryStreamIn stream(walkFile.data(), static_cast<uint32_t>(walkFile.size()), false, false);
  CAniAnimation walk;
  ASSERT_TRUE(walk.Read(stream)) << walk.GetError();
  // The clip lasts 1 s, so the 0.25 s step further down lands a quarter of the way through the
  // walk.
  EXPECT_FLOAT_EQ(walk.GetLength(), 1.0f);

  CMatTransform at;
  at.SetIdentity();
  // The node takes the skeleton from the resource and provides the pose used below, so the
  // resource and the node have to stay alive until the last check.
  CScnAnimatedMeshNode node(soldier, at);
  CAniPlayback playback;
  playback.SetLooping(true);
  playback.Play(&walk, false, 0.0f);
  playback.Update(0.25f);
  CDspSkeletonPose& pose = *node.GetPose();
  // The order matters: the pose needs its blend tree before it can be evaluated, and the matrices
  // are packed from the evaluated result. Playback was advanced before this, so the tree already
  // stands at 0.25 s.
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
  // The leg's own joint keeps its height, since the walk turns the bone about that joint and does
  // not move it.
  EXPECT_NEAR(leg.position.y, 0.95f, 1e-4f);
  // For a bone turned about the X axis, the Z part of its Y axis is the sine of the angle.
  // sin(0.25) is about 0.247, so values from 0.227 to 0.267 pass; fabs accepts a swing forwards or
  // backwards.
  EXPECT_NEAR(std::fabs(leg.axisY.z), std::sin(0.25f), 0.02f);
}

// Parts cut from one figure have to be interchangeable under a single pose, which works only if a
// bone has the same index in each of them. The test imports a head and a body separately and
// compares their skeletons, then looks at the names and materials of the parts.
TEST_F(Import, FigurePartsShareTheWholeFiguresSkeletonAndNameTheirPartsAfterTheirMaterials) {
  std::string error;
  std::vector<uint8_t> head, body;
  ASSERT_TRUE(Kit::SceneResource::ImportFigurePart(Source("mercenary.gltf"), {"m_head"}, head, error)) << error;
  // Two nodes go into one resource, and the three names expected below come from the materials on
  // them, not from the node names.
  ASSERT_TRUE(Kit::SceneResource::ImportFigurePart(Source("mercenary.gltf"), {"m_torso", "m_legs"}, body, error))
      << error;
  const CScnResource headPart("head.crf", 0, head.data(), static_cast<uint32_t>(head.size()));
  const CScnResource bodyPart("body.crf", 0, body.data(), static_cast<uint32_t>(body.size()));
  ASSERT_NE(headPart.GetSkeleton(), nullptr);
  ASSERT_NE(bodyPart.GetSkeleton(), nullptr);
  // Every bone of the figure, in the same order, whatever the part holds.
  const CAniSkeleton& a = *headPart.GetSkeleton();
  const CAniSkeleton& b = *bodyPart.GetSkeleton();
  ASSERT_EQ(a.GetBoneCount(), b.GetBoneCount());
  for (const char* bone :
       {"Bone01_Pelvis", "Bone01_Head", "Bone01_L_Finger1", "Bone01_R_Finger1", "Bone01_L_Toe0", "Bone01_R_Toe0"}) {
    // Needed beside the comparison below: if both skeletons lacked the bone, the two results could
    // be equal and prove nothing.
    EXPECT_GE(a.FindBone(bone), 0) << bone;
    EXPECT_EQ(a.FindBone(bone), b.FindBone(bone)) << bone;
  }
  // One mesh-file part per material, named after it; textured materials
  // are of another kind than plain ones.
  const auto names = [](const CScnResource& resource) {
    // Copies the names into strings so that whole lists can be compared, order included.
    std::vector<std::string> out;
    for (const CDspMeshFilePartName& name : resource.GetMeshFile()->GetPartNames()) out.emplace_back(name.name);
    return out;
  };
  EXPECT_EQ(names(headPart), (std::vector<std::string>{"m_head", "m_eyes_sh"}));
  EXPECT_EQ(names(bodyPart), (std::vector<std::string>{"m_shirt", "m_skin_sh", "m_trousers"}));
  // (The plain kind is made by the material callbacks, which this test does
  // not register: it stays null here.)
  const auto& parts = headPart.GetMeshFile()->GetParts();
  // Exactly two parts, settled before parts[0] and parts[1] are indexed.
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_NE(parts[0].material, nullptr);
  // A null material counts as code 0, so the comparison below works although the second part has
  // none: it holds as long as the first part's code is not 0.
  const auto code = [](const CDspMeshFilePart& part) {
    return part.material != nullptr ? part.material->GetTypeCode() : uint16_t{0};
  };
  EXPECT_NE(code(parts[0]), code(parts[1]));

  // Nodes that are not there, or hold no mesh, are refused with a reason.
  for (const std::vector<std::string>& nodes :
       {std::vector<std::string>{"m_tail"}, std::vector<std::string>{"Bone01_Head"}, std::vector<std::string>{}}) {
    // The three lists are a node the figure lacks, a node that is a bone without a mesh, and no
    // node at all.
    std::vector<uint8_t> none;
    // Cleared on each pass, so that a message left by the previous list cannot satisfy the check
    // below.
    error.clear();
    EXPECT_FALSE(Kit::SceneResource::ImportFigurePart(Source("mercenary.gltf"), nodes, none, error));
    EXPECT_FALSE(error.empty());
  }
}

// Each textured material must end up as its own kind, and its mesh must have the vertex layout
// that goes with that kind. Two layouts occur: three of the kinds share 0x0C018021 and two share
// 0x00020801.
TEST_F(Import, AStillModelsTexturedMaterialsTakeTheKindTheirStatementsAsk) {
  // market_stall.mtl: plaster (colour and normal map), glass (refraction
  // index), the sign (opacity below 1), steel (specular texture), lacquer
  // (normal map and specular texture).
  const struct {
    uint16_t kind;
    uint32_t vertexFormat;
  } expected[] = {{0x7361, 0x0C018021u},
                  {0x746C, 0x0C018021u},
                  {0x746D, 0x00020801u},
                  {0x6D73, 0x00020801u},
                  {0x736C, 0x0C018021u}};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(Kit::SceneResource::ImportModel(Source("market_stall.obj"), bytes, error)) << error;
  // The callbacks make the materials while a resource loads, so they must be created and
  // registered before the resource is constructed.
  CreateMaterialCallbacks();
  CMtlMaterialCallbacks::Instance->Register();
  {
    // The enclosing block ends the resource's life before the callbacks are unregistered and
    // destroyed, so its materials do not outlast what made them.
    CScnResource resource("market_stall.fknc", 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(resource.GetError().empty()) << resource.GetError();
    const auto& parts = resource.GetMeshFile()->GetParts();
    // Five parts, five different kinds, and each kind found exactly once: together these leave no
    // part unmatched, whatever order the parts are in.
    ASSERT_EQ(parts.size(), std::size(expected));
    for (const auto& want : expected) {
      size_t found = 0;
      for (const CDspMeshFilePart& part : parts) {
        // Parts are matched by type code and not by position, so the importer may order them as it
        // likes.
        if (part.material == nullptr || part.material->GetTypeCode() != want.kind) continue;
        ++found;
        ASSERT_NE(part.mesh, nullptr);
        ASSERT_NE(part.mesh->GetVertices(0), nullptr);
        EXPECT_EQ(part.mesh->GetVertices(0)->GetFormat(), want.vertexFormat) << std::hex << want.kind;
      }
      EXPECT_EQ(found, 1u) << std::hex << want.kind;
    }
  }
  CMtlMaterialCallbacks::Instance->Unregister();
  DestroyMaterialCallbacks();
}

// The extra argument is the length in seconds: 0 keeps the animation's own 1 s, and 2.5 spreads
// the same keys over 2.5 s.
TEST_F(Import, AnAnimationCanBePlayedOverAnotherLength) {
  std::string error;
  std::vector<uint8_t> own, stretched;
  ASSERT_TRUE(Kit::SceneResource::ImportAnimation(Source("soldier.gltf"), "walk", true, 0.0f, own, error)) << error;
  ASSERT_TRUE(Kit::SceneResource::ImportAnimation(Source("soldier.gltf"), "walk", true, 2.5f, stretched, error))
      << error;
  CAniAnimation a, b;
  // Each clip gets a stream of its own, since reading moves the stream's position.
  CBaseMemoryStreamIn first(own.data(), static_cast<uint32_t>(own.size()), false, false);
  CBaseMemoryStreamIn second(stretched.data(), static_cast<uint32_t>(stretched.size()), false, false);
  ASSERT_TRUE(a.Read(first)) << a.GetError();
  ASSERT_TRUE(b.Read(second)) << b.GetError();
  EXPECT_FLOAT_EQ(a.GetLength(), 1.0f);
  EXPECT_FLOAT_EQ(b.GetLength(), 2.5f);
  // Only the length differs: the keys are stored normalised.
  EXPECT_EQ(own.size(), stretched.size());
}
