#include "presentation/world_marker.h"

#include <ctime>

#include "code_shared/base/random.h"
#include "code_shared/base/random_source.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"

namespace Game::KS {

namespace {

constexpr uint32_t kMarkerNodeFlag = 256;
constexpr uint32_t kMarkerVariants = 10000;

// The markers' own chances. The pick of a marker's variant and the particles
// of its effect draw from this generator, not from the sequence the fight's
// shots share with the world's other effects: a mercenary selected or not
// never changes where a bullet goes. Markers live on the main thread.
class CMarkerRandom final : public CBaseRandomSource {
 public:
  void Srand(uint32_t seed) override { m_generator.Seed(seed); }
  int32_t Rand() override { return static_cast<int32_t>(m_generator.Next() & 0x7FFFu); }
  uint32_t Clock() override { return m_outer != nullptr ? m_outer->Clock() : static_cast<uint32_t>(std::clock()); }
  void SetOuter(CBaseRandomSource* outer) { m_outer = outer; }

 private:
  CBaseRandom m_generator{1};
  CBaseRandomSource* m_outer = nullptr;
};

// Installs the markers' generator for its lifetime, then the source that was
// there before.
class CMarkerDraws {
 public:
  CMarkerDraws() : m_outer(BaseInstalledRandomSource()) {
    Generator().SetOuter(m_outer);
    BaseSetRandomSource(&Generator());
  }
  ~CMarkerDraws() { BaseSetRandomSource(m_outer); }
  CMarkerDraws(const CMarkerDraws&) = delete;
  CMarkerDraws& operator=(const CMarkerDraws&) = delete;

 private:
  static CMarkerRandom& Generator() {
    static CMarkerRandom generator;
    return generator;
  }
  CBaseRandomSource* m_outer;
};

}  // namespace

const std::array<uint32_t, CWorldMarker::kKindCount> CWorldMarker::kTemplateIds = {2880, 2937, 4895, 5805, 6062};

CWorldMarker::CWorldMarker(const Visual::CTemplateManager& templates, int32_t kind, const CMatTransform& transform)
    : m_kind(kind), m_transform(transform) {
  if (kind < 0 || kind >= kKindCount) return;
  Visual::CEffectTemplate* templ = templates.FindEffectTemplate(kTemplateIds[static_cast<size_t>(kind)]);
  if (templ == nullptr) return;
  const CMarkerDraws draws;
  m_effect = new Visual::CEffect(templ, static_cast<uint32_t>(BaseRand()) % kMarkerVariants);
}

CWorldMarker::~CWorldMarker() { delete m_effect; }

void CWorldMarker::Restart() {
  if (m_effect == nullptr) return;
  const CMarkerDraws draws;
  m_effect->AddPart("default");
  m_effect->SetTransform(m_transform);
  m_effect->Start(1);
  if (m_kind != kSelection) m_effect->SetNodeFlags(kMarkerNodeFlag, true);
}

void CWorldMarker::SetActive(bool on, bool keepRunning) {
  m_active = on ? 1 : 0;
  if (on && !keepRunning && m_effect != nullptr) {
    const CMarkerDraws draws;
    m_effect->Start(0);
  }
}

void CWorldMarker::Update(float scaledStep, float realStep) {
  if (m_effect == nullptr) return;
  const CMarkerDraws draws;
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
