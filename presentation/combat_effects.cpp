/*
 * Looks up the templates for the combat item kinds and the ground decals once, at construction,
 * and later answers by index. Each model or effect template found also gets one instance, which
 * the table owns until its destructor. RequestAssets adds parts to those instances, so it reaches
 * only kinds whose template was found; a missing one stays null.
 */
#include "presentation/combat_effects.h"

#include "engine/game/dynamic_decal_rules.h"
#include "engine/visual/effect.h"
#include "engine/visual/resource.h"
#include "engine/visual/template_manager.h"
#include "presentation/combat_item.h"

namespace Game::KS {

// Indexed by kind, with -1 for none: kind 6 has only a model (534), kind 1 only an effect (4768),
// kinds 7 and 8 have both.
const std::array<int32_t, CCombatEffectsTable::kKindCount> CCombatEffectsTable::kModelIds = {
    -1, -1, -1, -1, -1, -1, 534, 1476, 3923, -1, -1, 3904};
const std::array<int32_t, CCombatEffectsTable::kKindCount> CCombatEffectsTable::kEffectIds = {
    -1, 4768, -1, -1, -1, -1, -1, 2592, 3924, -1, -1, -1};

CCombatEffectsTable::CCombatEffectsTable(const Visual::CTemplateManager& templates,
                                         const Ground::DynamicDecal::CTemplates* decals) {
  for (int32_t kind = 0; kind < kKindCount; ++kind) {
    if (kModelIds[kind] != -1) {
      m_modelTemplates[kind] = templates.FindResourceTemplate(static_cast<uint32_t>(kModelIds[kind]));
      if (m_modelTemplates[kind] != nullptr) m_models[kind] = new Visual::CResource(m_modelTemplates[kind], 0);
    }
    if (kEffectIds[kind] != -1) {
      m_effectTemplates[kind] = templates.FindEffectTemplate(static_cast<uint32_t>(kEffectIds[kind]));
      if (m_effectTemplates[kind] != nullptr) m_effects[kind] = new Visual::CEffect(m_effectTemplates[kind], 0);
    }
  }
  // The order must match the enum in the header, and a missing decal is pushed as null so that
  // later indexes don't shift.
  for (const char* name : {"GrenadeExplosion", "BloodDeath", "BloodPreDeath"})
    m_decals.push_back(decals != nullptr ? decals->FindTemplate(name) : nullptr);
}

CCombatEffectsTable::~CCombatEffectsTable() {
  for (Visual::CResource* model : m_models) delete model;
  for (Visual::CEffect* effect : m_effects) delete effect;
}

void CCombatEffectsTable::RequestAssets() {
  for (int32_t kind = 0; kind < kKindCount; ++kind) {
    if (m_models[kind] != nullptr) m_models[kind]->AddPart("default");
    if (m_effects[kind] == nullptr) continue;
    m_effects[kind]->AddPart("default");
    // State 0 is the "default" part added above, and state 5 has no part to show.
    for (int32_t state = 1; state <= 4; ++state) m_effects[kind]->AddPart(kObjectStateNames[state]);
  }
}

const Ground::DynamicDecal::CTemplate* CCombatEffectsTable::GetDecalTemplate(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < m_decals.size() ? m_decals[static_cast<size_t>(index)] : nullptr;
}

}  // namespace Game::KS
