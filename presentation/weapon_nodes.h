#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"
#include "code_shared/scene/node.h"

class CDspMaterial;
class CDspSkeletonPose;
struct CMtlMaterialModifierSettings;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CResource;
class CResourceTemplate;
}  // namespace Visual

namespace Game::KS {

// What a weapon's node is made of: the fields of the weapon's description
// that it reads.
struct CWeaponModel {
  int32_t itemId = -1;
  // The model ("ResourceId") and the shot effect ("ShotEffectId"); either
  // may be null.
  Visual::CResourceTemplate* model = nullptr;
  Visual::CEffectTemplate* shotEffect = nullptr;
  // Where an attachment sits, in weapon space ("AnchorPoint").
  CMatVector3 anchor;
  // The item record's weapon data has 0 as its first value (launchers):
  // the weapon lies on the hand a quarter turn further.
  bool extraQuarterTurn = false;
};

struct CWeaponAttachmentModel {
  int32_t itemId = -1;
  Visual::CResourceTemplate* model = nullptr;
  Visual::CEffectTemplate* shotEffect = nullptr;
};

// Shared by the weapon and the attachment: a model, up to five shot effects
// (so that quick shots overlap) and the overlay materials.
class CWeaponNodeBase : public CScnNode {
 public:
  static constexpr int32_t kEffectCount = 5;

  ~CWeaponNodeBase() override;
  CWeaponNodeBase(const CWeaponNodeBase&) = delete;
  CWeaponNodeBase& operator=(const CWeaponNodeBase&) = delete;

  // The first effect that exists and does not run: its "default" part for a
  // single shot (kind 0), its "burst" part for bursts (1, 2); it starts. With
  // every effect running (or none there) nothing happens. Answers the effect
  // started, null for none.
  Visual::CEffect* Fire(int32_t fireKind);
  void AdvanceEffects(float dt);
  // Every effect adds its visible nodes.
  void AddEffects(CScnList& list);
  // The model's material modifier, on exactly when settings are given.
  void SetModifier(const CMtlMaterialModifierSettings* settings);
  // The base material goes on the model at once; the extra one is drawn in
  // the extra pass.
  void SetOverlayMaterials(CDspMaterial* base, CDspMaterial* extra);
  // The model's items once more, with the extra material.
  void AddExtraPass(CScnList& list, CDspContext* context, CScnListEntry* entry);

  // Each enabled mesh node of the model that is drawn adds its items, each
  // at that node's own transform.
  void AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) override;
  void UpdateLocalBounds() override;
  CScnNode* Clone() const override { return nullptr; }

  Visual::CResource* GetModel() const { return m_model; }
  Visual::CEffect* GetEffect(int32_t index) const {
    return index >= 0 && index < kEffectCount ? m_effects[static_cast<size_t>(index)] : nullptr;
  }

 protected:
  CWeaponNodeBase(Visual::CResourceTemplate* model, Visual::CEffectTemplate* shotEffect);
  // The effects' parts "default" and "burst".
  void ShowEffects();
  virtual void PlaceFiredEffect(Visual::CEffect&) {}

  CDspMaterial* m_extraMaterial = nullptr;
  CDspMaterial* m_baseMaterial = nullptr;
  Visual::CResource* m_model = nullptr;
  std::array<Visual::CEffect*, kEffectCount> m_effects{};
};

// A character's weapon: placed on the hand bones every frame, its shot
// effects at its grip.
class CWeapon : public CWeaponNodeBase {
 public:
  explicit CWeapon(const CWeaponModel& description);
  ~CWeapon() override;

  // The model's part "default" (and the shadow model's "shadow") and the
  // effects' parts.
  void ShowDefault();
  // With an attachment mounted and an "upgradable" part in the model only
  // that part shows, else only "default".
  void SetUpgraded(bool mounted);
  // Puts the weapon on the right finger bone of the pose (both hands when
  // held so); a skeleton without both finger bones leaves it where it was.
  void PlaceOnHands(const CDspSkeletonPose& pose, const CMatTransform& character);
  // The model's nodes join the list with the character's lighting context,
  // unless the character is seen through a building or skip is set.
  void AddModel(CScnList& list, const CDspContext* context, bool seeThrough, bool skip);

  void SetTwoHanded(bool on) { m_twoHanded = on; }
  bool IsTwoHanded() const { return m_twoHanded; }
  const CWeaponModel& GetDescription() const { return m_description; }
  // The grip's world transform of the last placement.
  const CMatTransform& GetWorldTransform() const { return m_world; }
  // The weapon's rotation at the anchor point: where an attachment goes.
  const CMatTransform& GetNodeTransform() const { return m_node; }
  Visual::CResource* GetShadowModel() const { return m_shadowModel; }

 private:
  void PlaceFiredEffect(Visual::CEffect& effect) override;

  CWeaponModel m_description;
  bool m_twoHanded = false;
  CMatTransform m_node = kMatIdentityTransform;
  Visual::CResource* m_shadowModel = nullptr;
  CMatTransform m_world = kMatIdentityTransform;
};

// An attachment mounted on a weapon (an under-barrel launcher and the like):
// it follows the weapon, and its model is drawn only through the character.
class CWeaponAttachment : public CWeaponNodeBase {
 public:
  explicit CWeaponAttachment(const CWeaponAttachmentModel& description);
  ~CWeaponAttachment() override;

  void ShowDefault();
  // The model and every effect take the weapon's node transform.
  void FollowWeapon(const CMatTransform& weaponNode);
  const CWeaponAttachmentModel& GetDescription() const { return m_description; }

 private:
  CWeaponAttachmentModel m_description;
};

// Makes the weapon and attachment nodes of item ids; the equipment
// descriptions implement it. Null for ids without a description.
class CWeaponNodeFactory {
 public:
  virtual ~CWeaponNodeFactory() = default;
  virtual std::unique_ptr<CWeapon> CreateWeapon(int32_t itemId) = 0;
  virtual std::unique_ptr<CWeaponAttachment> CreateAttachment(int32_t itemId) = 0;
};

// The transform turned about one of its own axes (0 x, 1 y, 2 z).
CMatTransform RotateAboutOwnAxis(const CMatTransform& transform, int32_t axis, float angle);

}  // namespace Game::KS
