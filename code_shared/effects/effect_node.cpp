/*
 * Places a running effect in the scene by forwarding the node's updates, moves and render requests
 * to the CEftEffect it owns. Placement flows from node to effect only; nothing here copies the
 * effect's own transform back. Each forwarding method tolerates a missing effect.
 */
#include "code_shared/effects/effect_node.h"

#include "code_shared/display/render_context.h"
#include "code_shared/effects/effect.h"
#include "code_shared/effects/effect_template.h"

CScnEffectNode::CScnEffectNode(CEftEffectTemplate& effectTemplate, const CMatTransform& transform)
    : CScnNode(transform), m_template(effectTemplate), m_effect(effectTemplate.CreateEffect(transform)) {
  flags |= kDrawn;
  UpdateBounds();
}

CScnEffectNode::~CScnEffectNode() { delete m_effect; }

void CScnEffectNode::Update(float elapsed, float /*unused*/) {
  if (m_effect != nullptr) m_effect->Update(elapsed);
}

void CScnEffectNode::UpdateLocalBounds() {
  if (m_effect == nullptr) return;
  const CMatBoundingBox bounds = m_effect->GetBounds();
  // The effect's bounds are in world space, so the node's position is taken off: a world minimum x
  // of 12 with the node at 10 gives 2.
  localBox = CMatBoundingBox(bounds.min - transform.position, bounds.max - transform.position);
}

void CScnEffectNode::AddRenderItems(CScnList& list, CDspContext* context, CScnListEntry* /*entry*/) {
  // The list offers a drawn node only when its box is not outside the view.
  if (m_effect == nullptr) return;
  if (context != nullptr && m_effect->IsLit() && m_effect->GetRuntime() != nullptr) {
    m_effect->GetRuntime()->SetDirectionalLight(context->DirectionalColor, context->DirectionalDirection);
  }
  m_effect->Render(list);
}

void CScnEffectNode::OnTransformChanged() {
  if (m_effect != nullptr) m_effect->SetTransform(transform);
}

// The clone starts its effect afresh; neither progress nor listeners carry over.
CScnNode* CScnEffectNode::Clone() const { return new CScnEffectNode(m_template, transform); }

void CScnEffectNode::SetElementFlags(uint32_t mask, bool on) {
  if (m_effect != nullptr) m_effect->SetElementFlags(mask, on);
}
