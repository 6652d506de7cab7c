#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/combat_item_layout.h"

class CPskActor;
class CPskMain;

namespace Logic::KS {

// The combat items' view of the physics kit, over the kit's main object.
// Materials, layouts and actor handles live as long as this object; the
// kit actors themselves belong to whoever releases them.
class CCombatPhysicsKit final : public CCombatPhysics {
 public:
  explicit CCombatPhysicsKit(CPskMain& main);
  ~CCombatPhysicsKit() override;
  CCombatPhysicsKit(const CCombatPhysicsKit&) = delete;
  CCombatPhysicsKit& operator=(const CCombatPhysicsKit&) = delete;

  // value1: kinematic (non-zero); value2: collision group (10: by kind).
  CCombatPhysicsLayout* CreateActorLayout(const char* name, bool isStatic, int32_t value1, int32_t value2) override;
  CCombatPhysicsMaterial* GetMaterial(const char* name) override;
  CCombatPhysicsActor* CreateActor(CCombatPhysicsLayout* layout, const CMatTransform& pose) override;

  // The kit actor behind a handle made here; null for others.
  static CPskActor* GetKitActor(CCombatPhysicsActor* actor);

 private:
  class CMaterial;
  class CLayout;
  class CActor;

  CPskMain& m_main;
  std::map<std::string, std::unique_ptr<CMaterial>> m_materials;
  std::vector<std::unique_ptr<CActor>> m_actors;
};

}  // namespace Logic::KS
