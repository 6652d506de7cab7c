#include "presentation/world_marker.h"

#include "engine/game/rule_text.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"

namespace Game::KS {

namespace {

constexpr uint32_t kMarkerNodeFlag = 256;
constexpr uint32_t kMarkerVariants = 10000;

}  // namespace

const std::array<uint32_t, CWorldMarker::kKindCount> CWorldMarker::kTemplateIds = {2880, 2937, 4895, 5805, 6062};

CWorldMarker::CWorldMarker(const Visual::CTemplateManager& templates, int32_t kind, const CMatTransform& transform)
    : m_kind(kind), m_transform(transform) {
  if (kind < 0 || kind >= kKindCount) return;
  if (Visual::CEffectTemplate* templ = templates.FindEffectTemplate(kTemplateIds[static_cast<size_t>(kind)]))
    m_effect = new Visual::CEffect(templ, static_cast<uint32_t>(RuleRandom()) % kMarkerVariants);
}

CWorldMarker::~CWorldMarker() { delete m_effect; }

void CWorldMarker::Restart() {
  if (m_effect == nullptr) return;
  m_effect->AddPart("default");
  m_effect->SetTransform(m_transform);
  m_effect->Start(1);
  if (m_kind != kSelection) m_effect->SetNodeFlags(kMarkerNodeFlag, true);
}

void CWorldMarker::SetActive(bool on, bool keepRunning) {
  m_active = on ? 1 : 0;
  if (on && !keepRunning && m_effect != nullptr) m_effect->Start(0);
}

void CWorldMarker::Update(float scaledStep, float realStep) {
  if (m_effect == nullptr) return;
  m_effect->Update(m_kind == kSelection ? realStep : scaledStep);
  if (!m_effect->IsRunning()) m_active = 0;
}

void CWorldMarker::SetTransform(const CMatTransform& transform) {
  m_transform = transform;
  if (m_effect != nullptr) m_effect->SetTransform(transform);
}

void CWorldMarker::CollectNodes(const CCamBase& /*camera*/, CScnList& list, int32_t /*frame*/,
                                const CWorldViewContexts& contexts) {
  if (m_effect != nullptr && contexts.reflection == 0) m_effect->CollectShadowCasters(list, false);
}

}  // namespace Game::KS
