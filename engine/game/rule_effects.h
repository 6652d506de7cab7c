#pragma once

#include <cstdint>

struct CMatTransform;

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game {

// The effect template a rule's action names, and one instance of it that
// the action keeps so that its assets stay loaded (null without one).
Visual::CEffectTemplate* FindRuleEffect(const Visual::CTemplateManager* templates, uint32_t id, Visual::CEffect*& kept);
// A new effect of the template with a random variant, marked as the rules'
// effects are, its "default" part made and placed at the transform.
Visual::CEffect* MakeRuleEffect(Visual::CEffectTemplate* templ, const CMatTransform& transform);

}  // namespace Game
