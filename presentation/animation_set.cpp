#include "presentation/animation_set.h"

#include "engine/visual/animation.h"
#include "engine/visual/template_manager.h"

namespace Game::KS {

const uint32_t CAnimationSet::kTemplateIds[kCount] = {
    3892, 3892, 4624, 3892, 3892, 4624, 4926, 4926, 4623, 4926, 4926, 4623,  // mode 0
    329,  3266, 4624, 328,  3264, 4624, 3604, 3652, 4623, 3599, 3607, 4623,  // mode 1
    586,  3343, 4624, 1655, 3263, 4624, 585,  3651, 4623, 3600, 3608, 4623,  // mode 2
    1661, 3265, 4624, 1660, 3262, 4624, 1659, 3650, 4623, 3605, 3609, 4623,  // mode 3
    1661, 3265, 4624, 1660, 3262, 4624, 1659, 3650, 4623, 3605, 3609, 4623,  // mode 4 as mode 3
};

CAnimationSet::CAnimationSet(const Visual::CTemplateManager& templates) {
  for (int32_t i = 0; i < kCount; ++i) {
    m_templates[i] = templates.FindAnimationTemplate(kTemplateIds[i]);
    if (m_templates[i] != nullptr) m_animations[i] = std::make_unique<Visual::CAnimation>(m_templates[i]);
  }
}

CAnimationSet::~CAnimationSet() = default;

int32_t CAnimationSet::GetIndex(int32_t weaponMode, int32_t stance, int32_t bodyKind) {
  if (weaponMode < 0 || weaponMode > 4 || stance < 0 || stance > 3 || bodyKind < 0 || bodyKind > 2) return -1;
  return 12 * weaponMode + 3 * stance + bodyKind;
}

Visual::CAnimationTemplate* CAnimationSet::GetTemplate(int32_t weaponMode, int32_t stance, int32_t bodyKind) const {
  const int32_t index = GetIndex(weaponMode, stance, bodyKind);
  return index >= 0 ? m_templates[index] : nullptr;
}

Visual::CAnimation* CAnimationSet::GetAnimation(int32_t weaponMode, int32_t stance, int32_t bodyKind) const {
  const int32_t index = GetIndex(weaponMode, stance, bodyKind);
  return index >= 0 ? m_animations[index].get() : nullptr;
}

}  // namespace Game::KS
