#pragma once

#include <cstdint>

#include "code_shared/math/vector3.h"
#include "rules/campaign/combat_item.h"

class CBaseRandom;

namespace Logic {
class CObject;
}

namespace Logic::KS {

class CCombat;
class CCombatPhysicsActor;
class CCombatRayCaster;
class CCombatRays;

// What the items a fight makes (grenades, missiles, blasts, impacts, mines,
// smoke and gas) need beside the combat state. Everything here outlives the
// items. The level hands it to the actions through its combat services.
struct COrdnanceServices {
  CCombat& combat;
  // Plain physics rays, for the smoke's flood fill.
  CCombatRays& rays;
  // The combat's ray kinds.
  CCombatRayCaster& caster;
  // The draws that do not come from the combat's generator: blast pushes
  // and grenade spin.
  CBaseRandom& runtimeRandom;
};

// The common part of those items: made with the maker's side and owner, it
// reveals itself at its first update when it is not hidden, and then gets
// the physics body of its kind (grenades and smoke puffs have one), pushed
// once by the force given before.
class COrdnanceItem : public CCombatItem {
 public:
  COrdnanceItem(COrdnanceServices& services, int32_t side, int32_t ownerId, int32_t kind, float concealment,
                const CMatVector3& position, float timer, const Logic::CObject* sourceObject = nullptr);
  ~COrdnanceItem() override;

  // The body's position once there is a body.
  CMatVector3 GetPosition() const override;
  // Before the body exists the value waits to be applied as its first force.
  void SetVelocity(const CMatVector3& velocity);
  // Attractor, then the first reveal; true.
  bool Update(float frameTime) override;
  void Reveal();

  bool IsRevealed() const { return m_revealed; }
  CCombatPhysicsActor* GetBody() const { return m_body; }
  COrdnanceServices& GetServices() const { return m_services; }

 private:
  COrdnanceServices& m_services;
  bool m_revealed = false;
  CMatVector3 m_initialForce;
  CCombatPhysicsActor* m_body = nullptr;
};

// Health rounded half up, as the blast and kill rules count it.
int32_t RoundedHealth(float health);

}  // namespace Logic::KS
