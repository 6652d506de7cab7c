// The character display node on the demo's bodies: slots, materials by the
// mesh's part names, the see-through modifier and the order of its render
// items.

#include "presentation/player_display.h"

#include <gtest/gtest.h>

#include "code_shared/display/mono_color_material.h"
#include "code_shared/materials/skin_layered.h"
#include "code_shared/materials/tangent_normal_layered.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/mesh_file.h"
#include "code_shared/scene/resource.h"
#include "presentation/player_bodies.h"
#include "tests/presentation/demo_stage.h"

namespace player_display_test {

using Game::KS::CPlayerBodies;
using Game::KS::CPlayerDisplay;

class Display : public presentation_test::DemoStage {
 protected:
  // The body kind also sets the skin kind, so a look for body 1 wears the skin of body 1.
  // Attachments stay at the look's default, and a test that wants some adds them itself.
  static Game::KS::CPlayerLook Look(const std::array<int32_t, 7>& parts, int32_t bodyKind = 0) {
    Game::KS::CPlayerLook look;
    look.parts = parts;
    look.bodyKind = bodyKind;
    look.skinKind = bodyKind;
    return look;
  }
};

// Torso and legs hold one part, so SetPart puts the new one in place of the old. The attachment
// slot grows with each SetPart until ClearSlot empties it.
TEST_F(Display, slots_are_replaced_but_attachments_gather) {
  Game::KS::CPlayerLook look = Look(presentation_test::kMercenaryLook);
  look.attachments = {1};
  CPlayerDisplay display(*Stage().bodies, look);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartHead), 1u);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartCap), 0u);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartAttachment), 1u);
  display.SetPart(CPlayerBodies::kPartTorso, 2);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartTorso), 1u);
  // The display keeps the registry's own record, so comparing addresses is enough to tell which
  // part is worn.
  EXPECT_EQ(display.GetPartRecord(CPlayerBodies::kPartTorso, 0),
            Stage().bodies->FindPart(CPlayerBodies::kPartTorso, 2, 0));
  display.SetPart(CPlayerBodies::kPartAttachment, 2);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartAttachment), 2u);
  // The id -1 takes the part off without putting another on.
  display.SetPart(CPlayerBodies::kPartTorso, -1);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartTorso), 0u);
  // An id without a part empties the slot and adds nothing.
  display.SetPart(CPlayerBodies::kPartLegs, 999);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartLegs), 0u);
  // There is no slot 9. The call must be ignored and must leave the display usable for the checks
  // that follow.
  display.SetPart(9, 1);
  display.ClearSlot(CPlayerBodies::kPartAttachment);
  EXPECT_EQ(display.GetPartCount(CPlayerBodies::kPartAttachment), 0u);
  // A female body takes the female head of the same id.
  CPlayerDisplay female(*Stage().bodies, Look(presentation_test::kMercenaryLook, 1));
  EXPECT_EQ(female.GetPartRecord(CPlayerBodies::kPartHead, 0),
            Stage().bodies->FindPart(CPlayerBodies::kPartHead, 1, 1));
}

TEST_F(Display, materials_follow_the_part_names_of_the_mesh) {
  CPlayerDisplay display(*Stage().bodies, Look(presentation_test::kMercenaryLook));
  const Game::KS::CPlayerBodyPart* head = display.GetPartRecord(CPlayerBodies::kPartHead, 0);
  ASSERT_NE(head, nullptr);
  const CDspMeshFile& headFile = *head->mesh->GetMeshFile();
  // The loop below runs over exactly two parts, so a mesh with another number must stop the test
  // here.
  ASSERT_EQ(headFile.GetParts().size(), 2u);
  // The eyes keep the mesh's own material; the rest of the head takes the
  // head's textures.
  for (size_t i = 0; i < 2; ++i) {
    // Parts, part names and display materials share one index, so the name at i decides which
    // material is expected at i.
    CDspMaterial* material = display.GetPartMaterial(CPlayerBodies::kPartHead, 0, i);
    if (std::string(headFile.GetPartNames()[i].name) == "m_eyes_sh") {
      EXPECT_EQ(material, headFile.GetParts()[i].currentMaterial);
    } else {
      ASSERT_NE(dynamic_cast<CMtlSkinLayered*>(material), nullptr);
      // The head uses the same material class as the body's skin but needs an object of its own,
      // since it carries the head's textures.
      EXPECT_NE(material, display.GetSkinMaterial());
    }
  }
  // The torso's hands are the body's skin; its shirt is cloth.
  const CDspMeshFile& torso = *display.GetPartRecord(CPlayerBodies::kPartTorso, 0)->mesh->GetMeshFile();
  for (size_t i = 0; i < torso.GetParts().size(); ++i) {
    CDspMaterial* material = display.GetPartMaterial(CPlayerBodies::kPartTorso, 0, i);
    if (std::string(torso.GetPartNames()[i].name) == "m_skin_sh") {
      EXPECT_EQ(material, display.GetSkinMaterial());
    } else {
      EXPECT_NE(dynamic_cast<CMtlTangentNormalLayered*>(material), nullptr);
    }
  }
  EXPECT_EQ(display.GetSkinMaterial()->GetTexture(CMtlSkinLayered::DiffuseSlot),
            Stage().bodies->GetSkinTextures(0, 0).colour);
}

