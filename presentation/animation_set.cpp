/*
 * Looks up a fixed table of animation templates once, at construction, and creates one instance
 * for each template found. Templates and instances sit in parallel arrays under the same index, so
 * a missing template means null in both. The getters turn mode, stance and body kind, or a plain
 * index, into an entry or null.
 */
#include "presentation/animation_set.h"

#include "engine/visual/animation.h"
#include "engine/visual/template.h"
#include "engine/visual/template_manager.h"

namespace Game::KS {

// By weapon mode, then stance, then body kind; modes 3 and 4 share theirs.
const uint32_t CAnimationSet::kTemplateIds[kEntryCount] = {
    3892, 3892, 4624, 3892, 3892, 4624, 4926, 4926, 4623, 4926, 4926, 4623,  //
    329,  3266, 4624, 328,  3264, 4624, 3604, 3652, 4623, 3599, 3607, 4623,  //
    586,  3343, 4624, 1655, 3263, 4624, 585,  3651, 4623, 3600, 3608, 4623,  //
    1661, 3265, 4624, 1660, 3262, 4624, 1659, 3650, 4623, 3605, 3609, 4623,  //
    1661, 3265, 4624, 1660, 3262, 4624, 1659, 3650, 4623, 3605, 3609, 4623,
};

CAnimationSet::CAnimationSet(Visual::CTemplateManager& templates) {
  for (int32_t i = 0; i < kEntryCount; ++i) {
    m_templates[static_cast<size_t>(i)] = templates.FindAnimationTemplate(kTemplateIds[i]);
    // Ids repeat in the table, yet each entry gets an instance of its own, so two entries with one
    // id do not share an instance.
    if (m_templates[static_cast<size_t>(i)] != nullptr)
      m_instances[static_cast<size_t>(i)] = new Visual::CAnimation(m_templates[static_cast<size_t>(i)]);
  }
}

CAnimationSet::~CAnimationSet() {
  // Deletes just what the constructor created; the template pointers came from the manager and are
  // left alone.
  for (Visual::CAnimation* instance : m_instances) delete instance;
}

Visual::CAnimation* CAnimationSet::GetEntry(int32_t weaponMode, int32_t stance, int32_t bodyKind) const {
  // Each part is checked by itself because a bad one could still give a valid index: body kind 3
  // at stance 0 would land on stance 1.
  if (weaponMode < 0 || weaponMode > 4 || stance < 0 || stance > 3 || bodyKind < 0 || bodyKind > 2) return nullptr;
  // Mode 2, stance 1, body 1 gives 24 + 3 + 1 = 28, the template id 3263.
  return GetEntry(12 * weaponMode + 3 * stance + bodyKind);
}

Visual::CAnimation* CAnimationSet::GetEntry(int32_t index) const {
  return index >= 0 && index < kEntryCount ? m_instances[static_cast<size_t>(index)] : nullptr;
}

Visual::CAnimationTemplate* CAnimationSet::GetTemplate(int32_t index) const {
  return index >= 0 && index < kEntryCount ? m_templates[static_cast<size_t>(index)] : nullptr;
}

void CAnimationSet::ShowDefault() {
  for (Visual::CAnimation* instance : m_instances)
    if (instance != nullptr) instance->ShowOnlyPart("default");
}

}  // namespace Game::KS
