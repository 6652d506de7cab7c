/*
 * Places, draws and fires the models and shot effects of a held weapon and its attachment. A node
 * is built from templates and then needs ShowDefault, which adds the parts that drawing and firing
 * use. PlaceOnHands derives the weapon's world transform from the character's pose, and the node
 * transform it leaves at the anchor is the one for an attachment to follow. Fire takes an idle
 * effect from a small pool in the shared base. A node deletes its own models and effects, but not
 * the templates or materials it was given.
 */
#include "presentation/weapon_nodes.h"

#include <cmath>

#include "code_shared/display/skeleton.h"
#include "code_shared/display/skeleton_pose.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/scene/list.h"
#include "engine/visual/effect.h"
#include "engine/visual/resource.h"
#include "engine/visual/template.h"

namespace Game::KS {

namespace {

// Half of pi, in radians: 90 degrees.
constexpr float kQuarterTurn = 1.5707964f;
// Effect element nodes of a weapon's shots.
constexpr uint32_t kShotEffectNodeFlag = 256;

// Takes out any scale the bones carry by giving each axis unit length; the angles between the axes
// stay as they were.
CMatTransform Orthonormalised(const CMatTransform& t) {
  return CMatTransform(t.axisX.GetNormalized(), t.axisY.GetNormalized(), t.axisZ.GetNormalized(), t.position);
}

}  // namespace

// The rotation is the right-hand factor, as the grip is under the character in PlaceOnHands, so it
// acts in the transform's own axes and not in its parent's.
CMatTransform RotateAboutOwnAxis(const CMatTransform& transform, int32_t axis, float angle) {
  CMatMatrix33 rotation;
  rotation.RotationCardinal(axis, angle);
  return transform.Multiply(CMatTransform(rotation, CMatVector3()));
}

// The five effects share one template. Without it every slot stays null, which is why the loops
// over m_effects check each entry.
CWeaponNodeBase::CWeaponNodeBase(Visual::CResourceTemplate* model, Visual::CEffectTemplate* shotEffect) {
  if (model != nullptr) m_model = new Visual::CResource(model, 0);
  if (shotEffect != nullptr) {
    for (Visual::CEffect*& effect : m_effects) effect = new Visual::CEffect(shotEffect, 0);
  }
  localBox = CMatBoundingBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f));
}

CWeaponNodeBase::~CWeaponNodeBase() {
  delete m_model;
  for (Visual::CEffect* effect : m_effects) delete effect;
}

void CWeaponNodeBase::ShowEffects() {
  for (Visual::CEffect* effect : m_effects) {
    if (effect == nullptr) continue;
    effect->AddPart("default");
    effect->InstantiatePart("burst");
    // The flag goes on the nodes, which exist once the parts do; and a new
    // effect plays at once, where a shot effect waits for its shot.
    effect->SetNodeFlags(kShotEffectNodeFlag, true);
    effect->Stop();
  }
}

// Any kind other than 1 or 2 counts as a single shot. With the first two effects still running the
// third is taken; a sixth shot while all five run shows nothing and returns null.
Visual::CEffect* CWeaponNodeBase::Fire(int32_t fireKind) {
  const bool burst = fireKind == 1 || fireKind == 2;
  for (Visual::CEffect* effect : m_effects) {
    if (effect == nullptr || effect->IsRunning()) continue;
    effect->EnablePart("default", !burst);
    effect->EnablePart("burst", burst);
    // Must come before the start: PlaceOnHands moves only running effects, so an idle one still
    // has the place of an earlier shot.
    PlaceFiredEffect(*effect);
    effect->Start(0);
    return effect;
  }
  return nullptr;
}

void CWeaponNodeBase::AdvanceEffects(float dt) {
  for (Visual::CEffect* effect : m_effects)
    if (effect != nullptr) effect->Update(dt);
}

void CWeaponNodeBase::AddEffects(CScnList& list) {
  for (Visual::CEffect* effect : m_effects)
    if (effect != nullptr) effect->CollectVisible(list, false, nullptr);
}

void CWeaponNodeBase::SetModifier(const CMtlMaterialModifierSettings* settings) {
  if (m_model == nullptr) return;
  m_model->SetMaterialModifier(settings);
  m_model->EnableModifiedMaterials(settings != nullptr);
}

// The base material is remembered even without a model, because AddExtraPass has to put it back
// after its own pass.
void CWeaponNodeBase::SetOverlayMaterials(CDspMaterial* base, CDspMaterial* extra) {
  m_baseMaterial = base;
  m_extraMaterial = extra;
  if (m_model != nullptr) m_model->SetOverrideMaterial(base);
}

void CWeaponNodeBase::AddExtraPass(CScnList& list, CDspContext* context, CScnListEntry* entry) {
  if (m_model == nullptr || m_extraMaterial == nullptr) return;
  m_model->SetOverrideMaterial(m_extraMaterial);
  AddRenderItems(list, context, entry);
  m_model->SetOverrideMaterial(m_baseMaterial);
}

