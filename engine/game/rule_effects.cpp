/*
 * Looks up the effect template a rule names and builds effects from it, each with its own
 * RuleRandom value.
 */
#include "engine/game/rule_effects.h"

#include "engine/game/rule_text.h"
#include "engine/visual/effect.h"
#include "engine/visual/template_manager.h"

namespace Game {

Visual::CEffectTemplate* FindRuleEffect(const Visual::CTemplateManager* templates, uint32_t id,
                                        Visual::CEffect*& kept) {
  // The caller owns what comes back here, and any earlier pointer is overwritten without a delete,
  // so it must not hold an instance yet.
  kept = nullptr;
  if (id == 0 || templates == nullptr) return nullptr;
  Visual::CEffectTemplate* templ = templates->FindEffectTemplate(id);
  if (templ != nullptr) kept = new Visual::CEffect(templ, static_cast<uint32_t>(RuleRandom()));
  return templ;
}

Visual::CEffect* MakeRuleEffect(Visual::CEffectTemplate* templ, const CMatTransform& transform) {
  auto* effect = new Visual::CEffect(templ, static_cast<uint32_t>(RuleRandom()));
  effect->SetNodeFlags(kEffectNodeFlag, true);
  effect->InstantiatePart("default");
  effect->SetTransform(transform);
  return effect;
}

}  // namespace Game
