// The bodies registry: the bodies file's grammar on a scratch data folder,
// and the demo's bodies (portrait lists, ragdolls, skeletons).

#include "presentation/player_bodies.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "code_shared/base/random_source.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/skeleton.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/ragdoll_layout.h"
#include "code_shared/physics/bone_map.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/resource.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/presentation/demo_stage.h"
#include "tools/scene_resource/sample_models.h"

namespace player_bodies_test {

using Game::KS::CPlayerBodies;

// A data root in a scratch folder with one model under "character\" and a
// bodies file.
class ScratchBodies : public dsp_test::RecorderScreenView {
 protected:
  // The process id in the folder name keeps test processes that run side by side out of each
  // other's data. An earlier run that died may have left a folder under the same id, so the old
  // one is removed before the new one is built.
  void SetUp() override {
    RecorderScreenView::SetUp();
    m_folder = std::filesystem::temp_directory_path() / ("kst_bodies_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder / "character");
    std::filesystem::create_directories(m_folder / "configs");
    const std::vector<uint8_t> figure = Kit::SceneResource::BuildFigureResource();
    // The stream is a temporary, so it flushes and closes at the end of this statement. The
    // resource is therefore complete on disk before a test builds its registry.
    std::ofstream(m_folder / "character" / "part.crf", std::ios::binary)
        .write(reinterpret_cast<const char*>(figure.data()), static_cast<std::streamsize>(figure.size()));
  }
  void TearDown() override {
    // The file system object is shared by the whole process, so it is dropped while the scratch
    // folder still exists; the folder goes next. The base fixture, set up first, is torn down
    // last.
    CFsFileSystem::Instance()->DestroyInstance();
    std::filesystem::remove_all(m_folder);
    RecorderScreenView::TearDown();
  }
  std::string Root() const { return m_folder.string() + "/"; }
  // Opening the stream truncates the file, so a second call replaces the whole text instead of
  // adding to it. The test that loops over several texts depends on this. The "configs" folder
  // must already exist, because a failed open would go unnoticed here.
  void WriteBodies(const std::string& text) const { std::ofstream(m_folder / "configs" / "playerbodies.txt") << text; }

  std::filesystem::path m_folder;
};

// A part's key is its kind, id and gender together. The gender letter may follow the id directly
// or after a space, as in "12m" and "12 f". FindPart takes the gender as a number: 1 finds the "f"
// line here and 0 the "m" lines.
TEST_F(ScratchBodies, the_bodies_file_keeps_the_first_of_a_key_and_only_parts_of_loaded_resources) {
  WriteBodies(
      "// heads: a female 12 (no fourth texture) and a male 12 (one)\n"
      "Resource 1 \"part.crf\"\n"
      "Head 12 f 1 \"c\" \"n\" \"x\" \"\"\n"
      "Head 12m 1 \"c\" \"n\" \"x\" \"t\"\n"
      "Head 12m 1 \"c\" \"n\" \"x\" \"\"\n"
      "Torso 3m 2 \"a\" \"b\" \"c\"   // resource 2 comes later: dropped\n"
      "Resource 2 \"part.crf\"\n"
      "Vest 5m 2 \"a\" \"b\" \"c\"\n"
      "Gloves 7m 1 \"a\" \"b\" \"c\"\n"
      "/* a block\n comment */ Legs 4m 1 \"a\" \"b\" \"c\"\n"
      "Feet 9m 77 \"a\" \"b\" \"c\"\n"
      "Resource 3 \"missing.crf\"\n"
      "Cap 1m 3 \"a\" \"b\" \"c\"\n"
      "Attachment 2m 1 \"a\"\n");
  const CPlayerBodies bodies(Root(), nullptr);
  const Game::KS::CPlayerBodyPart* female = bodies.FindPart(CPlayerBodies::kPartHead, 12, 1);
  ASSERT_NE(female, nullptr);
  EXPECT_EQ(female->textures[3], nullptr);
  const Game::KS::CPlayerBodyPart* male = bodies.FindPart(CPlayerBodies::kPartHead, 12, 0);
  ASSERT_NE(male, nullptr);
  EXPECT_NE(male, female);
  // The first male head 12 stays: it has the fourth texture.
  EXPECT_NE(male->textures[3], nullptr);
  // Three head lines give two parts: 12 f, the first 12 m, and then a second 12 m that repeats a
  // key and is dropped.
  EXPECT_EQ(bodies.GetPartCount(CPlayerBodies::kPartHead), 2u);
  EXPECT_NE(male->mesh, nullptr);
  // Torso 3 names resource 2 before that resource's line, feet 9 names resource 77, which has no
  // line, and cap 1 names a resource whose file does not exist. The attachment line, with one
  // string where the found parts have three, is not found either. Kinds 8 and -1 are asked for
  // with id 12, which exists as a head, so those two misses come from the kind alone.
  const struct {
    int32_t kind, id;
    bool found;
  } cases[] = {{CPlayerBodies::kPartTorso, 3, false},
               {CPlayerBodies::kPartVest, 5, true},
               {CPlayerBodies::kPartLegs, 4, true},
               {CPlayerBodies::kPartFeet, 9, false},
               {CPlayerBodies::kPartCap, 1, false},
               {CPlayerBodies::kPartAttachment, 2, false},
               {8, 12, false},
               {-1, 12, false}};
  for (const auto& c : cases) EXPECT_EQ(bodies.FindPart(c.kind, c.id, 0) != nullptr, c.found) << c.kind << " " << c.id;
  // Nothing else of the registry is there: no meshes, clips or ragdoll bodies.
  EXPECT_EQ(bodies.GetReferenceMesh(0), nullptr);
  EXPECT_EQ(bodies.GetFootSkeleton(1), nullptr);
  EXPECT_EQ(bodies.PickPortraitAnimation(0, 0, 0, -1.0f), nullptr);
  // The layout and the bone map are used here without a null check. The registry has to hand out
  // empty objects, not null pointers, when no ragdoll was loaded.
  EXPECT_TRUE(bodies.GetDyingRagdoll().layout->GetActors().empty());
  EXPECT_EQ(bodies.GetDyingRagdoll().boneMap->GetBoneRecordCount(), 0u);
}

TEST_F(ScratchBodies, a_text_without_entries_or_cut_short_keeps_what_came_before) {
  // The texts break off at ever later points: before an entry, after a keyword, after an id, and
  // inside a quoted name. The last one has a complete resource line, but the second string of head
  // 2 is not closed, so that head must not be added.
  for (const char* text :
       {"", "!", "Resource", "Resource 1", "Head 1m", "Resource 1 \"part.crf\"\nHead 2m 1 \"a\" \"b"}) {
    SCOPED_TRACE(text);
    WriteBodies(text);
    // The registry is built after the file is written and ends with the loop's pass, so each text
    // is read by a fresh object and nothing carries over from the text before.
    const CPlayerBodies bodies(Root(), nullptr);
    EXPECT_EQ(bodies.FindPart(CPlayerBodies::kPartHead, 2, 0), nullptr);
  }
}

class DemoBodies : public presentation_test::DemoStage {
 protected:
  // This hands out the registry that the demo stage holds, not a copy. Pointers taken from it can
  // be compared by address, and they are good for as long as the stage keeps the registry.
  static const CPlayerBodies& Bodies() { return *Stage().bodies; }
};

TEST_F(DemoBodies, portrait_lists_follow_the_file_name_rules_and_pick_by_length) {
  // The index is the portrait kind, so the order of these numbers matters: kinds 6 to 9 have ten
  // clips, kinds 0 and 10 have three, and the others one. A kind added to the enumeration without
  // a number here would be expected to have no clips.
  const size_t counts[CPlayerBodies::kPortraitKinds] = {3, 1, 1, 1, 1, 1, 10, 10, 10, 10, 3};
  for (int32_t kind = 0; kind < CPlayerBodies::kPortraitKinds; ++kind) {
    EXPECT_EQ(Bodies().GetPortraitClips(0, kind, 0).size(), counts[kind]) << kind;
    EXPECT_TRUE(Bodies().GetPortraitClips(0, kind, 1).empty());
    // With 1 as the first argument every variant has the full set of clips, while with 0 variant 1
    // is empty, and with 2 there is nothing even for variant 0.
    for (int32_t variant = 0; variant < CPlayerBodies::kPortraitVariants; ++variant)
      EXPECT_EQ(Bodies().GetPortraitClips(1, kind, variant).size(), counts[kind]) << kind << " " << variant;
    EXPECT_TRUE(Bodies().GetPortraitClips(2, kind, 0).empty());
  }
  EXPECT_TRUE(Bodies().GetPortraitClips(0, 11, 0).empty());
  // Talk loops last their frame counts at 30 frames a second: the longest
  // one still shorter than the wish, or the first when none is.
  const auto& talk = Bodies().GetPortraitClips(0, 6, 0);
  EXPECT_FLOAT_EQ(talk[3]->GetLength(), 2.0f);
  // The comparison is strict. Clip 3 lasts 2.0 s, so a wish of 2.1 takes it, while a wish of
  // exactly 2.0 falls back to clip 2. No clip is shorter than 0.2 s, so that wish gets the first,
  // and 99 s gets the last, which shows that the list runs from short to long.
  EXPECT_EQ(Bodies().PickPortraitAnimation(0, 6, 0, 2.1f), talk[3].get());
  EXPECT_EQ(Bodies().PickPortraitAnimation(0, 6, 0, 2.0f), talk[2].get());
  EXPECT_EQ(Bodies().PickPortraitAnimation(0, 6, 0, 0.2f), talk[0].get());
  EXPECT_EQ(Bodies().PickPortraitAnimation(0, 6, 0, 99.0f), talk[9].get());
  std::set<const CAniAnimation*> picked;
  // A negative wish leaves the length out of the choice and varies the clip. If the three clips
  // are equally likely, the chance that 200 picks miss one of them is about 3 * (2/3)^200, far too
  // small to make the test flicker.
  for (int i = 0; i < 200; ++i) picked.insert(Bodies().PickPortraitAnimation(1, 10, 2, -1.0f));
  EXPECT_EQ(picked.size(), 3u);
  EXPECT_EQ(Bodies().PickPortraitAnimation(2, 0, 0, -1.0f), nullptr);
}

TEST_F(DemoBodies, body_kinds_have_their_skeletons_ragdolls_and_skins) {
  for (int32_t kind = 0; kind < CPlayerBodies::kBodyKinds; ++kind) {
    SCOPED_TRACE(kind);
    // The fatal ASSERT forms guard the pointers that the following lines dereference; a plain
    // EXPECT would go on and crash on a missing mesh or skeleton.
    ASSERT_NE(Bodies().GetReferenceMesh(kind), nullptr);
    const CAniSkeleton* skeleton = Bodies().GetReferenceMesh(kind)->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    for (const char* bone : {"Bone01_Spine1", "Bone01_L_UpperArm", "Bone01_R_UpperArm", "Bone01_L_Calf",
                             "Bone01_R_Calf", "Bone01_R_Finger1", "Bone01_L_Finger1", "Bone01_L_Toe0", "Bone01_R_Toe0"})
      EXPECT_GE(skeleton->FindBone(bone), 0) << bone;
    ASSERT_NE(Bodies().GetShadowMesh(kind), nullptr);
    // The two meshes can take the same pose by bone index only if their skeletons have equally
    // many bones.
    EXPECT_EQ(Bodies().GetShadowMesh(kind)->GetSkeleton()->GetBoneCount(), skeleton->GetBoneCount());
    const CAniSkeleton* feet = Bodies().GetFootSkeleton(kind);
    ASSERT_NE(feet, nullptr);
    EXPECT_GE(feet->FindBone("Bone01_R_Toe0"), 0);
    EXPECT_LT(feet->GetBoneCount(), skeleton->GetBoneCount());
    const Game::KS::CPlayerRagdollDescription& living = Bodies().GetLivingRagdoll(kind);
    EXPECT_EQ(living.layout->GetActors().size(), 11u);
    // The ragdoll has eleven actors, but its map holds one record per skeleton bone, so bones
    // without an actor of their own are covered as well.
    EXPECT_EQ(living.boneMap->GetBoneRecordCount(), skeleton->GetBoneCount());
    for (int32_t colour = 0; colour < 3; ++colour) EXPECT_NE(Bodies().GetSkinTextures(kind, colour).colour, nullptr);
  }
  // A body kind or colour out of range gives a texture set with null members, and a kind out of
  // range gives a null mesh. Callers can test the result and need not check the range first.
  EXPECT_EQ(Bodies().GetSkinTextures(3, 0).colour, nullptr);
  EXPECT_EQ(Bodies().GetSkinTextures(0, -1).normal, nullptr);
  EXPECT_EQ(Bodies().GetReferenceMesh(3), nullptr);
  const CPskRagdollLayout& dying = *Bodies().GetDyingRagdoll().layout;
  for (const char* actor : {"head", "torso", "lowLeg_Lf", "lowLeg_Rt", "upLeg_Lf", "upLeg_Rt"})
    EXPECT_GE(dying.FindActor(actor), 0) << actor;
  // Female heads are kept apart from male ones.
  EXPECT_NE(Bodies().FindPart(CPlayerBodies::kPartHead, 1, 1), Bodies().FindPart(CPlayerBodies::kPartHead, 1, 0));
  // Head 50 exists for gender 2 but not for gender 1. The lookup answers null there and does not
  // fall back to another gender's head.
  EXPECT_NE(Bodies().FindPart(CPlayerBodies::kPartHead, 50, 2), nullptr);
  EXPECT_EQ(Bodies().FindPart(CPlayerBodies::kPartHead, 50, 1), nullptr);
  const CMtlMaterialModifierSettings& seeThrough = Bodies().GetSeeThroughSettings();
  EXPECT_EQ(seeThrough.depthMode, 9);
  EXPECT_EQ(seeThrough.transparencyClass, 3);
  EXPECT_FLOAT_EQ(seeThrough.blendFactor, 0.45f);
  EXPECT_EQ(seeThrough.cullMode, 2);
}

// A part's height span (lowest and highest y) as the head bone of a
// skeleton draws it at rest: the bone's binding (the row-vector matrix the
// skeleton holds), then back into the figure by the reference skeleton's.
std::pair<float, float> HeightOnHead(const CScnResource& part, const CAniSkeleton& binding,
                                     const CAniSkeleton& reference) {
  // Both skeletons must contain the head bone. FindBone reports a missing bone with a negative
  // number, which the cast would turn into a huge index.
  const CAniBone& bone = binding.GetBone(static_cast<uint32_t>(binding.FindBone("Bone01_Head")));
  const CAniBone& rest = reference.GetBone(static_cast<uint32_t>(reference.FindBone("Bone01_Head")));
  const CMatBoundingBox& box = part.GetMeshFile()->GetBoundingBox();
  // The start values lie far outside a figure's size, so the first corner replaces both. Eight
  // corners are enough because scaling and moving a box puts its lowest and highest points at
  // corners.
  float low = 1e9f, high = -1e9f;
  for (const float x : {box.min.x, box.max.x})
    for (const float y : {box.min.y, box.max.y})
      for (const float z : {box.min.z, box.max.z}) {
        // The bindings only scale and move: y' = x m[1] + y m[5] + z m[9] + m[13].
        const float drawn = x * bone.m[1] + y * bone.m[5] + z * bone.m[9] + bone.m[13] - rest.m[13];
        low = std::min(low, drawn);
        high = std::max(high, drawn);
      }
  return {low, high};
}

// A cap sits on a live portrait's head as it sits on the body's head in the
// level, for men and women: drawn on the portrait pose's head bone, its top
// stands above the head's top by the same share of the head's height, and
// its rim reaches down into the head alike.
TEST_F(DemoBodies, a_cap_sits_on_the_portraits_head_as_on_the_bodys) {
  for (int32_t gender = 0; gender < 2; ++gender) {
    SCOPED_TRACE(gender);
    const Game::KS::CPlayerBodyPart* body = Bodies().FindPart(CPlayerBodies::kPartHead, 1, gender);
    const Game::KS::CPlayerBodyPart* portrait = Bodies().FindPart(CPlayerBodies::kPartHead, 60, gender);
    const Game::KS::CPlayerBodyPart* cap = Bodies().FindPart(CPlayerBodies::kPartCap, 1, gender);
    ASSERT_TRUE(body != nullptr && portrait != nullptr && cap != nullptr);
    const CAniSkeleton& reference = *Bodies().GetReferenceMesh(gender)->GetSkeleton();
    const CAniSkeleton& framed = *portrait->mesh->GetSkeleton();
    // For a head from 60 to 70 and a hat from 66 to 72 this gives (72 - 70) / 10 = 0.2 above the
    // top and (70 - 66) / 10 = 0.4 down over the head. Being ratios, the shares can be compared
    // between heads drawn at different sizes.
    const auto shares = [](std::pair<float, float> head, std::pair<float, float> hat) {
      const float height = head.second - head.first;
      return std::make_pair((hat.second - head.second) / height, (head.second - hat.first) / height);
    };
    const auto level =
        shares(HeightOnHead(*body->mesh, reference, reference), HeightOnHead(*cap->mesh, reference, reference));
    // Head and cap both go through the portrait's own skeleton here, so the cap is placed by a
    // binding other than the one it has in the level. That is the case in which it could float or
    // sink.
    const auto live =
        shares(HeightOnHead(*portrait->mesh, framed, reference), HeightOnHead(*cap->mesh, framed, reference));
    EXPECT_NEAR(live.first, level.first, 0.02f);
    EXPECT_NEAR(live.second, level.second, 0.02f);
    // The two comparisons above would also pass if the cap hovered over both heads by the same
    // amount; this check rules that out.
    EXPECT_GT(level.second, 0.0f) << "the cap's rim lies below the head's top";
  }
}

}  // namespace player_bodies_test
