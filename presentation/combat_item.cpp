/*
 * Builds the model and effect instances that draw one logic combat item and keeps them at that
 * item's position. The constructor makes the instances, merges their bounds into one sphere and
 * shows the part for the current state. Each Update then tests that sphere against two frustums,
 * and CollectNodes relies on the visibility flag it left, so an item is not drawn before its first
 * Update. The logic item is held by reference and read in Update, so it must still exist then.
 */
#include "presentation/combat_item.h"

#include "code_shared/math/frustum.h"
#include "code_shared/math/transform.h"
#include "engine/visual/effect.h"
#include "engine/visual/resource.h"
#include "rules/campaign/combat_item.h"

namespace Game::KS {

namespace {

constexpr uint32_t kItemNodeFlag = 256;

// The logic item's place: its position, upright.
CMatTransform Placement(const Logic::KS::CCombatItem& item) {
  return CMatTransform(kMatIdentityMatrix33, item.GetPosition());
}

CMatSphere SphereOf(const CMatBoundingBox& box) {
  CMatSphere sphere;
  sphere.FromBox(box.min, box.max);
  return sphere;
}

}  // namespace

CCombatItem::CCombatItem(const Logic::KS::CCombatItem& item, Visual::CResourceTemplate* model,
                         Visual::CEffectTemplate* effect)
    : m_item(item) {
  const CMatTransform placed = Placement(item);
  bool sized = false;
  if (model != nullptr) {
    m_model = new Visual::CResource(model, 0);
    m_model->AddPart("default");
    m_model->SetTransform(placed);
    m_sphere = SphereOf(m_model->GetBoundingBox());
    sized = true;
  }
  if (effect != nullptr) {
    m_effect = new Visual::CEffect(effect, 0);
    m_effect->SetNodeFlags(kItemNodeFlag, true);
    m_effect->AddPart("default");
    for (int32_t state = 1; state <= 4; ++state) m_effect->InstantiatePart(kObjectStateNames[state]);
    m_effect->SetTransform(placed);
    m_effect->Start(1);
    const CMatSphere effectSphere = SphereOf(m_effect->GetBoundingBox());
    // Without a model the effect's sphere replaces the member's initial unit sphere; merging would
    // keep that placeholder in the bounds.
    if (sized) {
      m_sphere.Merge(effectSphere);
    } else {
      m_sphere = effectSphere;
    }
  }
  const int32_t state = item.GetState();
  // State 5 or a negative state skips the call and leaves the parts as they were set up.
  if (state >= 0 && state < 5) SetState(kObjectStateNames[state]);
}

CCombatItem::~CCombatItem() {
  delete m_model;
  delete m_effect;
}

void CCombatItem::SetState(const char* name) {
  if (m_model != nullptr) m_model->ShowOnlyPart(name);
  if (m_effect != nullptr) m_effect->ShowOnlyPart(name);
}

void CCombatItem::Update(float timeStep, const CMatFrustum& first, const CMatFrustum& second) {
  // Adding the position is enough because the item never turns: a centre offset of (0, 1, 0) at
  // position (10, 0, 5) gives (10, 1, 5).
  const CMatSphere world(m_sphere.centre + m_item.GetPosition(), m_sphere.radius);
  if (first.ClassifySphereInFrustum(world) == 2) {
    m_flags = static_cast<uint8_t>(m_flags & ~kVisible);
  } else {
    m_flags = static_cast<uint8_t>(m_flags | kVisible);
  }
  if (second.ClassifySphereInFrustum(world) != 2) m_flags = static_cast<uint8_t>(m_flags | kVisible);
  // While the item is out of both views its effect's time stands still and its transform goes
  // stale; the first Update that sees it again sets the transform before anything is drawn.
  if (!IsVisible()) return;
  const CMatTransform placed = Placement(m_item);
  if (m_model != nullptr) m_model->SetTransform(placed);
  if (m_effect != nullptr) {
    m_effect->SetTransform(placed);
    m_effect->Update(timeStep);
  }
}

void CCombatItem::CollectNodes(const CCamBase& /*camera*/, CScnList& list, int32_t /*frame*/,
                               const CWorldViewContexts& contexts) {
  if (!IsVisible()) return;
  const bool reflection = contexts.reflection != 0;
  if (m_model != nullptr) m_model->CollectShadowCasters(list, reflection);
  if (m_effect != nullptr) m_effect->CollectShadowCasters(list, reflection);
}

}  // namespace Game::KS