void CWeaponNodeBase::AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* entry) {
  if (m_model == nullptr) return;
  for (CScnMeshNode* node : m_model->GetNodes()) {
    if ((node->flags & CScnNode::kHidden) != 0 || (node->flags & CScnNode::kDrawn) == 0) continue;
    // Set for one node and cleared again, so that items added later by others do not take this
    // node's transform.
    list.SetItemTransform(&node->transform);
    node->AddRenderItems(list, context, entry);
    list.SetItemTransform(nullptr);
  }
}

void CWeaponNodeBase::UpdateLocalBounds() {
  localBox = CMatBoundingBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f));
}

CWeapon::CWeapon(const CWeaponModel& description)
    : CWeaponNodeBase(description.model, description.shotEffect), m_description(description) {
  // A second instance of the same template, so that the shadow can have its own part and node
  // flags while the visible model changes parts.
  if (description.model != nullptr) m_shadowModel = new Visual::CResource(description.model, 0);
}

CWeapon::~CWeapon() { delete m_shadowModel; }

void CWeapon::ShowDefault() {
  if (m_model != nullptr) {
    m_model->AddPart("default");
    m_model->SetNodeFlags(CScnNode::kAfterOverlay, true);
  }
  if (m_shadowModel != nullptr) {
    m_shadowModel->AddPart("shadow");
    m_shadowModel->SetNodeFlags(CScnNode::kAfterOverlay | CScnNode::kShadowCaster, true);
    // Cleared after the caster flag is set: these nodes are there for the shadow and are not drawn
    // themselves.
    m_shadowModel->SetNodeFlags(CScnNode::kDrawn, false);
  }
  ShowEffects();
}

void CWeapon::SetUpgraded(bool mounted) {
  if (m_model == nullptr) return;
  m_model->ShowOnlyPart(mounted && m_model->GetPartNodeCount("upgradable") != 0 ? "upgradable" : "default");
}

// Works in the character's model space until the grip is finished, then moves it to the world. The
// turns apply to the axes left by the turn before, so their order matters.
void CWeapon::PlaceOnHands(const CDspSkeletonPose& pose, const CMatTransform& character) {
  const CAniSkeleton& skeleton = pose.GetSkeleton();
  const int32_t right = skeleton.FindBone("Bone01_R_Finger1");
  const int32_t left = skeleton.FindBone("Bone01_L_Finger1");
  if (right < 0 || left < 0) return;
  const CMatTransform r = Orthonormalised(pose.GetModelTransform(static_cast<uint32_t>(right)));
  const CMatTransform l = Orthonormalised(pose.GetModelTransform(static_cast<uint32_t>(left)));
  CMatTransform grip = r;
  // Shifted 0.1 along the finger's own x axis, before the turns below change where that axis
  // points.
  grip.position = grip.position + grip.axisX * 0.1f;
  grip = RotateAboutOwnAxis(grip, 1, kQuarterTurn);
  if (m_description.extraQuarterTurn) grip = RotateAboutOwnAxis(grip, 1, kQuarterTurn);
  grip = RotateAboutOwnAxis(grip, 2, -kQuarterTurn);
  if (m_twoHanded) {
    const CMatVector3 at = grip.position;
    grip.SetLookAt(l.position, at, CMatVector3(0.0f, 1.0f, 0.0f));
    // Restores the right-hand position, so the look-at towards the left hand affects only the
    // rotation.
    grip.position = at;
  }
  m_world = character.Multiply(grip);
  if (m_model != nullptr) m_model->SetTransform(m_world);
  if (m_shadowModel != nullptr) m_shadowModel->SetTransform(m_world);
  for (Visual::CEffect* effect : m_effects)
    if (effect != nullptr && effect->IsRunning()) effect->SetTransform(m_world);
  // The scene node sits at the anchor, not at the grip. With an unrotated, unscaled weapon at (5,
  // 0, 2) and an anchor of (0, 0, 1), the node lies at (5, 0, 3).
  m_node = m_world;
  m_node.position = m_world.TransformPoint(m_description.anchor);
  SetTransform(m_node, false);
}

// Uses the last placement; before the first PlaceOnHands that is the identity transform.
void CWeapon::PlaceFiredEffect(Visual::CEffect& effect) { effect.SetTransform(m_world); }

void CWeapon::AddModel(CScnList& list, const CDspContext* context, bool seeThrough, bool skip) {
  if (seeThrough || skip || m_model == nullptr) return;
  m_model->CollectVisible(list, false, context);
}

CWeaponAttachment::CWeaponAttachment(const CWeaponAttachmentModel& description)
    : CWeaponNodeBase(description.model, description.shotEffect), m_description(description) {}

CWeaponAttachment::~CWeaponAttachment() = default;

void CWeaponAttachment::ShowDefault() {
  if (m_model != nullptr) {
    m_model->AddPart("default");
    m_model->SetNodeFlags(CScnNode::kAfterOverlay, true);
  }
  ShowEffects();
}

// Idle effects move too, unlike the weapon's, so Fire needs no placement of its own here. Call it
// after the weapon's PlaceOnHands, or the attachment trails by one placement.
void CWeaponAttachment::FollowWeapon(const CMatTransform& weaponNode) {
  if (m_model != nullptr) m_model->SetTransform(weaponNode);
  for (Visual::CEffect* effect : m_effects)
    if (effect != nullptr) effect->SetTransform(weaponNode);
  SetTransform(weaponNode, false);
}

}  // namespace Game::KS
