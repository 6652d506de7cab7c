// Weapons and attachments of the demo: shot effects that overlap, models
// and their parts, placement on the hands and the attachment following.

#include "presentation/weapon_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/effects/effect_node.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/resource.h"
#include "engine/visual/effect.h"
#include "engine/visual/resource.h"
#include "engine/visual/template.h"
#include "tests/presentation/demo_stage.h"

namespace weapon_nodes_test {

using Game::KS::CWeapon;
using Game::KS::CWeaponAttachment;

class Weapons : public presentation_test::DemoStage {
 protected:
  static Game::KS::CWeaponModel Rifle() {
    Visual::CTemplateManager& templates = Stage().visual->GetTemplateManager();
    Game::KS::CWeaponModel model;
    model.itemId = 7;
    model.model = templates.FindResourceTemplate(presentation_test::kRifleModel);
    model.shotEffect = templates.FindEffectTemplate(presentation_test::kRifleShot);
    model.anchor = CMatVector3(0.0f, -0.3f, 3.0f);
    return model;
  }
  // The render items a node adds to a fresh list.
  static size_t ItemCount(CScnNode& node) {
    CScnList list(16);
    list.Begin(*Stage().view, 0.0f, 0.0f);
    node.AddRenderItems(list, nullptr, nullptr);
    size_t count = 0;
    for (int32_t bucket = 0; bucket < CScnList::kBucketCount; ++bucket) count += list.GetBucket(bucket).size();
    return count;
  }
  // The model's shown and hidden nodes of the named mesh.
  static std::pair<int32_t, int32_t> ShownAndHidden(const Visual::CResource& model, const std::string& mesh) {
    std::pair<int32_t, int32_t> counts{0, 0};
    for (const CScnMeshNode* node : model.GetNodes()) {
      if (node->GetResource()->GetName() != mesh) continue;
      ++((node->flags & CScnNode::kHidden) == 0 ? counts.first : counts.second);
    }
    return counts;
  }
  // Whether every node of the effect's named part shows.
  static bool PartShows(const Visual::CEffect& effect, const char* part) {
    const auto found = effect.GetParts().find(effect.GetTemplate()->FindPartId(part));
    if (found == effect.GetParts().end() || found->second.empty()) return false;
    for (const CScnEffectNode* node : found->second)
      if ((node->flags & CScnNode::kHidden) != 0) return false;
    return true;
  }
};

TEST_F(Weapons, quick_shots_overlap_up_to_five_and_pick_the_single_or_burst_flash) {
  CWeapon weapon(Rifle());
  weapon.ShowDefault();
  std::set<Visual::CEffect*> started;
  for (int32_t shot = 0; shot < 6; ++shot) {
    const int32_t kind = shot % 3;
    Visual::CEffect* effect = weapon.Fire(kind);
    if (shot == 5) {
      EXPECT_EQ(effect, nullptr) << "a sixth shot while five flashes run";
      continue;
    }
    ASSERT_NE(effect, nullptr) << shot;
    EXPECT_TRUE(effect->IsRunning());
    EXPECT_EQ(PartShows(*effect, "default"), kind == 0) << shot;
    EXPECT_EQ(PartShows(*effect, "burst"), kind != 0) << shot;
    started.insert(effect);
  }
  EXPECT_EQ(started.size(), 5u);
  // Once the flashes have run out, the next shot plays again.
  for (int32_t i = 0; i < 120; ++i) weapon.AdvanceEffects(0.05f);
  EXPECT_NE(weapon.Fire(0), nullptr);
}

TEST_F(Weapons, a_weapon_without_a_model_draws_nothing_but_fires) {
  Game::KS::CWeaponModel bare = Rifle();
  bare.model = nullptr;
  CWeapon weapon(bare);
  weapon.ShowDefault();
  EXPECT_EQ(weapon.GetModel(), nullptr);
  EXPECT_EQ(ItemCount(weapon), 0u);
  EXPECT_NE(weapon.Fire(0), nullptr);
  // The same weapon with its model draws it, each item at its node.
  CWeapon rifle(Rifle());
  rifle.ShowDefault();
  EXPECT_GT(ItemCount(rifle), 0u);
  // And an empty description makes a node that neither draws nor fires.
  CWeapon nothing(Game::KS::CWeaponModel{});
  nothing.ShowDefault();
  EXPECT_EQ(ItemCount(nothing), 0u);
  EXPECT_EQ(nothing.Fire(1), nullptr);
}

TEST_F(Weapons, a_mounted_attachment_shows_the_upgradable_part_only) {
  CWeapon weapon(Rifle());
  weapon.ShowDefault();
  ASSERT_NE(weapon.GetModel(), nullptr);
  const Visual::CResource& model = *weapon.GetModel();
  EXPECT_GT(model.GetPartNodeCount("upgradable"), 0u);
  weapon.SetUpgraded(true);
  EXPECT_EQ(ShownAndHidden(model, "merc_rifle_rail").second, 0);
  EXPECT_GT(ShownAndHidden(model, "merc_rifle_rail").first, 0);
  EXPECT_EQ(ShownAndHidden(model, "merc_rifle").first, 0);
  weapon.SetUpgraded(false);
  EXPECT_EQ(ShownAndHidden(model, "merc_rifle_rail").first, 0);
  EXPECT_GT(ShownAndHidden(model, "merc_rifle").first, 0);
  // A model without the part shows its default part either way.
  Game::KS::CWeaponModel launcher;
  launcher.model = Stage().visual->GetTemplateManager().FindResourceTemplate(presentation_test::kUnderbarrelModel);
  CWeapon plain(launcher);
  plain.ShowDefault();
  plain.SetUpgraded(true);
  EXPECT_GT(ShownAndHidden(*plain.GetModel(), "merc_underbarrel").first, 0);
  EXPECT_EQ(ShownAndHidden(*plain.GetModel(), "merc_underbarrel").second, 0);
}

TEST_F(Weapons, the_grip_sits_on_the_right_finger_and_two_hands_aim_it_from_the_left) {
  const CScnResource* reference = Stage().bodies->GetReferenceMesh(0);
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(reference->GetSkeleton(), nullptr);
  const CAniSkeleton hands(*reference->GetSkeleton(), std::vector<std::string>{"Bone01_R_Finger1", "Bone01_L_Finger1"});
  ASSERT_GE(hands.FindBone("Bone01_L_Finger1"), 0);
  CDspSkeletonPose pose(hands);
  const CMatVector3 right(1.0f, 12.0f, -2.0f);
  const CMatVector3 left(1.0f, 12.0f, -6.0f);
  // A scaled right finger: the grip takes its axes normalised.
  pose.SetModelTransform(static_cast<uint32_t>(hands.FindBone("Bone01_R_Finger1")),
                         CMatTransform(CMatVector3(2, 0, 0), CMatVector3(0, 2, 0), CMatVector3(0, 0, 2), right));
  pose.SetModelTransform(
      static_cast<uint32_t>(hands.FindBone("Bone01_L_Finger1")),
      CMatTransform(kMatIdentityTransform.axisX, kMatIdentityTransform.axisY, kMatIdentityTransform.axisZ, left));
  CMatTransform character = kMatIdentityTransform;
  character.position = CMatVector3(50.0f, 0.0f, 20.0f);

  CWeapon weapon(Rifle());
  weapon.ShowDefault();
  weapon.PlaceOnHands(pose, character);
  const CMatTransform& grip = weapon.GetWorldTransform();
  const CMatVector3 expected = character.position + right + CMatVector3(0.1f, 0.0f, 0.0f);
  EXPECT_NEAR((grip.position - expected).Length(), 0.0f, 1e-4f);
  // The turns keep the axes of unit length (where they point on a real hand
  // is the character's test of the held weapon).
  EXPECT_NEAR(grip.axisX.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(grip.axisY.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(grip.axisZ.Length(), 1.0f, 1e-5f);
  // The node takes the anchor point in the grip's frame.
  EXPECT_NEAR((weapon.GetNodeTransform().position - grip.TransformPoint(CMatVector3(0.0f, -0.3f, 3.0f))).Length(), 0.0f,
              1e-4f);

  // Held with both hands, the weapon looks from the left finger to the grip.
  weapon.SetTwoHanded(true);
  weapon.PlaceOnHands(pose, character);
  const CMatTransform& aimed = weapon.GetWorldTransform();
  const CMatVector3 along = (expected - (character.position + left)).GetNormalized();
  EXPECT_NEAR(std::fabs(aimed.axisZ.GetNormalized().Dot(along)), 1.0f, 1e-4f);
  EXPECT_NEAR((aimed.position - expected).Length(), 0.0f, 1e-4f);

  // An attachment follows the weapon's node.
  CWeaponAttachment attachment(Game::KS::CWeaponAttachmentModel{
      -1, Stage().visual->GetTemplateManager().FindResourceTemplate(presentation_test::kUnderbarrelModel), nullptr});
  attachment.ShowDefault();
  attachment.FollowWeapon(weapon.GetNodeTransform());
  EXPECT_EQ(attachment.transform.position, weapon.GetNodeTransform().position);
  for (const CScnMeshNode* node : attachment.GetModel()->GetNodes())
    EXPECT_NEAR((node->transform.position - weapon.GetNodeTransform().position).Length(), 0.0f, 1e-4f);

  // Without the left finger bone the weapon stays where it was.
  const CAniSkeleton oneHand(*reference->GetSkeleton(), std::vector<std::string>{"Bone01_R_Finger1"});
  CDspSkeletonPose onePose(oneHand);
  const CMatTransform before = weapon.GetWorldTransform();
  CMatTransform elsewhere = character;
  elsewhere.position = CMatVector3(-40.0f, 3.0f, 9.0f);
  weapon.PlaceOnHands(onePose, elsewhere);
  EXPECT_EQ(weapon.GetWorldTransform().position, before.position);
  EXPECT_EQ(weapon.GetWorldTransform().axisZ, before.axisZ);
}

}  // namespace weapon_nodes_test
