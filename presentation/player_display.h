#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/skeleton_pose.h"
#include "code_shared/scene/material_modifier.h"
#include "code_shared/scene/node.h"

class CDspMaterial;
class CMtlMaterialModifier;
class CMtlSkinLayered;
class CMtlTangentNormalLayered;

namespace Logic::KS {
class CCharacterDefinition;
}  // namespace Logic::KS

namespace Game::KS {

class CPlayerBodies;
struct CPlayerBodyPart;
class CWeapon;
class CWeaponAttachment;

// What a character looks like: the visual ids of its body slots 0 to 6
// (-1 for none), the ids worn in slot 7, its body kind (0 male, 1 female,
// 2 child), skin kind and skin colour (0 white, 1 brown, 2 black). Kinds and
// colours outside the known ones count as 0.
struct CPlayerLook {
  std::array<int32_t, 7> parts{-1, -1, -1, -1, -1, -1, -1};
  std::vector<int32_t> attachments;
  int32_t bodyKind = 0;
  int32_t skinKind = 0;
  int32_t skinColour = 0;

  // From a character's description: its appearance values, attachments,
  // gender (the body kind, which also picks the skin) and skin colour.
  static CPlayerLook FromDefinition(const Logic::KS::CCharacterDefinition& definition);
};

// The scene node that draws one character: up to eight slots of body-part
// meshes (0 cap, 1 head, 2 glasses, 3 torso, 4 vest, 5 legs, 6 feet, 7
// attachments, several at once) skinned on one skeleton pose, with skin and
// clothing materials made from the parts' textures; then the character's
// weapon and attachment. Whole-character overrides: a replacement material,
// an extra pass drawn first, and the see-through modifier.
//
// Main thread only.
class CPlayerDisplay : public CScnNode {
 public:
  static constexpr int32_t kSlotCount = 8;

  CPlayerDisplay(const CPlayerBodies& bodies, const CPlayerLook& look);
  ~CPlayerDisplay() override;
  CPlayerDisplay(const CPlayerDisplay&) = delete;
  CPlayerDisplay& operator=(const CPlayerDisplay&) = delete;

  // Slots 0 to 6 are replaced (id -1 only empties them); slot 7 gains a part.
  // An id the bodies have no part for changes nothing more.
  void SetPart(int32_t slot, int32_t visualId);
  // Takes every part off a slot.
  void ClearSlot(int32_t slot);
  void SetWeaponNodes(CWeapon* weapon, CWeaponAttachment* attachment);
  // Wraps every part's materials (null: back to the parts' own). The same
  // settings object again with unchanged values rebuilds nothing.
  void SetModifier(const CMtlMaterialModifierSettings* settings);
  void SetOverlayMaterials(CDspMaterial* replacement, CDspMaterial* extraPass);

  CScnResource* GetResource() const override { return m_reference; }
  CDspSkeletonPose* GetPose() override { return &m_pose; }
  const CDspSkeletonPose& GetSkeletonPose() const { return m_pose; }
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  void UpdateLocalBounds() override;
  CScnNode* Clone() const override { return nullptr; }

  const CPlayerLook& GetLook() const { return m_look; }
  size_t GetPartCount(int32_t slot) const;
  // The record of the n-th part of a slot, null past the end.
  const CPlayerBodyPart* GetPartRecord(int32_t slot, size_t index) const;
  // The material the n-th part draws its sub-object with (after the
  // modifier), null past the end.
  CDspMaterial* GetPartMaterial(int32_t slot, size_t index, size_t subObject) const;
  CMtlSkinLayered* GetSkinMaterial() const { return m_skin.get(); }
  // How many modifier materials the parts hold now (they are made anew for
  // each new modifier).
  size_t CountModifierMaterials() const;

 private:
  struct CPart;
  std::unique_ptr<CPart> MakePart(const CPlayerBodyPart& record, int32_t slot) const;
  void ApplyModifier(CPart& part) const;
  void AddPartItems(CScnList& list, CScnListEntry* entry, CDspMaterial* override);

  const CPlayerBodies& m_bodies;
  CPlayerLook m_look;
  CDspMaterial* m_replacement = nullptr;
  CDspMaterial* m_extraPass = nullptr;
  CWeapon* m_weapon = nullptr;
  CWeaponAttachment* m_attachment = nullptr;
  const CMtlMaterialModifierSettings* m_modifier = nullptr;
  CMtlMaterialModifierSettings m_modifierValues;
  CScnResource* m_reference = nullptr;
  CDspSkeletonPose m_pose;
  std::unique_ptr<CMtlSkinLayered> m_skin;
  std::vector<std::unique_ptr<CPart>> m_slots[kSlotCount];
};

}  // namespace Game::KS
