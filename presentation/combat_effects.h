#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Visual {
class CEffect;
class CEffectTemplate;
class CResource;
class CResourceTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game::Ground::DynamicDecal {
class CTemplate;
class CTemplates;
}  // namespace Game::Ground::DynamicDecal

namespace Game::KS {

// Per combat item kind, the model and effect templates the combat items
// are made of (one instance of each is kept so that the assets stay
// loaded), and the three ground-decal templates the combat lays.
class CCombatEffectsTable {
 public:
  static constexpr int32_t kKindCount = 12;
  enum : int32_t { kGrenadeExplosion = 0, kBloodDeath = 1, kBloodPreDeath = 2 };
  static const std::array<int32_t, kKindCount> kModelIds;
  static const std::array<int32_t, kKindCount> kEffectIds;

  CCombatEffectsTable(const Visual::CTemplateManager& templates, const Ground::DynamicDecal::CTemplates* decals);
  ~CCombatEffectsTable();
  CCombatEffectsTable(const CCombatEffectsTable&) = delete;
  CCombatEffectsTable& operator=(const CCombatEffectsTable&) = delete;

  void RequestAssets();
  const Ground::DynamicDecal::CTemplate* GetDecalTemplate(int32_t index) const;

  Visual::CResourceTemplate* GetModelTemplate(int32_t kind) const {
    return Valid(kind) ? m_modelTemplates[kind] : nullptr;
  }
  Visual::CResource* GetModel(int32_t kind) const { return Valid(kind) ? m_models[kind] : nullptr; }
  Visual::CEffectTemplate* GetEffectTemplate(int32_t kind) const {
    return Valid(kind) ? m_effectTemplates[kind] : nullptr;
  }
  Visual::CEffect* GetEffect(int32_t kind) const { return Valid(kind) ? m_effects[kind] : nullptr; }

 private:
  static bool Valid(int32_t kind) { return kind >= 0 && kind < kKindCount; }

  std::array<Visual::CResourceTemplate*, kKindCount> m_modelTemplates{};
  std::array<Visual::CResource*, kKindCount> m_models{};
  std::array<Visual::CEffectTemplate*, kKindCount> m_effectTemplates{};
  std::array<Visual::CEffect*, kKindCount> m_effects{};
  std::vector<const Ground::DynamicDecal::CTemplate*> m_decals;
};

}  // namespace Game::KS