TEST_F(Display, the_see_through_modifier_wraps_every_material_once_until_it_changes) {
  CPlayerDisplay display(*Stage().bodies, Look(presentation_test::kMercenaryLook));
  // The address is kept to show at the end that the original material survived underneath its
  // wrapper and comes back, not a newly built copy.
  CDspMaterial* plain = display.GetPartMaterial(CPlayerBodies::kPartLegs, 0, 0);
  // This is a copy, so the changed blend factor below does not reach the registry that other tests
  // share.
  CMtlMaterialModifierSettings settings = Stage().bodies->GetSeeThroughSettings();
  display.SetModifier(&settings);
  const size_t wrapped = display.CountModifierMaterials();
  EXPECT_EQ(wrapped, 7u);  // one per mesh part: head 2, torso 2, vest, legs, feet
  CDspMaterial* modified = display.GetPartMaterial(CPlayerBodies::kPartLegs, 0, 0);
  ASSERT_NE(dynamic_cast<CMtlMaterialModifier*>(modified), nullptr);
  // Setting equal values again must leave the wrappers alone, which the unchanged address shows.
  // Wrapping again would put a modifier around a modifier.
  display.SetModifier(&settings);
  EXPECT_EQ(display.GetPartMaterial(CPlayerBodies::kPartLegs, 0, 0), modified);
  // Changed values rebuild them; parts put on later are wrapped too.
  settings.SetBlendFactor(true, 0.3f);
  display.SetModifier(&settings);
  // The rebuilt wrappers take the place of the old ones, so the count stays at 7. The cap put on
  // next has one mesh part and brings it to 8.
  EXPECT_EQ(display.CountModifierMaterials(), wrapped);
  display.SetPart(CPlayerBodies::kPartCap, 1);
  EXPECT_EQ(display.CountModifierMaterials(), wrapped + 1);
  display.SetModifier(nullptr);
  EXPECT_EQ(display.CountModifierMaterials(), 0u);
  EXPECT_EQ(display.GetPartMaterial(CPlayerBodies::kPartLegs, 0, 0), plain);
}

TEST_F(Display, the_extra_pass_comes_first_and_the_replacement_takes_every_part) {
  CPlayerDisplay display(*Stage().bodies, Look(presentation_test::kMercenaryLook));
  CDspMonoColorMaterial extra(CMatColor(1.0f, 0.0f, 0.0f), 1.0f, 3);
  CDspMonoColorMaterial replacement(CMatColor(0.0f, 1.0f, 0.0f), 1.0f, 3);
  Stage().Look(CMatVector3(0.0f, 10.0f, -60.0f), CMatVector3(0.0f, 9.0f, 0.0f));
  // A new list is filled on every call, so each result reflects the overlay materials set at that
  // moment. Buckets are walked by rising index, and the order of the returned materials is
  // therefore bucket order first, then order within the bucket.
  const auto items = [&]() {
    CScnList list(8);
    list.Begin(*Stage().view, 0.0f, 0.0f);
    EXPECT_TRUE(list.AddNode(display, nullptr));
    std::vector<const CDspMaterial*> out;
    for (int32_t bucket = 0; bucket < CScnList::kBucketCount; ++bucket)
      for (const CScnRenderItem& item : list.GetBucket(bucket)) out.push_back(item.material);
    return out;
  };
  const size_t plain = items().size();
  EXPECT_EQ(plain, 7u);
  // The replacement comes first in the argument list although it is drawn second.
  display.SetOverlayMaterials(&replacement, &extra);
  const std::vector<const CDspMaterial*> both = items();
  // With 7 plain items there must now be 14: indices 0 to 6 hold the extra pass and 7 to 13 the
  // replacement. The fatal check keeps the loop from reading past the end.
  ASSERT_EQ(both.size(), 2 * plain);
  for (size_t i = 0; i < plain; ++i) {
    EXPECT_EQ(both[i], &extra);
    EXPECT_EQ(both[plain + i], &replacement);
  }
}

}  // namespace player_display_test
