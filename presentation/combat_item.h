#pragma once

#include <cstdint>

#include "code_shared/math/sphere.h"
#include "engine/game/world_view.h"

struct CMatFrustum;

namespace Logic::KS {
class CCombatItem;
}  // namespace Logic::KS

namespace Visual {
class CEffect;
class CEffectTemplate;
class CResource;
class CResourceTemplate;
}  // namespace Visual

namespace Game::KS {

// The part names of the combat item states 0 to 5; state 5 means the item
// is gone and its name is never shown.
inline constexpr const char* kObjectStateNames[6] = {"default", "open", "closed", "damaged", "active", "xxxxxx"};

// The drawable side of one logic combat item that has a model or an effect:
// a thrown grenade, a mine, a missile, an explosives charge, a container's
// effect. It moves with the logic item while it is in view.
class CCombatItem : public CWorldViewItem {
 public:
  static constexpr uint8_t kVisible = 1;

  CCombatItem(const Logic::KS::CCombatItem& item, Visual::CResourceTemplate* model, Visual::CEffectTemplate* effect);
  ~CCombatItem() override;
  CCombatItem(const CCombatItem&) = delete;
  CCombatItem& operator=(const CCombatItem&) = delete;

  // Shows only the named part of the model and of the effect.
  void SetState(const char* name);
  // Visible when the world sphere is inside either frustum; only a visible
  // item is moved and its effect advanced.
  void Update(float timeStep, const CMatFrustum& first, const CMatFrustum& second);
  void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) override;

  bool IsVisible() const { return (m_flags & kVisible) != 0; }
  const CMatSphere& GetSphere() const { return m_sphere; }
  Visual::CResource* GetModel() const { return m_model; }
  Visual::CEffect* GetEffect() const { return m_effect; }
  const Logic::KS::CCombatItem& GetLogicItem() const { return m_item; }

 private:
  const Logic::KS::CCombatItem& m_item;
  Visual::CResource* m_model = nullptr;
  Visual::CEffect* m_effect = nullptr;
  uint8_t m_flags = 0;
  // Its centre is an offset from the item's position.
  CMatSphere m_sphere{CMatVector3(0.0f, 0.0f, 0.0f), 1.0f};
};

}  // namespace Game::KS
